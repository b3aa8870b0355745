import { describe, expect, it } from 'vitest';
import { parseMessage } from './index.js';
import { runPython } from './testing/python.js';

// A flowed message made by Python: paragraphs wrapped with textwrap into soft lines, quoted
// paragraphs prefixed with "> ", a stuffed line, sent in quoted-printable.
const MAKE = String.raw`
import sys, json, textwrap
from email.message import EmailMessage
paragraphs = json.load(sys.stdin)
lines = []
for depth, text in paragraphs:
    wrapped = textwrap.wrap(text, 30, break_long_words=False, drop_whitespace=True)
    for i, w in enumerate(wrapped):
        soft = i < len(wrapped) - 1
        content = w + (' ' if soft else '')
        if depth == 0 and (content.startswith('From ') or content.startswith('>') or content.startswith(' ')):
            content = ' ' + content
        lines.append(('>' * depth + ' ' if depth else '') + content)
m = EmailMessage()
m['Subject'] = 'flowed'
m.set_content('\n'.join(lines) + '\n', params={'format': 'flowed'}, cte='quoted-printable')
sys.stdout.buffer.write(m.as_bytes())
`;

describe('format=flowed', () => {
  it('rebuilds the paragraphs of a flowed message made by Python', () => {
    const paragraphs: [number, string][] = [
      [0, 'Bonjour, voici le compte rendu de la consultation de ce matin avec les résultats.'],
      [1, 'Pouvez-vous me transmettre le bilan sanguin complet avant la fin de la semaine ?'],
      [0, 'From this point on the line is stuffed because it starts with From.'],
      [2, 'Citation profonde qui tient sur plusieurs lignes une fois repliée.'],
      [0, 'Cordialement'],
    ];
    const raw = runPython(MAKE, JSON.stringify(paragraphs));
    // The fixture holds soft line ends (a trailing space, "=20" in quoted-printable).
    expect(raw.toString('latin1')).toMatch(/format="flowed"[\s\S]*=20\r?\n/);
    const text = parseMessage(new Uint8Array(raw)).text!;
    const expected = paragraphs.map(([depth, t]) => (depth > 0 ? `${'>'.repeat(depth)} ${t}` : t));
    expect(text.split('\n').filter((l) => l !== '')).toEqual(expected);
  });
});
