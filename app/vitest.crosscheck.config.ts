import { defineConfig } from 'vitest/config';

// The strategy conversions checked against the backend's own readers. ctest
// runs it with TALVOR_RECORD_CHECK naming the checker program; `npm test`
// leaves it out, as it needs the C++ build.
export default defineConfig({
  test: { environment: 'node', include: ['src/**/*.crosscheck.ts'] },
});
