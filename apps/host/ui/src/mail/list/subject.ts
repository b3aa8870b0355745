// Subject normalisation: reply and forward prefixes in the languages the client meets, with their
// counters, removed as often as one still leads; then lower case.

const PREFIXES = [
  're', 'rép', 'fw', 'fwd', 'tr', 'aw', 'wg', 'sv', 'vb', 'vs', 'vl', 'rv', 'res', 'enc', 'odp', 'pd', 'antw', 'doorst', 'rif', 'odg',
  'vá', 'atb', 'ats', 'απ', 'σχετ', 'πρθ', 'отг', 'преп', 'ві', 'пересл',
];
// Longest first so "fwd" wins over "fw". The counter may also follow the colon ("Re: [2] Budget"),
// as some clients write it.
const COUNTER = '(?:\\[\\d{1,2}\\]|\\(\\d{1,2}\\))';
const PREFIX = new RegExp(
  `^(?:${[...PREFIXES].sort((a, b) => b.length - a.length).join('|')})\\s*${COUNTER}?\\s*:\\s*(?:${COUNTER}\\s*)?`,
  'iu',
);

export function normalizeSubject(subject: string): string {
  let s = (subject ?? '').trim();
  for (let m = PREFIX.exec(s); m && m[0].length > 0; m = PREFIX.exec(s)) s = s.slice(m[0].length);
  return s.toLowerCase();
}
