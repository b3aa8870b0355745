import { startNoticeBubbles, type Translate } from '../socle';

// Which notices of the views float as bubbles.

const EXCLUDED_ROLES = ['app-lock-error', 'auth-error', 'collection-editor-error', 'folder-editor-error', 'cr-intake-validation-error', 'feeds-last-error'];
const NOT = `:not([data-ai-notice])${EXCLUDED_ROLES.map((r) => `:not([data-role="${r}"])`).join('')}`;

export const NOTICE_SELECTOR = [
  `[data-role$="-notice"]${NOT}`,
  `[data-role$="-error"][role="alert"]${NOT}`,
  `[data-role$="-rejection"]${NOT}`,
  `[data-role="settings-status"]:not(:empty)${NOT}`,
].join(', ');

export function startNotices(app: Element, translate: Translate): () => void {
  return startNoticeBubbles(app, { selector: NOTICE_SELECTOR, translate });
}
