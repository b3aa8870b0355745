// The message-security service's note on a message, read from the agent's answer into a closed
// record; anything malformed reads as no note.

export interface ServiceSignal {
  readonly code: string;
  readonly label: string;
  readonly detail: string | null;
}

export interface ServiceNote {
  /** The level code: "suspect", "aucun_signal", "signal_serveur", … */
  readonly level: string;
  /** The level as the service words it. */
  readonly levelText: string;
  readonly evidence: string;
  /** When the analysis ran (an ISO date-time), or null. */
  readonly analysedAt: string | null;
  readonly engine: string;
  readonly signals: readonly ServiceSignal[];
}

const text = (v: unknown): string => (typeof v === 'string' ? v.trim() : '');
const record = (v: unknown): Record<string, unknown> | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null);

/** The note of an answer of `weskaranNote` or `weskaranCheck`, or null. */
export function readServiceNote(answer: unknown): ServiceNote | null {
  const top = record(answer);
  const inner = record(top?.['note']);
  if (!top || !inner) return null;
  const level = text(inner['niveau']);
  const levelText = text(top['niveau']);
  if (level === '' || levelText === '') return null;
  const signals = (Array.isArray(top['signaux']) ? top['signaux'] : []).flatMap((s): ServiceSignal[] => {
    const r = record(s);
    const code = text(r?.['code']);
    const label = text(r?.['label']);
    if (code === '' || label === '') return [];
    const detail = text(r?.['detail']);
    return [{ code, label, detail: detail === '' ? null : detail }];
  });
  const at = text(inner['analyseLe']);
  return { level, levelText, evidence: text(top['indice']), analysedAt: at !== '' && Number.isFinite(Date.parse(at)) ? at : null, engine: text(inner['moteur']), signals };
}
