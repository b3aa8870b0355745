// Local triage: sorts one message into a category from fixed word lists, its sender's domain and
// its header signals. Pure and offline: the message list calls it for every row, the assistant
// router answers with it when no remote service may see the message.

export const TRIAGE_CATEGORIES = ['primary', 'social', 'promotions', 'newsletters', 'transactions', 'updates'] as const;
export type TriageCategory = (typeof TRIAGE_CATEGORIES)[number];

export interface Triage {
  category: TriageCategory;
  confidence: number;
  important: boolean;
  signals: string[];
}

export interface TriageInput {
  from: string;
  to?: readonly string[];
  subject: string;
  body: string;
  date?: string;
  /** Drawn from "list", "unsubscribe", "bulk", "auto". */
  headerSignals?: readonly string[];
}

export const UNSUBSCRIBE_WORDS = ['unsubscribe', 'se désabonner', 'désinscription'] as const;
export const PROMOTION_WORDS = [
  ...UNSUBSCRIBE_WORDS,
  'promo', 'sale', 'soldes', 'discount', 'réduction', '% off', 'offre', 'deal', 'coupon', 'angebot', 'rabatt', 'gutschein',
  'oferta', 'descuento', 'rebajas', 'sconto', 'saldi', 'korting', 'aanbieding', 'promoção', 'promocja',
] as const;
export const NEWSLETTER_WORDS = [
  'newsletter', 'infolettre', "lettre d'information", 'lettre d’information', 'nieuwsbrief', 'boletín', 'boletim', 'notiziario', 'biuletyn',
] as const;
export const TRANSACTION_WORDS = [
  'receipt', 'reçu', 'facture', 'invoice', 'order', 'commande', 'payment', 'paiement', 'confirmation', 'booking', 'réservation',
  'ticket', 'shipping', 'expédition', 'delivered', 'livraison', 'rechnung', 'bestellung', 'factura', 'pedido', 'fattura', 'ordine',
  'factuur', 'bestelling', 'faktura', 'zamówienie',
] as const;
export const UPDATE_WORDS = [
  'notification', 'alert', 'alerte', 'update', 'mise à jour', 'digest', 'summary', 'weekly', 'daily', 'no-reply', 'noreply', 'ne-pas-repondre',
] as const;
export const URGENCY_WORDS = [
  'urgent', 'immédiat', 'immediately', 'asap', 'dès que possible', 'action required', 'action requise', 'verify', 'vérifiez',
  'suspend', 'suspendu', 'expire', 'expiré', 'locked', 'bloqué',
] as const;

/** Mail domains of well-known social networks; a sender matches a domain or any of its subdomains. */
export const SOCIAL_SENDER_DOMAINS = [
  'facebookmail.com', 'facebook.com', 'linkedin.com', 'twitter.com', 'x.com', 'instagram.com', 'pinterest.com', 'tiktok.com',
  'snapchat.com', 'reddit.com', 'redditmail.com', 'tumblr.com', 'youtube.com', 'quora.com', 'discord.com', 'telegram.org',
  'whatsapp.com', 'meetup.com', 'nextdoor.com', 'strava.com', 'vk.com', 'mastodon.social', 'threads.net', 'bsky.app',
  'flickr.com', 'vimeo.com', 'twitch.tv', 'medium.com', 'viadeo.com', 'xing.com', 'goodreads.com', 'myspace.com', 'ok.ru',
] as const;

const SOCIAL_CACHE_LIMIT = 10_000;
const socialCache = new Map<string, string | null>();

/** The social-network entry a domain belongs to, or null; answers are cached per domain. */
export function socialDomain(domain: string): string | null {
  const known = socialCache.get(domain);
  if (known !== undefined) return known;
  const found = SOCIAL_SENDER_DOMAINS.find((d) => domain === d || domain.endsWith(`.${d}`)) ?? null;
  if (socialCache.size >= SOCIAL_CACHE_LIMIT) socialCache.clear();
  socialCache.set(domain, found);
  return found;
}

function contained(text: string, words: readonly string[]): string[] {
  return words.filter((w) => text.includes(w));
}

