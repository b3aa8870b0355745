// The local phishing assessment of an opened message: urgency and credential words, the first
// deceptive link and a brand name sent from a free webmail address give a risk and a verdict.
// Pure and offline: nothing of the message leaves the page for it.
import { senderDomain, URGENCY_WORDS } from '../../assistant/triage';

export const CREDENTIAL_WORDS = [
  'password', 'mot de passe', 'identifiant', 'login', 'connectez-vous', 'sign in', 'confirm your account', 'confirmez votre compte',
  'bank', 'banque', 'iban', 'carte bancaire', 'card number', 'social security',
] as const;

export const BRAND_WORDS = ['bank', 'banque', 'paypal', 'amazon', 'microsoft', 'apple', 'impôt', 'impot', 'urssaf', 'ameli', 'dgfip'] as const;

/** The domains of six large free webmail services (Gmail, Outlook, Yahoo, iCloud, GMX, Orange). */
export const FREE_WEBMAIL_DOMAINS = [
  'gmail.com', 'googlemail.com',
  'outlook.com', 'outlook.fr', 'hotmail.com', 'hotmail.fr', 'live.com', 'live.fr', 'msn.com',
  'yahoo.com', 'yahoo.fr', 'ymail.com',
  'icloud.com', 'me.com', 'mac.com',
  'gmx.com', 'gmx.fr', 'gmx.net', 'gmx.de',
  'orange.fr', 'wanadoo.fr',
] as const;

export type PhishingReasonCode = 'urgencyTone' | 'credentialRequest' | 'urgencyPlusCredentials' | 'deceptiveLink' | 'brandImpersonation';
export type Verdict = 'safe' | 'suspicious' | 'dangerous';

export interface PhishingReason {
  readonly code: PhishingReasonCode;
  readonly params?: Readonly<Record<string, string>>;
}

export interface PhishingVerdict {
  readonly risk: number;
  readonly verdict: Verdict;
  readonly reasons: readonly PhishingReason[];
}

export interface AssessmentInput {
  readonly from: string;
  readonly subject: string;
  /** The HTML body, else the text. */
  readonly body: string;
  /** The body's links as the safe display found them. */
  readonly links: readonly { readonly url: string; readonly text: string }[];
  /** The authentication results give DMARC "pass". */
  readonly senderAuthenticated: boolean;
}

const hostOf = (url: string): string | null => {
  const m = /^https?:\/\/([^/?#\s]+)/i.exec(url.trim());
  return m ? m[1]!.toLowerCase() : null;
};

const shownToken = (text: string): string | null => {
  const m = /^(?:[a-z][a-z0-9+.-]*:\/\/)?([^\s/?#]+)/i.exec(text.trim());
  return m ? m[1]!.toLowerCase() : null;
};

/** The first link whose text names a host other than its target's. */
function deceptiveLink(links: AssessmentInput['links']): PhishingReason | null {
  for (const link of links) {
    const href = hostOf(link.url);
    const shown = shownToken(link.text);
    if (!href || !shown || !shown.includes('.') || href.endsWith(shown) || shown.endsWith(href)) continue;
    return { code: 'deceptiveLink', params: { shownDomain: shown, hrefDomain: href } };
  }
  return null;
}

function brandImpersonation(from: string): PhishingReason | null {
  const domain = senderDomain(from);
  const display = from.replace(/<[^>]*>/g, '').trim().replace(/^"(.*)"$/su, '$1').trim();
  const lower = display.toLowerCase();
  if (display === '' || !BRAND_WORDS.some((w) => lower.includes(w))) return null;
  if (!(FREE_WEBMAIL_DOMAINS as readonly string[]).includes(domain)) return null;
  return { code: 'brandImpersonation', params: { displayName: display, fromDomain: domain } };
}

const verdictOf = (risk: number): Verdict => (risk >= 0.6 ? 'dangerous' : risk >= 0.3 ? 'suspicious' : 'safe');

/** The assessment of one message. Never fails. */
export function assessPhishing(input: AssessmentInput): PhishingVerdict {
  const text = `${input.subject ?? ''}\n${input.body ?? ''}`.toLowerCase();
  const reasons: PhishingReason[] = [];
  let sum = 0;
  const urgent = URGENCY_WORDS.some((w) => text.includes(w));
  const credentials = CREDENTIAL_WORDS.some((w) => text.includes(w));
  if (urgent) (sum += 0.2), reasons.push({ code: 'urgencyTone' });
  if (credentials) (sum += 0.3), reasons.push({ code: 'credentialRequest' });
  if (urgent && credentials) (sum += 0.2), reasons.push({ code: 'urgencyPlusCredentials' });
  const link = deceptiveLink(input.links ?? []);
  if (link) (sum += 0.35), reasons.push(link);
  const brand = brandImpersonation(input.from ?? '');
  if (brand) (sum += 0.3), reasons.push(brand);
  // Hundredths, so that 0.2 + 0.3 + 0.2 reads 0.7.
  let risk = Math.round(Math.min(1, sum) * 100) / 100;
  if (input.senderAuthenticated && !link && !brand) risk = Math.min(risk, 0.5);
  return { risk, verdict: verdictOf(risk), reasons };
}

/** A suspicion about a sender the user said legitimate is lifted; a danger stays. */
export function withLegitimateSenders(verdict: PhishingVerdict, sender: string, legitimate: readonly string[]): PhishingVerdict {
  if (verdict.verdict !== 'suspicious' || sender === '' || !legitimate.includes(sender)) return verdict;
  return { risk: verdict.risk, verdict: 'safe', reasons: [] };
}
