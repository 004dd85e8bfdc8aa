// Builds the interface once for a run of the browser tests, as the window
// embeds it, into test-results/dist, together with the fixture pages of the
// shared components.
//
// Packages that ship a development and a production build are resolved by the
// runner's NODE_ENV, which is not "production" under Vitest or vite-node: the
// tests keep the development builds, whose checks (the chart library's check of
// every candle, for one) stop a test on malformed data, while a benchmark asks
// for the production builds the window embeds, so it times what ships.
import { build } from 'vite';
import { join } from 'node:path';
import { ACCOUNT_SITE } from './server';

export type Builds = 'development' | 'production';

export async function buildBundle(builds: Builds): Promise<void> {
  const root = join(import.meta.dirname, '..');
  const outDir = join(root, 'test-results', 'dist');
  process.env.VITE_ACCOUNT_SITE_ORIGIN = ACCOUNT_SITE;
  await build({
    root,
    logLevel: 'warn',
    resolve: { conditions: ['module', 'browser', builds] },
    build: {
      outDir,
      emptyOutDir: true,
      // SOURCEMAP=1 names the minified functions of a benchmark's profile.
      sourcemap: !!process.env.SOURCEMAP,
      rollupOptions: {
        input: {
          index: join(root, 'index.html'),
          dialogs: join(root, 'browser/fixtures/dialogs.html'),
          entry: join(root, 'browser/fixtures/entry.html'),
          lab: join(root, 'browser/fixtures/lab.html'),
          report: join(root, 'browser/fixtures/report.html'),
        },
        output: { inlineDynamicImports: false },
      },
    },
  });
  process.env.TALVOR_BROWSER_DIST = outDir;
}

export default function setup(): Promise<void> {
  return buildBundle('development');
}
