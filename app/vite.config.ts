import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';

// The interface is embedded in the binary as exactly three files: the page,
// one script module and one stylesheet.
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
  server: { port: 1421, strictPort: true },
  test: { environment: 'jsdom', include: ['src/**/*.test.ts'] },
});
