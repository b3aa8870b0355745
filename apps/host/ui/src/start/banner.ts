// The update banner: its states and the markup of each. The state lives in the banner's content
// only; these functions are pure.

export type BannerState =
  | { kind: 'none' }
  | { kind: 'downloading'; version: string }
  | { kind: 'ready'; version: string; notes: string }
  | { kind: 'error' };

export const RESTART_ID = 'update-restart-now';
export const DISMISS_ID = 'update-dismiss';

export function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

// The banner's state for one update event of the shell.
export function stateForEvent(event: string, payload: unknown): BannerState | null {
  switch (event) {
    case 'quillane://update-downloading':
      return { kind: 'downloading', version: text(payload) };
    case 'quillane://update-ready': {
      const p = typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>) : {};
      return { kind: 'ready', version: text(p['version']), notes: text(p['notes']) };
    }
    case 'quillane://update-error':
      return { kind: 'error' };
    default:
      return null;
  }
}

const DISMISS = `<button type="button" id="${DISMISS_ID}">Masquer</button>`;

// The banner's inner markup; empty for the state "none".
export function bannerMarkup(state: BannerState): string {
  switch (state.kind) {
    case 'none':
      return '';
    case 'downloading':
      return `<p>Téléchargement de la mise à jour ${escapeText(state.version)} en arrière-plan…</p>`;
    case 'ready':
      return (
        `<p>Mise à jour ${escapeText(state.version)} prête — elle sera appliquée au prochain démarrage.</p>` +
        `<button type="button" id="${RESTART_ID}">Redémarrer maintenant</button>` +
        DISMISS
      );
    case 'error':
      return (
        '<p>La vérification de mise à jour a échoué. QUILLANE continue de fonctionner normalement.</p>' + DISMISS
      );
  }
}
