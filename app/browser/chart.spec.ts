// The live chart's journeys: the coin's lines and marks, the stop dragged
// into its dialog, the take moved through its pop-over, drawings kept per
// chart, the line toggles, the theme and the countdown.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openApp, reply, startEnvironment, type App, type Environment, type OpenOptions, type Scenario } from './harness';
import { chartWorld, CANDLES, LAST_CLOSE, POSITION } from './chartWorld';
import { BAR_MS, candles } from './terminalWorld';

let env: Environment;
beforeAll(async () => {
  env = await startEnvironment();
});
afterAll(async () => env?.close());

interface Probe {
  linePrices(): number[];
  badgeTexts(): string[];
  priceToY(price: number): number | null;
  marks(): number;
  markTexts(): string[];
  drawings(): number;
  countdown(): string;
  upColour(): string;
  bars(): number;
  bandEnd(): number | null;
}

async function openChart(extra: Scenario = {}, options: OpenOptions = {}): Promise<App> {
  const app = await openApp(env, { scenario: chartWorld(extra), chartProbe: true, ...options });
  await app.waitForScreen('terminal');
  await app.page.locator('[data-test="last-close"]').waitFor();
  await expect.poll(() => probe(app, (p) => p.linePrices().length)).toBeGreaterThan(5);
  return app;
}

function probe<T>(app: App, read: (p: Probe) => T): Promise<T> {
  return app.page.evaluate(`(${read.toString()})(window.__talvorChartProbe)`) as Promise<T>;
}

// The page point of a price on the chart.
async function pointOf(app: App, price: number, x = 300): Promise<{ x: number; y: number }> {
  const box = (await app.page.locator('[data-test="chart-host"]').boundingBox())!;
  const y = await app.page.evaluate((p) => (window as unknown as { __talvorChartProbe: Probe }).__talvorChartProbe.priceToY(p), price);
  return { x: box.x + x, y: box.y + y! };
}

describe('the chart', () => {
  it('draws the coin lines, marks and boxes', async () => {
    const app = await openChart();
    const prices = await probe(app, (p) => p.linePrices());
    for (const price of [POSITION.avg_entry, POSITION.tp_price, POSITION.stop_price, POSITION.breakeven_price]) expect(prices).toContain(price);
    expect(await probe(app, (p) => p.marks())).toBeGreaterThan(0);
    await app.screenshot('chart-position');
    await app.close();
  });

  // Once loaded, the chart passes an unseen pointer over itself: the head must
  // still read the last candle, and the user's first hover must show the
  // crosshair (its time on the time axis) and read the hovered bar.
  it('shows the crosshair and the hovered bar on the first hover', async () => {
    const app = await openChart();
    const lastClose = app.page.locator('[data-test="last-close"]');
    const last = CANDLES[CANDLES.length - 1]!;
    const hovered = CANDLES.slice(0, -1).findLast((c) => c.close.toFixed(1) !== last.close.toFixed(1))!;
    await app.page.waitForTimeout(300);
    expect(await lastClose.textContent()).toBe(`C ${last.close.toFixed(1)}`);
    const box = (await app.page.locator('[data-test="chart-host"]').boundingBox())!;
    const x = await app.page.evaluate((t) => (window as unknown as { __talvorChartProbe: { timeToX(t: number): number | null } }).__talvorChartProbe.timeToX(t), hovered.start_ts_ms / 1000);
    const timeAxis = { x: box.x + x! - 50, y: box.y + box.height - 26, width: 100, height: 24 };
    const axisBefore = await app.page.screenshot({ clip: timeAxis });
    await app.page.mouse.move(box.x + x!, box.y + 120);
    await expect.poll(() => lastClose.textContent()).toBe(`C ${hovered.close.toFixed(1)}`);
    await expect.poll(async () => (await app.page.screenshot({ clip: timeAxis })).equals(axisBefore)).toBe(false);
    expect(app.pageErrors).toEqual([]);
    await app.close();
  });
});

const onTick = (price: number) => Math.abs(Math.round(price * 10) / 10 - price) < 1e-9;

async function drag(app: App, from: { x: number; y: number }, to: { x: number; y: number }): Promise<void> {
  await app.page.mouse.move(from.x, from.y);
  await app.page.mouse.down();
  await app.page.mouse.move(to.x, to.y, { steps: 8 });
  await app.page.mouse.up();
}

