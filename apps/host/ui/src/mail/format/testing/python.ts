// Runs Python 3 as an outside oracle in tests: the script reads stdin and writes stdout.

import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';

// Debian's interpreter first: another one earlier on the path may parse mail differently.
const PYTHON = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';

/** Runs a Python script with the given input; throws with its error output when it fails. */
export function runPython(script: string, input: string | Uint8Array = ''): Buffer {
  const r = spawnSync(PYTHON, ['-c', script], { input, maxBuffer: 512 * 1024 * 1024 });
  if (r.status !== 0) throw new Error(`python3 failed: ${r.stderr.toString()}`);
  return r.stdout;
}

/** Runs a Python script that prints one JSON value. */
export function pythonJson<T>(script: string, input: string | Uint8Array = ''): T {
  return JSON.parse(runPython(script, input).toString('utf8')) as T;
}
