// @vitest-environment happy-dom
// A password typed in the setup wizard, in the mounted setup over the fake agent's own process and
// the page's real morph: what is typed stays through every redraw (a search, a protocol switch, a
// notice drawn above it) until a test or a creation takes it; then the field shows empty, the tested
// secret is kept, and a password typed again is kept in turn and is the one the creation uses.
import { afterEach, expect, test } from 'vitest';
import { createAgentClient } from '../../agent/client';
import { startFakeAgent, type FakeAgent } from '../../agent/fake-agent.testkit';
import { syntheticElement, syntheticEvent } from '../../dom';
import { createAppLocaleStore } from '../../i18n';
import type { Texts } from '../../frame/texts-type';
import { mountAccountSetup, type MountedAccountSetup } from '../mount';

const FIRST = 'premier-essai-4417';
const SECOND = 'second-essai-9023';

let agent: FakeAgent | null = null;
let mounted: MountedAccountSetup | null = null;
afterEach(async () => {
  mounted?.stop();
  mounted = null;
  await agent?.stop();
  agent = null;
  delete (window as unknown as Record<string, unknown>)['__QUILLANE__'];
});

/** Waits until the page shows what an action leads to (the agent answers from its own process). */
const until = async (shown: () => boolean, what: string): Promise<void> => {
  for (const end = Date.now() + 20_000; !shown(); await new Promise((r) => setTimeout(r, 5))) {
    if (Date.now() > end) throw new Error(`${what} did not happen`);
  }
};

test('a typed password survives redraws until a test takes it; typed again, it is kept and used', async () => {
  agent = startFakeAgent({
    page: { credentials: { 'jean@hotmail.com': SECOND } },
  });
  const stored: string[] = [];
  const call = agent.call;
  (window as unknown as Record<string, unknown>)['__QUILLANE__'] = {
    invoke: async (_: string, args: { method: string; params: Record<string, unknown> }) => {
      if (args.method === 'setSecret') stored.push(String(args.params['value']));
      return call(args.method, args.params);
    },
    listen: async () => () => undefined,
  };
  const locale = createAppLocaleStore();
  const texts = (): Texts => ({ locale: locale.getLocale(), t: (k, p) => locale.t(k, p), plural: (k, n, p) => locale.plural(k, n, p) });
  document.body.innerHTML = '<div id="layer"></div>';
  const layer = document.getElementById('layer')!;
  const added: string[] = [];
  mounted = mountAccountSetup(layer, { client: createAgentClient(window), texts, onAccountAdded: (a) => void added.push(a.email), openSettingsSection: () => undefined });
  await mounted.setup.actions['settings.account.add-imap']!(syntheticElement({}), syntheticEvent());
  await until(() => layer.querySelector('form[data-form="add-imap-account"]') !== null, 'the wizard');

  const field = (name: string) => layer.querySelector<HTMLInputElement>(`input[name="${name}"]`)!;
  const type = (name: string, value: string): void => {
    field(name).value = value;
    field(name).dispatchEvent(new Event('input', { bubbles: true }));
  };
  const q = (css: string) => layer.querySelector(css);
  const press = async (css: string, then: string, what: string): Promise<void> => {
    layer.querySelector<HTMLElement>(css)!.click();
    await until(() => q(then) !== null, what);
  };
  const TEST = '[data-action="test-connection"]';
  const RESULT = (ok: boolean) => `[data-role="connection-test-result"][data-ok="${ok}"]`;
  const POP3 = '[data-action="settings.account.protocol"][data-protocol="pop3"]';
  const IMAP = '[data-action="settings.account.protocol"][data-protocol="imap"]';
  type('displayName', 'Jean');
  type('email', 'jean@hotmail.com');
  type('password', FIRST);
  const typed = field('password');

  // Redraws that take no secret: a search (it draws the provider's notice above the servers), a
  // switch to POP3 and back (its options drawn above them too).
  await press('[data-action="settings.account.discover"]', '[data-role="provider-notice"]', 'the provider notice');
  await press(POP3, 'input[name="pop3LeaveOnServer"]', 'the POP3 options');
  await press(IMAP, `${IMAP}[aria-pressed="true"]`, 'IMAP again');
  expect(field('password')).toBe(typed);
  expect(field('password').value).toBe(FIRST);
  expect(stored).toEqual([]);

  // The test takes it: stored, refused, and the field empty with the kept secret offered.
  await press(TEST, RESULT(false), 'the refused test');
  expect(stored).toEqual([FIRST]);
  expect(field('password').value).toBe('');
  expect(field('password').placeholder).toBe('Mot de passe du dernier test conservé : laisser vide pour le réutiliser');

  // Typed again: kept through the next redraws, then tested and used for the account.
  type('password', SECOND);
  await press(POP3, 'input[name="pop3LeaveOnServer"]', 'the POP3 options');
  await press(IMAP, `${IMAP}[aria-pressed="true"]`, 'IMAP again');
  expect(field('password').value).toBe(SECOND);
  await press(TEST, RESULT(true), 'the passed test');
  expect(field('password').value).toBe('');
  layer.querySelector<HTMLFormElement>('form[data-form="add-imap-account"]')!.requestSubmit();
  await until(() => added.length > 0 && q('[data-role="account-wizard"]') === null, 'the account added');
  expect(added).toEqual(['jean@hotmail.com']);
  expect(stored).toEqual([FIRST, SECOND]);
});
