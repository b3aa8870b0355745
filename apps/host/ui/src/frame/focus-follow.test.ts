// @vitest-environment happy-dom
import { afterEach, expect, test } from 'vitest';
import { focusWhenDrawn } from './focus-follow';

const frames = async (n = 5): Promise<void> => {
  for (let i = 0; i < n; i++) await new Promise((r) => requestAnimationFrame(() => r(undefined)));
};
afterEach(() => void (document.body.innerHTML = ''));

test('the control is focused once drawn; the focus left on a control about to go may stay meanwhile', async () => {
  document.body.innerHTML = '<div id="layer"><button id="submit">Ajouter</button></div><main id="mail"></main>';
  document.getElementById('submit')!.focus();
  focusWhenDrawn(document, () => document.getElementById('inbox'));
  await frames();
  document.getElementById('layer')!.remove();
  document.getElementById('mail')!.innerHTML = '<button id="inbox">Boîte de réception</button>';
  await frames();
  expect(document.activeElement?.id).toBe('inbox');
});

test.each([
  ['the user went on to another control', (other: HTMLElement) => other.focus(), 'other'],
  ['the wait was stopped', () => undefined, 'body'],
])('nothing is focused once %s', async (_, act, expected) => {
  document.body.innerHTML = '<button id="other">Autre</button><main id="mail"></main>';
  const stop = focusWhenDrawn(document, () => document.getElementById('inbox'));
  act(document.getElementById('other')!);
  if (expected === 'body') stop();
  await frames();
  document.getElementById('mail')!.innerHTML = '<button id="inbox">Boîte de réception</button>';
  await frames();
  expect(document.activeElement === document.body ? 'body' : document.activeElement?.id).toBe(expected);
});
