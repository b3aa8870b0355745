// The two seedings of the in-memory transport: with an agent, six empty folders and the
// placeholder account; without one, the demonstration account and its inbox of four messages.
import { DemoMailTransport } from './demo-transport';
import type { FolderRecord, FullMessage, MessageSummary } from './mail-types';

export const DEMO_ACCOUNT_ID = 'demo';
const PRODUCT_NAME = 'QUILLANE';

export const DEMO_FOLDERS: readonly { path: string; specialUse: string }[] = [
  { path: 'INBOX', specialUse: 'inbox' },
  { path: 'Drafts', specialUse: 'drafts' },
  { path: 'Sent', specialUse: 'sent' },
  { path: 'Archive', specialUse: 'archive' },
  { path: 'Junk', specialUse: 'junk' },
  { path: 'Trash', specialUse: 'trash' },
];

/** The account entry of the in-memory transport, in the registry's form. */
export interface DemoAccountEntry {
  account: {
    id: string;
    type: 'imap';
    displayName: string;
    email: string;
    endpoints: { imapHost: string; imapPort: number; smtpHost: string; smtpPort: number };
    tls: { mode: 'implicit-tls'; minVersion: 'TLS1.2'; rejectUnauthorized: true };
    auth: { kind: 'password'; passwordSecretRef: string };
  };
  identity: { color: string };
  includeInUnifiedInbox: boolean;
  specialFolderOverrides: Record<string, string>;
}

function accountEntry(displayName: string, email: string, host: string, secretRef: string, unified: boolean): DemoAccountEntry {
  return {
    account: {
      id: DEMO_ACCOUNT_ID,
      type: 'imap',
      displayName,
      email,
      endpoints: { imapHost: host, imapPort: 993, smtpHost: host, smtpPort: 465 },
      tls: { mode: 'implicit-tls', minVersion: 'TLS1.2', rejectUnauthorized: true },
      auth: { kind: 'password', passwordSecretRef: secretRef },
    },
    identity: { color: '#3b6fd6' },
    includeInUnifiedInbox: unified,
    specialFolderOverrides: {},
  };
}

/** Placeholder standing for "no mailbox yet" while the agent holds the real ones. */
export function placeholderAccount(): DemoAccountEntry {
  return accountEntry(PRODUCT_NAME, 'aucune-boite@quillane.invalid', 'aucun-serveur.invalid', 'aucune-boite', false);
}

const DEMO_ADDRESS = 'vous@demo.quillane.invalid';

export function demonstrationAccount(): DemoAccountEntry {
  return accountEntry('Compte de démonstration', DEMO_ADDRESS, 'demo.quillane.invalid', 'demo-secret-ref', true);
}

export function demoFolderRecords(accountId = DEMO_ACCOUNT_ID): FolderRecord[] {
  return DEMO_FOLDERS.map(({ path, specialUse }) => ({
    id: `${accountId}:${path}`,
    accountId,
    path,
    name: path,
    delimiter: '/',
    parentPath: null,
    specialUse,
    subscribed: true,
    uidValidity: null,
  }));
}

const HOUR = 3_600_000;

interface DemoMessage {
  summary: MessageSummary;
  body: FullMessage;
}

