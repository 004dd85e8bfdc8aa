// The terminal's frame budget in chromium's performance trace: the built
// interface on the browser harness, a paired server with 50 watched symbols,
// and the page itself emitting 50 tickers and one kline every second (what the
// stand-in's live stream delivers). Prints the main thread's share of one core
// over the window and the tasks longer than 50 ms. Run with bench/terminal_frames.
import buildInterface from '../app/browser/build';
import { openApp, reply, startEnvironment } from '../app/browser/harness';
import { terminalWorld } from '../app/browser/terminalWorld';
import { measure } from './traceTasks';

const SECONDS = Number(process.env.SECONDS_OF_LOAD ?? 30);
const SYMBOLS = Array.from({ length: 50 }, (_, i) => (i === 0 ? 'BTCUSDT' : `C${String(i).padStart(2, '0')}USDT`));

async function main(): Promise<void> {
  await buildInterface();
  const env = await startEnvironment();
  const app = await openApp(env, { scenario: terminalWorld({ daemon_watchlist: reply({ symbols: SYMBOLS }) }) });
  await app.waitForScreen('terminal');
  await app.page.locator('[data-test="last-close"]').waitFor();
  await app.emit('live://status', { connected: true });
  await app.page.waitForTimeout(2_000); // the start's own work is over

  const quiet = await measure(app.page, env.browser, 'quiet', SECONDS, async () => {});
  const loaded = await measure(app.page, env.browser, 'load', SECONDS, async () => {
    // The load runs inside the page, on its own timer, as the relay's events would arrive.
    await app.page.evaluate(
      ({ symbols, seconds }) => {
        const talvor = (window as unknown as { __TALVOR__: { emit(e: string, p: unknown): void } }).__TALVOR__;
        let tick = 0;
        const start = Date.UTC(2026, 11, 14, 9, 25);
        const timer = setInterval(() => {
          tick++;
          symbols.forEach((symbol, i) =>
            talvor.emit('live://ticker', { symbol, last_price: 100 + i + Math.sin(tick + i), price_24h_pcnt: Math.cos(tick + i) / 50 }),
          );
          const close = 64_500 + Math.sin(tick) * 80;
          talvor.emit('live://kline', {
            symbol: 'BTCUSDT',
            interval: '5',
            candle: { start_ts_ms: start, open: 64_500, high: 64_700, low: 64_300, close, volume: 1, turnover: 1 },
            confirm: false,
          });
          if (tick >= seconds) clearInterval(timer);
        }, 1_000);
      },
      { symbols: SYMBOLS, seconds: SECONDS },
    );
  });
  const rows = await app.page.locator('.assets__row').count();
  console.log(`${SECONDS} s windows, ${rows} watched rows; load: 50 tickers and 1 kline a second`);
  for (const m of [quiet, loaded]) {
    console.log(
      `${m.name}: ${m.tasks} main-thread tasks, busy ${m.busyMs.toFixed(1)} ms = ${m.share.toFixed(2)} % of one core; ` +
        `longest task ${m.longestMs.toFixed(1)} ms, over 50 ms: ${m.long}; trace ${m.path}`,
    );
  }
  if (app.pageErrors.length) console.log(`page errors: ${app.pageErrors.join('; ')}`);
  await app.close();
  await env.close();
}

await main();
