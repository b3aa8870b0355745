import { describe, expect, it } from 'vitest';

import { bannerMarkup, stateForEvent } from './banner';

describe('update banner', () => {
  it.each([
    ['quillane://update-downloading', '1.2.3', '<p>Téléchargement de la mise à jour 1.2.3 en arrière-plan…</p>'],
    ['quillane://update-downloading', undefined, '<p>Téléchargement de la mise à jour  en arrière-plan…</p>'],
    [
      'quillane://update-ready',
      { version: '<b>2&3</b>', notes: 'notes' },
      '<p>Mise à jour &lt;b&gt;2&amp;3&lt;/b&gt; prête — elle sera appliquée au prochain démarrage.</p>' +
        '<button type="button" id="update-restart-now">Redémarrer maintenant</button>' +
        '<button type="button" id="update-dismiss">Masquer</button>',
    ],
    [
      'quillane://update-error',
      'échec réseau',
      '<p>La vérification de mise à jour a échoué. QUILLANE continue de fonctionner normalement.</p>' +
        '<button type="button" id="update-dismiss">Masquer</button>',
    ],
  ])('%s with %j', (event, payload, markup) => {
    const state = stateForEvent(event, payload);
    expect(state).not.toBeNull();
    expect(bannerMarkup(state!)).toBe(markup);
  });

  it('keeps the notes with the ready state without showing them', () => {
    const state = stateForEvent('quillane://update-ready', { version: '2.0.0', notes: 'Nouveautés' });
    expect(state).toEqual({ kind: 'ready', version: '2.0.0', notes: 'Nouveautés' });
    expect(bannerMarkup(state!)).not.toContain('Nouveautés');
  });

  it('ignores other events and empties for none', () => {
    expect(stateForEvent('quillane://update-rollback-started', '1.0.0')).toBeNull();
    expect(bannerMarkup({ kind: 'none' })).toBe('');
  });
});
