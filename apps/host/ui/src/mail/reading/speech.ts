// Reading aloud: the text spoken for a message and the voice chosen for it. Only voices of this
// machine are used, so nothing of the message leaves it.

export interface VoiceInfo {
  readonly name: string;
  readonly lang: string;
  readonly localService: boolean;
  readonly default: boolean;
}

/** The first local voice of the language (its default one first), else any local voice, else null. */
export function chooseVoice<V extends VoiceInfo>(voices: readonly V[], language: string): V | null {
  const local = voices.filter((v) => v.localService);
  const base = language.toLowerCase().split('-')[0]!;
  const same = local.filter((v) => v.lang.toLowerCase().replace('_', '-').split('-')[0] === base);
  return same.find((v) => v.default) ?? same[0] ?? local[0] ?? null;
}

/** The subject, the sender and the text, the non-blank ones separated by blank lines. */
export function spokenText(subject: string, from: string, text: string): string {
  return [subject, from, text].map((s) => s.trim()).filter((s) => s !== '').join('\n\n');
}
