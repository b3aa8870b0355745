// Bundles the benchmark runner for Node and runs it: `node bench/sanitiser/run.mjs [--quick]`.
import { runRunner } from '../run-runner.mjs';

await runRunner(new URL('./runner.ts', import.meta.url), 'sanitiser');
