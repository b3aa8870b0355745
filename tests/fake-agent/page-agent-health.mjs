// The health report validation queue of the fake agent: the page's own queue rules
// (apps/host/ui/src/health/validation-queue.ts, compiled when first called), so that the agent's
// store behaves as the in-memory one: the same ids, ordering, named errors and deposit plans.
//
// Script members (under "page"): "crValidation": [intake input, ...] queued at start, in order
// (each as crValidationEnqueue's `input`). XDM packages, PDFs and HPRIM texts are served as any
// attachment (`body.attachments[i].dataBase64`, page-agent-compose.mjs), and summaries carry
// their `healthDocuments` as seeded; the `health` settings group is part of "settings".
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const QUEUE = resolve(here, '../../apps/host/ui/src/health/validation-queue.ts');

class Refusal extends Error {}

function loadQueueRules() {
  const require = createRequire(join(here, 'package.json'));
  const { buildSync } = require('esbuild');
  const out = buildSync({ entryPoints: [QUEUE], bundle: true, format: 'cjs', write: false, platform: 'node', logLevel: 'silent' });
  const module = { exports: {} };
  new Function('module', 'exports', out.outputFiles[0].text)(module, module.exports);
  return module.exports;
}

/** The queue's four methods over a state of their own, seeded from `seed.crValidation`. */
export function healthHandlers(seed) {
  let state = null;
  const queue = () => {
    if (state === null) {
      state = loadQueueRules().createValidationQueueState();
      for (const input of seed.crValidation ?? []) state.enqueue(input);
    }
    return state;
  };
  // The queue's named errors reach the page as their French texts.
  const refusing = (run) => (params) => {
    try {
      return run(params);
    } catch (e) {
      throw new Refusal(e?.message ?? String(e));
    }
  };
  return {
    Refusal,
    handlers: {
      crValidationList: refusing(() => queue().list()),
      crValidationEnqueue: refusing(({ input }) => queue().enqueue(input)),
      crValidationResolve: refusing(({ id, patientId }) => queue().resolve(id, patientId)),
      crValidationReject: refusing(({ id, reason }) => void queue().reject(id, reason)),
    },
  };
}
