// Control key of a national health identifier built on the NIR.

/**
 * True or false for a 15-character NIR (Corsica "2A"/"2B" included), null when the text has
 * neither form. Never fails.
 */
export function insKeyValid(text: string): boolean | null {
  let number: number;
  let key: number;
  const corsica = /^(\d{5})2([AB])(\d{6})(\d{2})$/.exec(text);
  if (corsica !== null) {
    number = Number(`${corsica[1]}20${corsica[3]}`) - (corsica[2] === 'A' ? 1_000_000 : 2_000_000);
    key = Number(corsica[4]);
  } else if (/^\d{15}$/.test(text)) {
    number = Number(text.slice(0, 13));
    key = Number(text.slice(13));
  } else {
    return null;
  }
  // 13 digits stay below 2^53, so plain numbers are exact here.
  return 97 - (number % 97) === key;
}
