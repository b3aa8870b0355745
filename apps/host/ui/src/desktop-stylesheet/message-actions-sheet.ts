// Rules of the message actions' part of the reading pane: the move and copy pop-up, the redirect
// form, the tags and follow-up menus, the unsubscribe offer and the questions before
// unsubscribing or blocking; the pending flag reminders above the message list.
export function messageActionsSheet(): string {
  return `.ql-message-actions { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-6); }
.ql-message-form, .ql-message-question { flex-basis: 100%; display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-6); padding: var(--ql-space-8); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-md); }
.ql-message-form > label { display: flex; flex: 1 1 20rem; gap: var(--ql-space-6); align-items: center; }
.ql-message-form input[name="recipients"] { flex: 1; min-inline-size: 0; }
.ql-message-form > p, .ql-message-question > p { margin: 0; flex-basis: 100%; }
.ql-message-popover { gap: var(--ql-space-6); min-inline-size: 20rem; }
.ql-message-popover > label { display: grid; gap: var(--ql-space-4); }
.ql-message-popover > p { margin: 0; max-inline-size: 24rem; }
.ql-message-buttons { display: flex; gap: var(--ql-space-6); }
.ql-message-offer { margin: 0; display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-6); }
.ql-reading-more-list [role="menuitemcheckbox"][aria-checked="true"], .ql-reading-more-list [role="menuitemradio"][aria-checked="true"] { font-weight: 600; }
.ql-reading-more-list [role="menuitemcheckbox"][aria-checked="true"]::before, .ql-reading-more-list [role="menuitemradio"][aria-checked="true"]::before { content: "✓ "; }
.ql-message-follow-up fieldset { display: grid; gap: var(--ql-space-4); margin: 0; border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-md); }
.ql-message-follow-up label { display: grid; gap: var(--ql-space-2); }
.ql-message-hint { font-size: var(--ql-fs-sm); color: var(--ql-text-muted); }
.ql-follow-up-reminders { display: grid; gap: var(--ql-space-6); margin: var(--ql-space-6) var(--ql-space-8); padding: var(--ql-space-8); border: 1px solid var(--ql-surface-border); border-radius: var(--ql-radius-md); }
.ql-follow-up-reminders > h2 { margin: 0; font-size: var(--ql-fs-sm); font-weight: 600; }
.ql-follow-up-reminders > ul { display: grid; gap: var(--ql-space-6); margin: 0; padding: 0; list-style: none; }
.ql-flag-reminder { display: flex; flex-wrap: wrap; align-items: center; gap: var(--ql-space-4) var(--ql-space-6); font-size: var(--ql-fs-sm); }
.ql-flag-reminder-subject { font-weight: 600; flex-basis: 100%; }
.ql-follow-up-reminders > button { justify-self: start; }`;
}
