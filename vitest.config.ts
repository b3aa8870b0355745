import { defineConfig } from 'vitest/config';

// Unit tests of the front end and of the test tooling. Modules that need a document opt in with
// a "// @vitest-environment happy-dom" comment; everything else runs in plain Node.
export default defineConfig({
  test: {
    include: ['apps/host/ui/src/**/*.test.ts', 'apps/host/ui/test/**/*.test.ts', 'tests/unit/**/*.test.ts'],
    environment: 'node',
    pool: 'threads',
    // Limits for a loaded machine (the CI runs every suite at once): a few tests call Python or
    // build large inputs, and a limit is no check of speed (benchmarks are under bench/).
    testTimeout: 60000,
    hookTimeout: 60000,
  },
});
