import { describe, expect, test, vi } from 'vitest';
import { syntheticEvent } from '../dom';
import { createDavCollections, emptyCalDavSection, isServerAddress, type CalDavSection } from './dav-collections';
import type { CalendarInfo } from './store';

// A task list's server account whose credentials reference is also held by another area.
function setup(heldElsewhere: (ref: string) => boolean) {
  const deleted: string[] = [];
  let section: CalDavSection = emptyCalDavSection();
  let stored: unknown = [{ serverUrl: 'https://dav.exemple.fr/', calendarUrl: 'https://dav.exemple.fr/t/1/', calendarId: 'l-1', credentialsSecretRef: 'ref-partagee' }];
  const lists: CalendarInfo[] = [{ id: 'l-1', displayName: 'Serveur', color: null, caldavUrl: 'https://dav.exemple.fr/t/1/', readOnly: false, visible: true }];
  const dav = createDavCollections({
    call: async () => null,
    secrets: { setSecret: async () => 'ref-neuve', deleteSecret: async (ref: string) => void deleted.push(ref), getSecret: async () => { throw new Error('écriture seule'); } } as never,
    methods: { discover: 'taskCalDavDiscover', sync: 'taskCalDavSync' }, idPrefix: 'tasklist', actionPrefix: 'tasks', form: 'tasksCaldavServer',
    collections: () => lists, saveCollection: async () => undefined, section: () => section, setSection: (s) => void (section = s), reload: async () => undefined,
    readAccounts: () => stored, writeAccounts: async (list) => void (stored = list), heldElsewhere,
  });
  dav.load();
  const forget = () => dav.actions['tasks.caldav.forget']!({ getAttribute: () => 'https://dav.exemple.fr/t/1/', closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => false }, syntheticEvent());
  return { dav, deleted, forget, stored: () => stored };
}

describe('a shared credentials reference', () => {
  test.each([
    ['held by another area, it is kept', true, []],
    ['held by nobody else, it is deleted', false, ['ref-partagee']],
  ])('forgetting a list: %s', async (_name, elsewhere, deleted) => {
    const s = setup(() => elsewhere);
    await s.forget();
    expect(s.deleted).toEqual(deleted);
    expect(s.stored()).toBeUndefined();
    expect(s.dav.accountFor({ id: 'l-1' } as CalendarInfo)).toBeNull();
  });
});

describe('the server forms (CalDAV, CardDAV)', () => {
  test.each([
    ['https://dav.cabinet.invalid/', true],
    ['  https://dav.cabinet.invalid  ', true],
    ['https://caldav.exemple.fr/dav/calendars/user/moi@exemple.fr/', true],
    ['http://dav.cabinet.invalid/', false],
    ['https://moi:pw@dav.cabinet.invalid/', false],
    ['https://moi@dav.cabinet.invalid', false],
    ['https://dav cabinet.invalid/', false],
    ['https://', false],
  ])('address %j accepted: %s', (url, ok) => expect(isServerAddress(url)).toBe(ok));
});

describe('a sync asked while a background pass runs', () => {
  test('waits for the pass, then runs and shows its own result', async () => {
    let section: CalDavSection = emptyCalDavSection();
    const answers: Array<() => void> = [];
    let syncs = 0;
    const dav = createDavCollections({
      call: (method: string) => {
        if (method !== 'calendarCalDavSync') return Promise.resolve(null);
        syncs += 1;
        return new Promise((resolve) => answers.push(() => resolve({ createdLocally: syncs })));
      },
      secrets: {} as never,
      methods: { discover: 'calendarCalDavDiscover', sync: 'calendarCalDavSync' }, idPrefix: 'cal', actionPrefix: 'calendar', form: 'calendarCaldavServer',
      collections: () => [{ id: 'c-1', displayName: 'Cabinet', color: null, caldavUrl: 'https://dav.exemple.fr/c/1/', readOnly: false, visible: true }],
      saveCollection: async () => undefined, section: () => section, setSection: (s) => void (section = s), reload: async () => undefined,
      readAccounts: () => [{ serverUrl: 'https://dav.exemple.fr/', calendarUrl: 'https://dav.exemple.fr/c/1/', calendarId: 'c-1', credentialsSecretRef: 'ref' }],
      writeAccounts: async () => undefined, heldElsewhere: () => false,
    });
    dav.load();
    const background = dav.backgroundSync();
    const asked = dav.actions['calendar.caldav.sync']!({ getAttribute: () => null, closest: () => null, getFormFieldValue: () => undefined, toggleAttribute: () => false }, syntheticEvent());
    await vi.waitFor(() => expect(answers).toHaveLength(1));
    answers[0]!();
    await background;
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    expect(section.status).toBe('syncing');
    answers[1]!();
    await asked;
    expect(section.status).toBeNull();
    expect(section.outcome?.created).toBe(2);
  });
});
