// Drives veilbox_oracle_tool: one request line in, one answer line out.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

export const hex = (u) => (u.length === 0 ? '-' : Buffer.from(u).toString('hex'));
export const unhex = (s) => (s === '-' ? new Uint8Array(0) : new Uint8Array(Buffer.from(s, 'hex')));

export function openTool(path) {
  const child = spawn(path, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()(line));
  return {
    // Resolves with the answer's words; an "ERR ..." answer comes back as { error }.
    call(cmd, ...args) {
      return new Promise((resolve) => {
        waiting.push((line) =>
          resolve(line.startsWith('ERR ') ? { error: line.slice(4) } : line.split(' ').map(unhex)),
        );
        child.stdin.write([cmd, ...args.map(hex)].join(' ') + '\n');
      });
    },
    close() {
      child.stdin.end();
    },
  };
}

// Deterministic test bytes: SHA-256 counter blocks under a tag, so every run uses the same seeds.
import { sha256 } from '@noble/hashes/sha2.js';
export function bytesOf(tag, n, len) {
  const out = new Uint8Array(len);
  for (let off = 0, block = 0; off < len; block++) {
    const d = sha256(new TextEncoder().encode(`${tag}/${n}/${block}`));
    out.set(d.subarray(0, Math.min(32, len - off)), off);
    off += 32;
  }
  return out;
}

export function equalBytes(a, b) {
  return a.length === b.length && a.every((v, i) => v === b[i]);
}