describe('the stop line', () => {
  it('dragged, opens the stop dialog at the dropped price, which the move sends', async () => {
    const app = await openChart({ daemon_coin_move_stop: reply({ coins: [POSITION], not_resumed: [] }) });
    const target = LAST_CLOSE * 0.985;
    await drag(app, await pointOf(app, POSITION.stop_price), await pointOf(app, target));
    const dialog = app.page.locator('[data-test="move-stop"]');
    await dialog.waitFor();
    const shown = Number(await dialog.locator('[data-test="stop-price"]').inputValue());
    expect(onTick(shown)).toBe(true);
    expect(Math.abs(shown - target) / target).toBeLessThan(0.0005);
    await dialog.locator('[data-test="stop-move"]').click();
    await expect.poll(() => app.callsOf('daemon_coin_move_stop').length).toBe(1);
    expect(app.callsOf('daemon_coin_move_stop')[0]!.args).toEqual({ symbol: 'BTCUSDT', price: shown, connection: 0 });
    await dialog.waitFor({ state: 'detached' });
    await app.close();
  });

  it('pressed and released without moving, opens the dialog at the current stop; a long stop above the price is refused', async () => {
    const app = await openChart();
    const at = await pointOf(app, POSITION.stop_price);
    await app.page.mouse.move(at.x, at.y);
    await app.page.mouse.down();
    await app.page.mouse.up();
    const dialog = app.page.locator('[data-test="move-stop"]');
    expect(Number(await dialog.locator('[data-test="stop-price"]').inputValue())).toBe(POSITION.stop_price);
    await dialog.locator('[data-test="stop-price"]').fill(String(Math.round(LAST_CLOSE + 50)));
    await expect(dialog.locator('[data-test="stop-problem"]').textContent()).resolves.toBe('Стоп лонга должен стоять ниже цены.');
    expect(await dialog.locator('[data-test="stop-move"]').isDisabled()).toBe(true);
    await app.page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(app.callsOf('daemon_coin_move_stop')).toHaveLength(0);
    await app.close();
  });
});

describe('the take line', () => {
  const moved = { coins: [{ ...POSITION, tp_price: 70_000, tp_manual: true }], not_resumed: [] };

  it('clicked, opens the pop-over; a far move asks twice; a wrong-side one is refused with its text', async () => {
    const app = await openChart({ daemon_coin_move_take: reply(moved) });
    const at = await pointOf(app, POSITION.tp_price);
    await app.page.mouse.click(at.x, at.y);
    const pop = app.page.locator('[data-test="take-popover"]');
    await pop.waitFor();
    const field = pop.locator('[data-test="take-price"]');
    expect(Number(await field.inputValue())).toBe(POSITION.tp_price);
    await field.fill(String(Math.round(LAST_CLOSE - 100)));
    await expect(pop.getByRole('alert').textContent()).resolves.toBe(
      'Тейк не выше нынешней цены исполнился бы сразу — закройте позицию кнопкой «Стоп».',
    );
    expect(await pop.locator('[data-test="take-move"]').isDisabled()).toBe(true);
    const far = Math.round(LAST_CLOSE * 1.6);
    await field.fill(String(far));
    await pop.locator('[data-test="take-move"]').click();
    await expect(pop.locator('[data-test="take-move"]').textContent()).resolves.toMatch(/^\s*Точно \+60% \? Нажмите ещё раз|^\s*Точно \+60%\? Нажмите ещё раз/);
    expect(app.callsOf('daemon_coin_move_take')).toHaveLength(0);
    await pop.locator('[data-test="take-move"]').click();
    await expect.poll(() => app.callsOf('daemon_coin_move_take').length).toBe(1);
    expect(app.callsOf('daemon_coin_move_take')[0]!.args).toEqual({ symbol: 'BTCUSDT', price: far, connection: 0 });
    await pop.waitFor({ state: 'detached' });
    await expect.poll(() => probe(app, (p) => p.linePrices())).toContain(70_000);
    await app.close();
  });

  it('dragged, opens the pop-over at the dropped price and shows the intent line', async () => {
    const app = await openChart({ daemon_coin_move_take: reply(moved) });
    const from = await pointOf(app, POSITION.tp_price, 500);
    const target = LAST_CLOSE * 1.004;
    await drag(app, from, await pointOf(app, target, 500));
    const pop = app.page.locator('[data-test="take-popover"]');
    await pop.waitFor();
    const dropped = Number(await pop.locator('[data-test="take-price"]').inputValue());
    expect(onTick(dropped)).toBe(true);
    expect(Math.abs(dropped - target) / target).toBeLessThan(0.0005);
    expect(await probe(app, (p) => p.linePrices())).toContain(dropped);
    await app.page.keyboard.press('Enter');
    await expect.poll(() => app.callsOf('daemon_coin_move_take').length).toBe(1);
    expect(app.callsOf('daemon_coin_move_take')[0]!.args).toMatchObject({ price: dropped });
    await app.close();
  });
});

