import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';
import { contentSecurityPolicy } from './content-policy';

const DEV_SERVER = 'localhost:1421';
const accountSite = process.env.VITE_ACCOUNT_SITE_ORIGIN || 'https://ostel.com';

// The interface is embedded in the binary as exactly three files: the page,
// one script module and one stylesheet. The development server serves the
// window's policy with its own origins added, so what works there works in
// the window too.
export default defineConfig({
  plugins: [vue()],
  base: '/',
  build: {
    target: 'es2022',
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 1024 * 1024,
    rollupOptions: {
      output: { inlineDynamicImports: true, assetFileNames: 'assets/index-[hash][extname]' },
    },
  },
  server: {
    port: 1421,
    strictPort: true,
    headers: {
      'Content-Security-Policy': contentSecurityPolicy({
        app: `http://${DEV_SERVER}`,
        accountSite,
        devServer: DEV_SERVER,
      }),
    },
  },
  test: { environment: 'jsdom', include: ['src/**/*.test.ts'], setupFiles: ['vitest.setup.ts'] },
});
