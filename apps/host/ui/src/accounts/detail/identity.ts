// Saving the identity and sending form: aliases, reply-to and automatic copies parsed, anything
// invalid keeps the typed texts and saves nothing. Plain functions.
import { parseRecipientField } from '../../mail/format';
import { formatAliases, isValidAddress, parseAliases, type NamedAddress } from '../model/addresses';

export interface IdentityTexts {
  aliases: string;
  replyTo: string;
  autoCc: string;
  autoBcc: string;
}

export interface IdentityErrors {
  accountId: string;
  typed: IdentityTexts;
  invalidFields: (keyof IdentityTexts)[];
  invalidLines: string[];
}

const HEX = /^#[0-9a-fA-F]{6}$/u;

/** The colour shown by the colour input: the stored one when valid, else the default blue. */
export function shownColour(stored: unknown): string {
  return typeof stored === 'string' && HEX.test(stored) ? stored : '#2563eb';
}

/** The identity texts as the form shows them from a stored identity. */
export function identityTexts(identity: Record<string, unknown>): IdentityTexts {
  const list = (v: unknown) => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
  const aliases = Array.isArray(identity['aliases']) ? (identity['aliases'] as NamedAddress[]).filter((a) => typeof a?.address === 'string') : [];
  return {
    aliases: formatAliases(aliases),
    replyTo: typeof identity['replyTo'] === 'string' ? identity['replyTo'] : '',
    autoCc: list(identity['autoCc']).join(', '),
    autoBcc: list(identity['autoBcc']).join(', '),
  };
}

export type IdentitySave =
  | { ok: true; patch: Record<string, unknown> }
  | { ok: false; errors: Omit<IdentityErrors, 'accountId'> };

/**
 * The identity patch from the form, or the errors. Absent members (no aliases, no reply-to, no
 * copies) are written as undefined so that they are removed.
 */
export function identityFromForm(field: (name: string) => string | boolean | undefined, accountAddress: string, storedColour: unknown): IdentitySave {
  const text = (n: string) => {
    const v = field(n);
    return typeof v === 'string' ? v : '';
  };
  const typed: IdentityTexts = { aliases: text('aliases'), replyTo: text('replyTo'), autoCc: text('autoCc'), autoBcc: text('autoBcc') };
  const aliases = parseAliases(typed.aliases, accountAddress);
  const replyTo = typed.replyTo.trim();
  const cc = parseRecipientField(typed.autoCc);
  const bcc = parseRecipientField(typed.autoBcc);
  const invalidFields: (keyof IdentityTexts)[] = [];
  const invalidLines: string[] = [];
  if (aliases.invalid.length) {
    invalidFields.push('aliases');
    invalidLines.push(...aliases.invalid);
  }
  if (replyTo !== '' && !isValidAddress(replyTo)) {
    invalidFields.push('replyTo');
    invalidLines.push(replyTo);
  }
  if (cc.invalid.length) {
    invalidFields.push('autoCc');
    invalidLines.push(...cc.invalid);
  }
  if (bcc.invalid.length) {
    invalidFields.push('autoBcc');
    invalidLines.push(...bcc.invalid);
  }
  if (invalidFields.length) return { ok: false, errors: { typed, invalidFields, invalidLines } };
  const colour = text('color');
  const patch: Record<string, unknown> = {
    color: HEX.test(colour) ? colour.toLowerCase() : storedColour,
    fromName: text('fromName'),
    aliases: aliases.aliases.length ? aliases.aliases : undefined,
    replyTo: replyTo === '' || replyTo.toLowerCase() === accountAddress.toLowerCase() ? undefined : replyTo,
    autoCc: cc.valid.length ? cc.valid : undefined,
    autoBcc: bcc.valid.length ? bcc.valid : undefined,
  };
  return { ok: true, patch };
}
