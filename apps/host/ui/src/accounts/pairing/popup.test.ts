// The device-linking pop-up over the fake agent's own process: which request shows, "later",
// the 3 s and 15 s reads, and the dialog's buttons.
import { afterEach, describe, expect, it } from 'vitest';
import { startFakeAgent, type FakeAgent } from '../../agent/fake-agent.testkit';
import { syntheticElement, syntheticEvent } from '../../dom';
import { createPairingPopup, pairingPopupView, shownRequest, IDLE_POLL_MS, SHOWN_POLL_MS } from './popup';

let agent: FakeAgent | null = null;
afterEach(async () => {
  await agent?.stop();
  agent = null;
});

const req = (id: string, claimed = false, code = '') => ({ id, label: `Appareil ${id}`, createdAt: '2026-12-19T08:05:00Z', claimed, code });
const texts = { locale: 'fr', t: (k: string) => k, plural: (k: string) => k };

describe('the request shown', () => {
  it.each([
    ['the first claimed one first', [req('a'), req('b', true)], [], 'b'],
    ['else the first', [req('a'), req('b')], [], 'a'],
    ['put aside ones are skipped', [req('a'), req('b')], ['a|false|'], 'b'],
    ['a put aside request that changed comes back', [req('a', true, '123456')], ['a|true|'], 'a'],
    ['none left', [req('a')], ['a|false|'], null],
  ])('%s', (_c, list, aside, id) => expect(shownRequest(list, new Set(aside))?.id ?? null).toBe(id));
});

describe('the pop-up', () => {
  it('reads, shows, puts aside with "later" and polls every 3 s while shown, 15 s otherwise', async () => {
    agent = startFakeAgent({ page: { pairing: { code: '654321', incoming: [req('p1')] } } });
    const timers: number[] = [];
    const popup = createPairingPopup(agent.call, (ms) => (timers.push(ms), () => undefined));
    await popup.refresh();
    expect(popup.getModel().shown?.id).toBe('p1');
    expect(timers.at(-1)).toBe(SHOWN_POLL_MS);
    const html = pairingPopupView(texts, popup.getModel()).html;
    expect(html).toContain('data-component="device-pairing-popup"');
    expect(html).toMatch(/data-action="app.devicePairing.claim"[^>]*data-autofocus/);
    await popup.actions['app.devicePairing.later']!(syntheticElement({}), syntheticEvent());
    expect(popup.getModel().shown).toBeNull();
    expect(timers.at(-1)).toBe(IDLE_POLL_MS);
    // The status-bar item brings a put-aside request back; "later" puts it aside again.
    await popup.reopen();
    expect(popup.getModel().shown?.id).toBe('p1');
    await popup.actions['app.devicePairing.later']!(syntheticElement({}), syntheticEvent());
    expect(popup.getModel().shown).toBeNull();
    // Claimed elsewhere: it changed, so it comes back, and its code arrives at the next read.
    await agent.call('devicePairingClaim', { id: 'p1' });
    await popup.refresh();
    expect(popup.getModel().shown).toMatchObject({ id: 'p1', claimed: true });
    await popup.refresh();
    expect(popup.getModel().shown?.code).toBe('654321');
    expect(pairingPopupView(texts, popup.getModel()).html).toContain('654 321');
    await popup.actions['app.devicePairing.approve']!(syntheticElement({ 'data-pairing-id': 'p1' }), syntheticEvent());
    expect(popup.getModel().shown).toBeNull();
    popup.stop();
  });
});
