// Builds the interface once for a run of the browser tests, as the window
// embeds it, into test-results/dist, together with the fixture pages of the
// shared components.
import { build } from 'vite';
import { join } from 'node:path';
import { ACCOUNT_SITE } from './server';

export default async function setup(): Promise<void> {
  const root = join(import.meta.dirname, '..');
  const outDir = join(root, 'test-results', 'dist');
  process.env.VITE_ACCOUNT_SITE_ORIGIN = ACCOUNT_SITE;
  await build({
    root,
    logLevel: 'warn',
    build: {
      outDir,
      emptyOutDir: true,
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