describe('drawings and toggles', () => {
  it('are made, moved, kept across a reload, deleted and cleared; Esc returns to the cursor', async () => {
    const app = await openChart();
    const host = (await app.page.locator('[data-test="chart-host"]').boundingBox())!;
    const level = LAST_CLOSE - 300;
    await app.page.locator('[data-test="tool-hline"]').click();
    const at = await pointOf(app, level, 200);
    await app.page.mouse.click(at.x, at.y);
    await expect.poll(() => probe(app, (p) => p.drawings())).toBe(1);
    expect(await app.page.locator('[data-test="tool-cursor"]').getAttribute('aria-pressed')).toBe('true');

    await app.page.locator('[data-test="tool-trend"]').click();
    // Both ends placed briskly, well within a double click's time.
    await app.page.mouse.click(host.x + 300, host.y + 120);
    await app.page.mouse.move(host.x + 400, host.y + 160, { steps: 3 });
    await app.page.mouse.click(host.x + 420, host.y + 160);
    await expect.poll(() => probe(app, (p) => p.drawings())).toBe(2);

    // The level dragged 40 px down moves with the cursor.
    const grabbed = await pointOf(app, level, 200);
    await drag(app, grabbed, { x: grabbed.x, y: grabbed.y + 40 });
    await app.page.reload();
    await app.waitForScreen('terminal');
    await expect.poll(() => probe(app, (p) => p.drawings())).toBe(2);
    const stored = JSON.parse((await app.page.evaluate(() => localStorage.getItem('talvor.chart.drawings')))!);
    const kept = stored['BTCUSDT|5'].find((d: { kind: string }) => d.kind === 'hline');
    expect(kept.price).toBeLessThan(level - 10);

    // Selected by a press, removed with Delete.
    const now = await pointOf(app, kept.price, 200);
    await app.page.mouse.click(now.x, now.y);
    await app.page.keyboard.press('Delete');
    await expect.poll(() => probe(app, (p) => p.drawings())).toBe(1);

    await app.page.locator('[data-test="tool-ruler"]').click();
    await app.page.keyboard.press('Escape');
    expect(await app.page.locator('[data-test="tool-cursor"]').getAttribute('aria-pressed')).toBe('true');
    await app.page.locator('[data-test="drawings-clear"]').click();
    await expect.poll(() => probe(app, (p) => p.drawings())).toBe(0);
    await app.close();
  });

  it('keeps the line toggles; a damaged stored value gives the defaults', async () => {
    const app = await openChart({}, { storage: { 'talvor.chart.lines': '{"grid": "nope"' } });
    const before = (await probe(app, (p) => p.linePrices())).length;
    await app.page.locator('[data-test="lines-menu"]').click();
    await app.page.locator('[data-test="toggle-grid"]').uncheck();
    await expect.poll(async () => (await probe(app, (p) => p.linePrices())).length).toBe(before - POSITION.grid_prices.length);
    expect(JSON.parse((await app.page.evaluate(() => localStorage.getItem('talvor.chart.lines')))!).grid).toBe(false);
    await app.close();
  });
});

