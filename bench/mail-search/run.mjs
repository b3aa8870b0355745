// Bundles the benchmark runner for Node and runs it: `node bench/mail-search/run.mjs [--quick]`.
import { runRunner } from '../run-runner.mjs';

await runRunner(new URL('./runner.ts', import.meta.url), 'mail-search');