/** What follows the last "@" of the sender, lower-cased, without trailing ">", ")" and blanks. */
export function senderDomain(from: string): string {
  const at = from.lastIndexOf('@');
  if (at < 0) return '';
  return from.slice(at + 1).toLowerCase().replace(/[>)\s]+$/u, '');
}

const NO_REPLY_TEXT = /no-?reply|ne-?pas-?repondre|do-?not-?reply/i;
const AUTOMATED_LOCAL = /^(?:no-?reply|do-?not-?reply|ne-?pas-?repondre|notifications?|notify|alerts?|updates?|mailer-daemon)(?:$|[+._-])/i;

function localPart(from: string): string {
  const inside = /<([^<>]*)>/.exec(from);
  const address = (inside ? inside[1]! : from).trim();
  const at = address.lastIndexOf('@');
  return at < 0 ? address : address.slice(0, at);
}

// Rounded to hundredths so that one word reads 0.7, not 0.7000000000000001.
const confidenceOf = (n: number): number => Math.round(Math.min(0.95, 0.55 + 0.15 * n) * 100) / 100;

/** The triage of one message. Never fails. */
export function localTriage(input: TriageInput): Triage {
  const text = `${input.subject ?? ''}\n${input.body ?? ''}`.toLowerCase();
  const from = input.from ?? '';
  const domain = senderDomain(from);
  const headers = [...(input.headerSignals ?? [])];
  const headerSignals = headers.map((h) => `header:${h}`);
  const listMail = headers.includes('list') || headers.includes('unsubscribe');
  const promo = contained(text, listMail ? PROMOTION_WORDS.filter((w) => !(UNSUBSCRIBE_WORDS as readonly string[]).includes(w)) : PROMOTION_WORDS);
  const letters = contained(text, NEWSLETTER_WORDS);
  const txn = contained(text, TRANSACTION_WORDS);
  const updates = contained(text, UPDATE_WORDS);
  const noReply = NO_REPLY_TEXT.test(from);
  const automated = AUTOMATED_LOCAL.test(localPart(from));
  const noReplySignal = noReply || automated ? ['no-reply'] : [];
  const of = (category: TriageCategory, confidence: number, signals: string[]): Triage => ({ category, confidence, important: false, signals });

  if (txn.length > 0 && !(listMail && promo.length > txn.length)) {
    return of('transactions', confidenceOf(txn.length), txn.map((w) => `txn:${w}`));
  }
  const social = domain ? socialDomain(domain) : null;
  if (social) return of('social', 0.9, [`social:${domain}`]);
  if (listMail) {
    if (promo.length > letters.length) return of('promotions', 0.9, [...headerSignals, ...promo.map((w) => `promo:${w}`)]);
    if (letters.length === 0 && (automated || headers.includes('auto') || updates.length > 0)) {
      return of('updates', 0.85, [...headerSignals, ...noReplySignal, ...updates.map((w) => `upd:${w}`)]);
    }
    return of('newsletters', 0.9, [...headerSignals, ...letters.map((w) => `letter:${w}`)]);
  }
  if (headers.includes('bulk') || headers.includes('auto')) {
    return promo.length > 0
      ? of('promotions', 0.85, [...headerSignals, ...promo.map((w) => `promo:${w}`)])
      : of('updates', 0.85, [...headerSignals, ...updates.map((w) => `upd:${w}`)]);
  }
  if (promo.length >= 2 || (promo.length === 1 && noReply)) return of('promotions', confidenceOf(promo.length), promo.map((w) => `promo:${w}`));
  if (letters.length > 0) return of('newsletters', confidenceOf(letters.length), letters.map((w) => `letter:${w}`));
  if (updates.length > 0 || noReply || automated) {
    return of('updates', confidenceOf(Math.max(1, updates.length)), [...noReplySignal, ...updates.map((w) => `upd:${w}`)]);
  }
  const urgent = contained(text, URGENCY_WORDS);
  return { category: 'primary', confidence: 0.5, important: !(urgent.length > 0 && domain === ''), signals: urgent.map((w) => `urgent:${w}`) };
}

export function isTriageCategory(value: unknown): value is TriageCategory {
  return typeof value === 'string' && (TRIAGE_CATEGORIES as readonly string[]).includes(value);
}
