// The contacts panel's rules: sidebar with search, groups and list, the card, the form, dialogs
// and the options. Tokens only.
const TONES = ['#3b6fd6', '#0f766e', '#a8823f', '#b45309', '#7c3aed', '#be123c', '#15803d', '#475569'];

export function contactsSheet(): string {
  return `
.contacts { display: grid; grid-template-columns: 20rem minmax(0, 1fr); gap: var(--ql-space-16, 16px); min-height: 100%; align-items: start; }
.contacts button, .contacts input, .contacts select, .contacts textarea { font: inherit; color: inherit; }
.contacts button:focus-visible, .contacts input:focus-visible, .contacts select:focus-visible, .contacts textarea:focus-visible, .contacts summary:focus-visible { outline: 2px solid var(--ql-focus, var(--ql-action)); outline-offset: 1px; }
.contacts button { border: 1px solid var(--ql-surface-border); background: var(--ql-surface); border-radius: var(--ql-radius-xs, 6px); padding: 3px 10px; cursor: pointer; }
.contacts-sidebar { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); font-size: var(--ql-fs-sm); min-inline-size: 0; }
.contacts-title { display: flex; align-items: center; justify-content: space-between; gap: var(--ql-space-8, 8px); }
.contacts-title h1 { font-size: var(--ql-fs-lg); margin: 0; }
.contacts-sidebar input[type="search"] { inline-size: 100%; box-sizing: border-box; padding: 4px 8px; border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-surface); }
.contacts-groups ul, .contacts-list { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: 2px; }
.contacts-groups button { inline-size: 100%; text-align: start; border: 0; background: transparent; display: flex; justify-content: space-between; }
.contacts-groups button[aria-pressed="true"] { background: var(--ql-selection, var(--ql-surface)); font-weight: 600; }
.contacts-count { color: var(--ql-text-muted); }
.contacts-group-tools, .contacts-buttons { display: flex; flex-wrap: wrap; gap: var(--ql-space-6, 6px); margin-block: var(--ql-space-6, 6px); }
.contacts-heading { font-weight: 700; color: var(--ql-text-muted); font-size: var(--ql-fs-xs); padding: var(--ql-space-6, 6px) 4px 0; }
.contacts .contacts-row { inline-size: 100%; display: flex; align-items: center; gap: var(--ql-space-8, 8px); text-align: start; border: 0; background: transparent; padding: 4px; }
.contacts .contacts-row[aria-current="true"], .contacts .contacts-row[data-checked] { background: var(--ql-selection, var(--ql-surface)); }
.contacts .contacts-row[data-checked] { box-shadow: inset 3px 0 0 var(--ql-action); }
.contacts-row-text { display: flex; flex-direction: column; min-inline-size: 0; flex: 1; }
.contacts-row-name { font-weight: 600; }
.contacts-row-address, .contacts-row-role { color: var(--ql-text-muted); font-size: var(--ql-fs-xs); overflow-wrap: anywhere; }
.contacts-badge { font-size: var(--ql-fs-xs); border: 1px solid var(--ql-surface-border); border-radius: 999px; padding: 0 6px; color: var(--ql-text-muted); }
.contacts-avatar { inline-size: 2rem; block-size: 2rem; border-radius: 50%; display: inline-flex; align-items: center; justify-content: center; flex: none; color: #fff; font-size: var(--ql-fs-xs); font-weight: 700; object-fit: cover; background: ${TONES[0]}; }
${TONES.map((c, i) => `.contacts-avatar[data-tone="${i}"] { background: ${c}; }`).join('\n')}
.contacts-card header .contacts-avatar, .contacts-photo .contacts-avatar { inline-size: 4rem; block-size: 4rem; font-size: var(--ql-fs-lg); }
.contacts-main { display: flex; flex-direction: column; gap: var(--ql-space-12, 12px); min-inline-size: 0; }
.contacts-card header { display: flex; align-items: center; gap: var(--ql-space-12, 12px); margin-block: var(--ql-space-8, 8px); }
.contacts-card h2 { margin: 0; }
.contacts-card dl { display: grid; grid-template-columns: max-content minmax(0, 1fr); gap: var(--ql-space-6, 6px) var(--ql-space-16, 16px); }
.contacts-card dt { color: var(--ql-text-muted); }
.contacts-card dd { margin: 0; overflow-wrap: anywhere; }
.contacts-multiline { white-space: pre-line; }
.contacts-back { align-self: start; }
.contacts-form { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); max-inline-size: 48rem; }
.contacts-form fieldset { border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); }
.contacts-grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(14rem, 1fr)); gap: var(--ql-space-8, 8px); }
.contacts-field { display: flex; flex-direction: column; gap: 2px; }
.contacts-field input, .contacts-field textarea, .contacts-row-field input { padding: 4px 6px; border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-surface); }
.contacts [aria-invalid="true"] { border-color: var(--ql-danger, #b91c1c); box-shadow: 0 0 0 1px var(--ql-danger, #b91c1c); }
.contacts-row-field { display: flex; gap: var(--ql-space-6, 6px); }
.contacts-row-field input { flex: 1; }
.contacts-check { display: flex; align-items: center; gap: var(--ql-space-6, 6px); }
.contacts-photo { display: flex; align-items: center; gap: var(--ql-space-8, 8px); }
.contacts-notice { margin: 0; padding: var(--ql-space-6, 6px) var(--ql-space-8, 8px); border-radius: var(--ql-radius-xs, 6px); background: var(--ql-surface); border: 1px solid var(--ql-surface-border); }
.contacts-notice[role="alert"], [data-role="contact-form-errors"] { border: 1px solid var(--ql-danger, #b91c1c); padding: var(--ql-space-6, 6px) var(--ql-space-8, 8px); border-radius: var(--ql-radius-xs, 6px); }
.contacts-banner, .contacts-selection { border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); padding: var(--ql-space-6, 6px); }
.contacts-banner p, .contacts-selection p { margin: 0 0 var(--ql-space-6, 6px); }
.contacts-dialog { position: fixed; inset: 0; margin: auto; inline-size: min(32rem, 90vw); block-size: fit-content; background: var(--ql-bg); color: var(--ql-text); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-sm, 8px); padding: var(--ql-space-16, 16px); box-shadow: 0 8px 32px rgb(0 0 0 / 0.25); z-index: 20; }
.contacts-dialog form { display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); }
.contacts-options { border-block-start: 1px solid var(--ql-surface-border); padding-block-start: var(--ql-space-8, 8px); display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); }
.contacts-options form, .contacts-options section { margin-block: var(--ql-space-8, 8px); }
.contacts-options section form { display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); }
.contacts-directories { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: var(--ql-space-8, 8px); }
.contacts-muted { color: var(--ql-text-muted); margin: 0; }
.contacts-empty { color: var(--ql-text-muted); }
.contacts-duplicate-groups, .contacts-duplicate-members, .contacts-duplicate-conflicts { list-style: none; margin: 0; padding: 0; display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); }
.contacts-duplicate { border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-xs, 6px); padding: var(--ql-space-8, 8px); display: flex; flex-direction: column; gap: var(--ql-space-6, 6px); align-items: flex-start; }
.contacts-duplicate h3, .contacts-duplicate h4 { margin: 0; font-size: var(--ql-fs-sm); }
.contacts-duplicate-preview p { margin: 0; }
.contacts-duplicate-preview span { display: block; }
.contacts-duplicate-conflicts { color: var(--ql-text-muted); font-size: var(--ql-fs-xs); }
`;
}