describe('live candles', () => {
  // A live candle moves the band's end alone, not the whole line: the end must
  // still be the average of the newest closes, on the bar and on a new one.
  it('move the last bar and the Korrivane band with it, and open a new bar', async () => {
    const korrivane = { ...POSITION, config: { ...POSITION.config, strategy: 'korrivane', korrivane: { sma_period: 5, band_pct: 1, line_type: 'sma' } } };
    const app = await openChart({ daemon_coins: reply({ coins: [korrivane], not_resumed: [], last_entry_ms: null }) });
    // The terminal may load the chart again on start; the candles are sent
    // once no load is under way.
    for (let seen = -1; seen !== app.callsOf('daemon_klines').length; ) {
      seen = app.callsOf('daemon_klines').length;
      await app.page.waitForTimeout(700);
    }
    const average = (closes: number[]) => closes.slice(-5).reduce((a, b) => a + b, 0) / 5;
    const closes = CANDLES.map((c) => c.close);
    await expect.poll(() => probe(app, (p) => p.bandEnd())).toBeCloseTo(average(closes), 6);
    const last = CANDLES[CANDLES.length - 1]!;
    const live = (start: number, close: number) => ({
      symbol: 'BTCUSDT',
      interval: '5',
      candle: { ...last, start_ts_ms: start, open: close, high: close + 5, low: close - 5, close },
      confirm: false,
    });
    closes[closes.length - 1] = last.close + 90;
    await app.emit('live://kline', live(last.start_ts_ms, last.close + 90));
    await expect.poll(() => probe(app, (p) => p.bandEnd())).toBeCloseTo(average(closes), 6);
    expect(await probe(app, (p) => p.bars())).toBe(CANDLES.length);
    closes.push(last.close - 120);
    await app.emit('live://kline', live(last.start_ts_ms + BAR_MS, last.close - 120));
    await expect.poll(() => probe(app, (p) => p.bars())).toBe(CANDLES.length + 1);
    expect(await probe(app, (p) => p.bandEnd())).toBeCloseTo(average(closes), 6);
    const lastClose = app.page.locator('[data-test="last-close"]');
    await expect.poll(() => lastClose.textContent()).toBe(`C ${(last.close - 120).toFixed(1)}`);
    // The bar before, finished and hovered, reads as it closed.
    const box = (await app.page.locator('[data-test="chart-host"]').boundingBox())!;
    const x = await app.page.evaluate((t) => (window as unknown as { __talvorChartProbe: { timeToX(t: number): number | null } }).__talvorChartProbe.timeToX(t), last.start_ts_ms / 1000);
    await app.page.mouse.move(box.x + x!, box.y + 120);
    await expect.poll(() => lastClose.textContent()).toBe(`C ${(last.close + 90).toFixed(1)}`);
    expect(app.pageErrors).toEqual([]);
    await app.close();
  });
});

describe('theme, language and countdown', () => {
  it('re-colours the chart when the theme changes', async () => {
    const app = await openChart();
    const dark = await probe(app, (p) => p.upColour());
    await app.page.emulateMedia({ colorScheme: 'light' });
    await expect.poll(() => probe(app, (p) => p.upColour())).not.toBe(dark);
    await app.close();
  });

  it('names its lines and marks in the language the user switches to, at once', async () => {
    const app = await openChart();
    expect(await probe(app, (p) => p.badgeTexts())).toContain('стоп');
    expect(await probe(app, (p) => p.markTexts())).toContain('вход');
    await app.page.locator('.terminal__gear').click();
    await app.page.locator('[data-test="settings-tab-app"]').click();
    await app.page.locator('[data-test="locale-en"]').click();
    await expect.poll(() => probe(app, (p) => p.badgeTexts())).toContain('stop');
    expect(await probe(app, (p) => p.badgeTexts())).not.toContain('стоп');
    // At once: not with the next refresh of the trades, which brings the same ones.
    await expect.poll(() => probe(app, (p) => p.markTexts()), { timeout: 2_000 }).toContain('entry');
    expect(await probe(app, (p) => p.markTexts())).not.toContain('вход');
    await app.close();
  });

  it('counts down to the close of the bar on the page clock', async () => {
    const last = Date.UTC(2026, 11, 14, 9, 28);
    const app = await openChart(
      { daemon_klines: (args) => reply({ symbol: args.symbol, interval: args.interval, klines: candles(CANDLES.length, last) }) },
      { clock: 'paused' },
    );
    await expect.poll(() => probe(app, (p) => p.countdown())).toBe('2:59');
    await app.page.clock.runFor(1_000);
    await expect.poll(() => probe(app, (p) => p.countdown())).toBe('2:58');
    await app.close();
  });
});

describe('screens', () => {
  it.each([
    ['ru', 'dark'],
    ['ru', 'light'],
    ['en', 'dark'],
    ['en', 'light'],
  ] as const)('the chart with a position in %s, %s theme, at desktop, 720 x 560 and phone width', async (locale, theme) => {
    const app = await openChart({}, { locale, theme });
    await app.screenshot(`chart-${locale}-${theme}-1280`);
    await app.page.setViewportSize({ width: 720, height: 560 });
    await app.screenshot(`chart-${locale}-${theme}-720`);
    await app.page.setViewportSize({ width: 390, height: 844 });
    await app.screenshot(`chart-${locale}-${theme}-phone`);
    expect(app.pageErrors).toEqual([]);
    await app.close();
  });
});
