// Benchmark page: a search over generated summaries in WebKitGTK, the page's matcher (free text,
// two operators and an any-of group, read from a typed query) beside a plain substring scan of
// the same fields for the same text.
import { compileCriteria } from '../../apps/host/ui/src/mail/search/matcher';
import { parseQuery } from '../../apps/host/ui/src/mail/search/query';

const NOW = Date.parse('2026-12-19T10:00:00+01:00');
const SENDERS = ['Dr Claire Marchand <claire@cabinet.fr>', 'Pr. Jean-Luc Dupont <jl@chu.fr>', 'resultats@labo.fr', 'LinkedIn <messages-noreply@linkedin.com>', 'Newsletter <newsletter@infos.fr>'];
const SUBJECTS = ['Compte rendu opératoire', 'Bilan sanguin', 'Re: Sujet de garde', 'Résultats disponibles', 'Invitation au séminaire'];

interface Summary { id: string; subject: string; from: string; to: string[]; cc: string[]; date: string; seen: boolean; flagged: boolean; size: number }

function summaries(n: number): Summary[] {
  const out: Summary[] = [];
  for (let i = 0; i < n; i++) {
    out.push({
      id: `s${i}`, subject: `${SUBJECTS[i % SUBJECTS.length]} n°${i % 997}`, from: SENDERS[Math.floor(i / 5) % SENDERS.length]!, to: ['Dr Martin <dr.martin@cabinet.invalid>'],
      cc: i % 7 === 0 ? ['secretariat@cabinet.invalid'] : [], date: new Date(NOW - i * 420_000).toISOString(), seen: i % 5 !== 0, flagged: i % 41 === 0, size: 1000 + (i * 7919) % 3_000_000,
    });
  }
  return out;
}

const QUERY = 'compte from:chu is:unread {subject:bilan subject:rendu}';
const median = (v: number[]): number => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)]!;

function run(n: number, rounds: number): { ours: number; textOnly: number; scan: number; found: number; scanned: number } {
  const list = summaries(n);
  const ctx = { ownAddresses: ['dr.martin@cabinet.invalid'], tags: [], folders: [] };
  const ours: number[] = [];
  const scans: number[] = [];
  const texts: number[] = [];
  let found = 0;
  let scanned = 0;
  for (let r = 0; r < rounds; r++) {
    let t = performance.now();
    const test = compileCriteria(parseQuery(QUERY, ctx), new Date(NOW));
    found = list.filter(test).length;
    ours.push(performance.now() - t);
    t = performance.now();
    const needle = 'compte';
    scanned = list.filter((m) => `${m.subject} ${m.from} ${m.to.join(' ')} ${m.cc.join(', ')}`.toLowerCase().includes(needle)).length;
    scans.push(performance.now() - t);
    t = performance.now();
    const plain = compileCriteria({ text: 'compte' }, new Date(NOW));
    if (list.filter(plain).length !== scanned) throw new Error('the matcher and the scan disagree');
    texts.push(performance.now() - t);
  }
  return { ours: median(ours), textOnly: median(texts), scan: median(scans), found, scanned };
}

(window as unknown as { __bench: unknown }).__bench = { run };
