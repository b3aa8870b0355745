// The base kit asks for texts by its own keys; the frame maps them to the dictionaries' keys.

export type Translate = (key: string, params?: Readonly<Record<string, string | number>>) => string;

const EXCEPTIONS: Readonly<Record<string, string>> = {
  'socle.notice.close': 'app.ai.dismiss',
  'socle.notice.report': 'diagnostics.report',
  'socle.ai.dismiss': 'app.ai.discard',
  'socle.status.beta': 'app.status.betaDiagnostics',
  'socle.status.beta.report': 'app.status.betaReport',
  'socle.status.beta.title': 'settings.updates.betaDiagnostics',
  'socle.titlebar.label': 'app.titlebar.label',
};

const TO_APP = ['socle.status.', 'socle.window.', 'socle.busy', 'socle.ai.', 'socle.assistant.thinking.'];

/** The dictionary key for a base-kit key; other keys are returned unchanged. */
export function socleKeyToAppKey(key: string): string {
  const exception = EXCEPTIONS[key];
  if (exception) return exception;
  if (key.startsWith('socle.diagnostics.')) return key.slice('socle.'.length);
  if (TO_APP.some((prefix) => key.startsWith(prefix))) return `app.${key.slice('socle.'.length)}`;
  return key;
}

/** Wraps the application's translate function for the base kit. */
export function socleTranslate(t: Translate): Translate {
  return (key, params) => t(socleKeyToAppKey(key), params);
}