function demoMessages(now: number): DemoMessage[] {
  const at = (hoursAgo: number) => new Date(now - hoursAgo * HOUR).toISOString();
  const pdf = (id: string, filename: string, size: number) => ({ id, filename, mimeType: 'application/pdf', size });

  const welcomeText = [
    'Bonjour,',
    '',
    'Bienvenue dans QUILLANE, votre messagerie de professionnel de santé.',
    '',
    'Cette boîte de démonstration vous laisse découvrir l’application sans rien envoyer : ouvrez les messages, marquez-les comme lus, suivez-les ou rangez-les dans un dossier. Aucune donnée ne quitte cet ordinateur.',
    '',
    'Pour lire votre vrai courrier, ajoutez votre boîte MSSanté ou une autre boîte IMAP dans Réglages › Comptes. Vos mots de passe restent dans le coffre de votre poste.',
    '',
    'Bonne découverte,',
    'L’équipe QUILLANE',
  ].join('\n');

  const reportText = [
    'Bonjour à toutes et à tous,',
    '',
    'Voici le compte rendu de la réunion de coordination du mardi, relu par les participants.',
    '',
    '1. Parcours des patients diabétiques : le protocole de suivi partagé démarre le mois prochain ; chaque cabinet désigne un référent.',
    '2. Permanence des soins : le planning des gardes de l’été est joint ; merci de signaler vos indisponibilités avant vendredi.',
    '3. Messagerie sécurisée : les comptes rendus d’hospitalisation arrivent désormais par MSSanté ; pensez à vérifier votre dossier « Indésirables ».',
    '',
    'Le plan de la nouvelle salle de réunion figure ci-dessous ; le document complet est en pièce jointe.',
    '',
    'Bien cordialement,',
    'Dr Claire Marchand',
    'Coordinatrice de la maison de santé',
  ].join('\n');
  const reportHtml =
    '<p>Bonjour à toutes et à tous,</p>' +
    '<p>Voici le compte rendu de la réunion de coordination du mardi, relu par les participants.</p>' +
    '<ol><li><strong>Parcours des patients diabétiques</strong> : le protocole de suivi partagé démarre le mois prochain ; chaque cabinet désigne un référent.</li>' +
    '<li><strong>Permanence des soins</strong> : le planning des gardes de l’été est joint ; merci de signaler vos indisponibilités avant vendredi.</li>' +
    '<li><strong>Messagerie sécurisée</strong> : les comptes rendus d’hospitalisation arrivent désormais par MSSanté ; pensez à vérifier votre dossier « Indésirables ».</li></ol>' +
    '<p>Le plan de la nouvelle salle de réunion figure ci-dessous ; le document complet est en pièce jointe.</p>' +
    '<p><img src="https://images.exemple.invalid/maison-de-sante/plan-salle.png" alt="Plan de la salle de réunion" width="480" height="270"></p>' +
    '<p>Bien cordialement,<br>Dr Claire Marchand<br>Coordinatrice de la maison de santé</p>';

  const replyText = [
    'Merci Claire pour ce compte rendu très clair.',
    '',
    'Je serai le référent du cabinet pour le suivi des patients diabétiques. Pour les gardes, je suis indisponible le deuxième week-end de juillet.',
    '',
    'Bonne journée,',
    'Vous',
    '',
    'Le mardi, Dr Claire Marchand a écrit :',
    '> Voici le compte rendu de la réunion de coordination du mardi, relu par les participants.',
  ].join('\n');

  const invoiceText = [
    'Bonjour,',
    '',
    'Veuillez trouver ci-joint la facture n° 2026-0412 correspondant à la maintenance annuelle de votre lecteur de carte CPS et de votre poste de travail.',
    '',
    'Montant : 186,00 € TTC, payable à 30 jours.',
    '',
    'Nous restons à votre disposition pour toute question.',
    '',
    'Le service client',
    'Informatique Médicale du Val',
  ].join('\n');

  const claire = 'Dr Claire Marchand <c.marchand@msp-exemple.invalid>';
  const list: [MessageSummary, Omit<FullMessage, keyof MessageSummary> & Partial<MessageSummary>][] = [
    [
      {
        id: 'demo-bienvenue',
        uid: 1,
        messageId: '<bienvenue@demo.quillane.invalid>',
        subject: 'Bienvenue dans QUILLANE',
        from: 'L’équipe QUILLANE <bienvenue@quillane.invalid>',
        to: [DEMO_ADDRESS],
        date: at(0.5),
        seen: false,
        flagged: false,
        hasAttachments: false,
        size: 2_140,
      },
      { text: welcomeText, attachments: [] },
    ],
    [
      {
        id: 'demo-compte-rendu',
        uid: 2,
        messageId: '<compte-rendu-coordination@msp-exemple.invalid>',
        subject: 'Compte rendu de la réunion de coordination',
        from: claire,
        to: [DEMO_ADDRESS, 'equipe@msp-exemple.invalid'],
        date: at(26),
        seen: false,
        flagged: false,
        hasAttachments: true,
        size: 184_320,
      },
      { text: reportText, html: reportHtml, attachments: [pdf('cr-1', 'compte-rendu-coordination.pdf', 176_128)] },
    ],
    [
      {
        id: 'demo-reponse',
        uid: 3,
        messageId: '<reponse-coordination@demo.quillane.invalid>',
        inReplyTo: '<compte-rendu-coordination@msp-exemple.invalid>',
        references: ['<compte-rendu-coordination@msp-exemple.invalid>'],
        subject: 'Re: Compte rendu de la réunion de coordination',
        from: `Vous <${DEMO_ADDRESS}>`,
        to: [claire],
        date: at(24),
        seen: true,
        flagged: false,
        answered: false,
        hasAttachments: false,
        size: 3_072,
      },
      { text: replyText, attachments: [] },
    ],
    [
      {
        id: 'demo-facture',
        uid: 4,
        messageId: '<facture-2026-0412@imv-exemple.invalid>',
        subject: 'Facture n° 2026-0412 — maintenance annuelle',
        from: 'Informatique Médicale du Val <facturation@imv-exemple.invalid>',
        to: [DEMO_ADDRESS],
        date: at(72),
        seen: true,
        flagged: true,
        hasAttachments: true,
        size: 98_304,
      },
      { text: invoiceText, attachments: [pdf('facture-1', 'facture-2026-0412.pdf', 92_160)] },
    ],
  ];
  return list.map(([summary, body]) => ({ summary: { ...summary, folder: 'INBOX' }, body: { ...summary, folder: 'INBOX', ...body } }));
}

export interface InMemoryMail {
  transport: DemoMailTransport;
  account: DemoAccountEntry;
  folders: FolderRecord[];
}

/**
 * The in-memory transport. With an agent: empty folders and the placeholder account, real
 * mailboxes going through the agent. Without one: the demonstration account and its mail.
 */
export function createInMemoryMail(hasAgent: boolean, now: number = Date.now()): InMemoryMail {
  const transport = new DemoMailTransport();
  for (const { path } of DEMO_FOLDERS) transport.seedFolder(path);
  if (hasAgent) return { transport, account: placeholderAccount(), folders: demoFolderRecords() };
  const messages = demoMessages(now);
  transport.seedFolder(
    'INBOX',
    messages.map((m) => m.summary),
  );
  for (const m of messages) transport.seedBody(m.summary.id, m.body);
  return { transport, account: demonstrationAccount(), folders: demoFolderRecords() };
}
