import { defineConfig } from 'vitest/config';

// Unit tests of the front end and of the test tooling. Modules that need a document opt in with
// a "// @vitest-environment happy-dom" comment; everything else runs in plain Node.
export default defineConfig({
  test: {
    include: ['apps/host/ui/src/**/*.test.ts', 'apps/host/ui/test/**/*.test.ts', 'tests/unit/**/*.test.ts'],
    environment: 'node',
    pool: 'threads',
    testTimeout: 20000,
  },
});
