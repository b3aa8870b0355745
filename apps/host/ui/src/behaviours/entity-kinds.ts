import type { EntityKind, MenuItem } from './context-menu';

// What the entity context menu offers, by kind of row. Labels are dictionary keys of the areas.

const flag = (el: Element, name: string): boolean => {
  const value = el.getAttribute(name);
  return value !== null && value !== 'false';
};
const boxChecked = (el: Element): boolean => {
  const box = el.querySelector('input[type="checkbox"]');
  return box instanceof HTMLInputElement && box.checked;
};
const not = (test: (el: Element) => boolean) => (el: Element): boolean => !test(el);

const hideShow = (step: string): MenuItem[] => [
  { label: 'app.context.hide', steps: [step], when: boxChecked },
  { label: 'app.context.show', steps: [step], when: not(boxChecked) },
];

// Special folders carry "is-" and their special use among their classes.
const ROW_STATES = new Set(['is-selected', 'is-unsubscribed', 'is-read-only']);
const isSpecialFolder = (row: Element): boolean => [...row.classList].some((c) => c.startsWith('is-') && !ROW_STATES.has(c));

export const MAIL_KINDS: readonly EntityKind[] = [
  {
    kind: 'message-address',
    selector: '[data-address-email]',
    items: [
      { label: 'contacts.associate.open', steps: ['message.address.openContact'], when: (el) => el.getAttribute('data-address-known') === 'true' },
      { label: 'contacts.quickAdd.button', steps: ['message.address.addContact'], when: (el) => el.getAttribute('data-address-known') !== 'true' },
      { label: 'contacts.associate.action', steps: ['message.address.associateContact'], when: (el) => el.getAttribute('data-address-known') !== 'true' },
    ],
  },
  {
    kind: 'mail-folder',
    selector: '[data-component="folder-row"]:has([data-action="folder.select"][data-folder-path])',
    attributesFrom: ['[data-action="folder.select"][data-folder-path]'],
    items: [
      { label: 'app.context.open', steps: ['folder.select'] },
      { label: 'folders.favorites.toggle', steps: ['folder.select', 'folder.toggleFavorite'], requires: '[data-action="folder.toggleFavorite"]' },
      { label: 'folders.manage.renameOrMove', steps: ['folder.select', 'folder.rename'], requires: '[data-action="folder.new"]', when: not(isSpecialFolder) },
      { label: 'folders.manage.export', steps: ['folder.select', 'folder.export'], requires: '[data-action="folder.export"]' },
      { label: 'folders.manage.runRules', steps: ['folder.select', 'folder.runRules'], requires: '[data-action="folder.runRules"]' },
      { label: 'folders.manage.delete', steps: ['folder.select', 'folder.delete'], requires: '[data-action="folder.new"]', when: not(isSpecialFolder) },
    ],
  },
];

export const OTHER_PANEL_KINDS: readonly EntityKind[] = [
  {
    kind: 'agenda-event',
    selector: '[data-action="agenda.editEvent"][data-event-id]',
    items: [
      { label: 'agenda.event.edit', steps: ['agenda.editEvent'] },
      { label: 'agenda.event.duplicate', steps: ['agenda.editEvent', 'agenda.duplicateEvent'] },
      { label: 'agenda.event.delete', steps: ['agenda.editEvent', 'agenda.deleteEvent'] },
    ],
  },
  {
    kind: 'agenda-calendar',
    selector: 'li[data-role="agenda-calendar"]',
    attributesFrom: ['[data-role="collection-edit"]'],
    items: [{ label: 'agenda.collection.title', steps: ['agenda.editCalendar'] }, ...hideShow('agenda.toggleCalendar')],
  },
  {
    kind: 'task',
    selector: 'li[data-role="task"][data-task-id]',
    items: [
      { label: 'tasks.edit', steps: ['tasks.editTask'] },
      { label: 'app.context.reopenTask', steps: ['tasks.toggleComplete'], when: (el) => flag(el, 'data-done') },
      { label: 'tasks.complete.label', steps: ['tasks.toggleComplete'], when: (el) => !flag(el, 'data-done') },
      { label: 'tasks.delete', steps: ['tasks.editTask', 'tasks.deleteTask'] },
    ],
  },
  {
    kind: 'task-list',
    selector: 'li[data-role="tasks-list"]',
    attributesFrom: ['[data-role="collection-edit"]'],
    items: [{ label: 'agenda.collection.title', steps: ['tasks.editList'] }, ...hideShow('tasks.toggleList'), { label: 'tasks.new', steps: ['tasks.newTask'] }],
  },
  {
    kind: 'contact',
    selector: '[data-action="contacts.select"][data-contact-id]',
    items: [
      { label: 'app.context.open', steps: ['contacts.select'] },
      { label: 'contacts.compose', steps: ['contacts.compose'] },
      { label: 'contacts.edit.title', steps: ['contacts.select', 'contacts.edit'] },
      { label: 'contacts.sendCard', steps: ['contacts.sendCard'] },
    ],
  },
  {
    kind: 'contact-group',
    selector: '[data-action="contacts.filterGroup"][data-group-id]:not([data-group-id=""])',
    items: [
      { label: 'app.context.open', steps: ['contacts.filterGroup'] },
      { label: 'contacts.group.compose', steps: ['contacts.filterGroup', 'contacts.group.compose'] },
      { label: 'contacts.group.rename', steps: ['contacts.filterGroup', 'contacts.renameGroup'] },
      { label: 'contacts.group.delete', steps: ['contacts.filterGroup', 'contacts.deleteGroup'] },
    ],
  },
  {
    kind: 'feed-entry',
    selector: 'li[data-role="feeds-entry"]',
    attributesFrom: ['[data-action="feeds.open"][data-entry-id]'],
    items: [
      { label: 'app.context.open', steps: ['feeds.open'] },
      { label: 'feeds.entry.markRead', steps: ['feeds.toggleUnread'], when: (el) => flag(el, 'data-unread') },
      { label: 'feeds.entry.markUnread', steps: ['feeds.toggleUnread'], when: (el) => !flag(el, 'data-unread') },
      { label: 'feeds.entry.unflag', steps: ['feeds.toggleFlag'], when: (el) => flag(el, 'data-flagged') },
      { label: 'feeds.entry.flag', steps: ['feeds.toggleFlag'], when: (el) => !flag(el, 'data-flagged') },
    ],
  },
  {
    kind: 'feed',
    selector: '[data-action="feeds.select"][data-feed-id]',
    items: [
      { label: 'app.context.open', steps: ['feeds.select'] },
      { label: 'feeds.refresh', steps: ['feeds.select', 'feeds.refresh'] },
      { label: 'feeds.remove', steps: ['feeds.select', 'feeds.remove'] },
    ],
  },
];
