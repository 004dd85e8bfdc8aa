import { defineConfig } from 'vitest/config';

// The browser tests: Vitest in node drives chromium through the harness in
// browser/; the interface is built once before them.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['browser/**/*.spec.ts'],
    globalSetup: ['browser/build.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    maxWorkers: 2,
  },
});
