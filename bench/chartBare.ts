// The control under the live chart's figures: a bare page in the same chromium
// holding only the chart library, in a box of the terminal chart's size and
// place, with the same candles drawn as the terminal draws them (every bar but
// the newest in one series, the newest alone in another; the coin's price
// lines with their axis labels; trade marks painted by one pane primitive that
// looks up the marks in view by binary search) and none of the interface. It
// answers the same kline events, a price line dragged as the stop line is, and
// the same probe the benchmark reads, so the benchmark drives it with exactly
// the sequences it drives the terminal with. What the bare page misses, the
// terminal cannot win back.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import type { Environment } from '../app/browser/harness';
import { candles } from '../app/browser/terminalWorld';

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface BareChart {
  page: Page;
  close(): Promise<void>;
}

export interface BareSetup {
  bars: number;
  trades: number;
  box: Box;
  linePrices: number[];
  stop: number;
}

const LIBRARY = join(import.meta.dirname, '..', 'app', 'node_modules', 'lightweight-charts', 'dist', 'lightweight-charts.standalone.production.js');

// The trade kinds the benchmark's trades take turns with, as the terminal
// marks them: shape, side of the candle, colour and label.
const MARK_KINDS = [
  { shape: 'arrowUp', above: false, colour: '#40b478', text: 'Entry', size: 1 },
  { shape: 'circle', above: false, colour: 'rgba(230,140,60,0.55)', text: '', size: 0.5 },
  { shape: 'arrowDown', above: true, colour: '#40b478', text: 'TP', size: 1 },
  { shape: 'arrowDown', above: true, colour: '#8b8f99', text: 'Manual', size: 1 },
];

export async function openBareChart(env: Environment, setup: BareSetup): Promise<BareChart> {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 820 }, colorScheme: 'dark' });
  const page = await context.newPage();
  const { x, y, width, height } = setup.box;
  await page.setContent(
    `<!doctype html><meta charset="utf-8"><body style="margin:0;background:#0b0c0f">` +
      `<div data-test="chart-host" style="position:absolute;left:${x}px;top:${y}px;width:${width}px;height:${height}px"></div>`,
  );
  await page.addScriptTag({ content: readFileSync(LIBRARY, 'utf8') });
  const list = candles(setup.bars).map((c) => ({ time: c.start_ts_ms / 1000, open: c.open, high: c.high, low: c.low, close: c.close }));
  await page.evaluate(
    ({ list, tradeCount, kinds, linePrices, stop }) => {
      const lib = (window as unknown as { LightweightCharts: any }).LightweightCharts;
      const host = document.querySelector('[data-test="chart-host"]') as HTMLElement;
      const chart = lib.createChart(host, {
        width: host.clientWidth,
        height: host.clientHeight,
        layout: { attributionLogo: true, background: { color: 'transparent' }, textColor: '#8b8f99', fontSize: 11 },
        grid: { vertLines: { color: '#1c1e24' }, horzLines: { color: '#1c1e24' } },
        rightPriceScale: { borderColor: '#24262c' },
        timeScale: { borderColor: '#24262c', timeVisible: true, secondsVisible: false, rightOffset: 8 },
        crosshair: { mode: lib.CrosshairMode.Normal },
      });
      const look = {
        upColor: '#40b478',
        downColor: '#dc4c4c',
        wickUpColor: '#40b478',
        wickDownColor: '#dc4c4c',
        borderVisible: false,
        lastValueVisible: false,
        priceLineVisible: false,
      };
      const rest = chart.addSeries(lib.CandlestickSeries, look);
      const newest = chart.addSeries(lib.CandlestickSeries, look);

      // The marks, sorted by time, each beside its bar's candle.
      const marks = Array.from({ length: tradeCount }, (_, i) => {
        const bar = list[list.length - 1 - Math.floor(((i + 0.5) / tradeCount) * (list.length - 2))]!;
        return { time: bar.time, high: bar.high, low: bar.low, ...kinds[i % kinds.length]! };
      }).sort((a, b) => a.time - b.time);
      const firstAtOrAfter = (time: number) => {
        let lo = 0;
        let hi = marks.length;
        while (lo < hi) {
          const mid = (lo + hi) >> 1;
          if (marks[mid]!.time < time) lo = mid + 1;
          else hi = mid;
        }
        return lo;
      };
      const paintMarks = (context: CanvasRenderingContext2D) => {
        const range = chart.timeScale().getVisibleRange();
        if (!range) return;
        const scale = Math.min(1, Math.max(0.6, chart.timeScale().options().barSpacing / 8));
        context.font = '10px sans-serif';
        context.textAlign = 'center';
        for (let i = firstAtOrAfter(range.from); i < marks.length && marks[i]!.time <= range.to; i++) {
          const m = marks[i]!;
          const x = chart.timeScale().timeToCoordinate(m.time);
          const anchor = rest.priceToCoordinate(m.above ? m.high : m.low);
          if (x === null || anchor === null) continue;
          const size = 8 * m.size * scale;
          const dir = m.above ? -1 : 1;
          const near = anchor + dir * 4;
          const far = near + dir * size;
          context.fillStyle = m.colour;
          context.beginPath();
          if (m.shape === 'circle') context.arc(x, (near + far) / 2, size / 2, 0, Math.PI * 2);
          else {
            const tip = m.shape === 'arrowDown' ? Math.max(near, far) : Math.min(near, far);
            const base = m.shape === 'arrowDown' ? Math.min(near, far) : Math.max(near, far);
            context.moveTo(x, tip);
            context.lineTo(x - size / 2, base);
            context.lineTo(x + size / 2, base);
            context.closePath();
          }
          context.fill();
          if (m.text) {
            context.textBaseline = dir < 0 ? 'bottom' : 'top';
            context.fillText(m.text, x, far + dir * 2);
          }
        }
      };
      const renderer = { draw: (target: any) => target.useMediaCoordinateSpace(({ context }: any) => paintMarks(context)) };
      if (marks.length > 0) rest.attachPrimitive({ paneViews: () => [{ zOrder: () => 'normal', renderer: () => renderer }] });

      rest.setData(list.slice(0, -1));
      newest.setData(list.slice(-1));
      chart.timeScale().setVisibleLogicalRange({ from: -0.5, to: list.length - 0.5 + 16 });

      // The coin's lines; the stop line follows a drag, rounded to the tick.
      let stopLine: any = null;
      for (const price of linePrices) {
        const line = rest.createPriceLine({ price, color: '#dc4c4c', lineWidth: 1, lineStyle: 2, axisLabelVisible: true, title: '' });
        if (price === stop) stopLine = line;
      }
      let dragging = false;
      host.addEventListener(
        'mousedown',
        (event) => {
          const at = rest.priceToCoordinate(stopLine?.options().price ?? NaN);
          const y = event.clientY - host.getBoundingClientRect().top;
          if (at === null || Math.abs(y - at) > 6) return;
          dragging = true;
          event.stopPropagation();
          event.preventDefault();
          chart.applyOptions({ handleScroll: false, handleScale: false });
        },
        true,
      );
      host.addEventListener('mousemove', (event) => {
        if (!dragging) return;
        const price = rest.coordinateToPrice(event.clientY - host.getBoundingClientRect().top);
        if (price !== null) stopLine.applyOptions({ price: Math.round(price * 10) / 10 });
      });
      window.addEventListener('mouseup', () => {
        if (!dragging) return;
        dragging = false;
        chart.applyOptions({ handleScroll: true, handleScale: true });
      });

      // The live kline, as the window hands it over: the newest bar changed
      // or a bar added.
      const w = window as unknown as Record<string, unknown>;
      let last = list[list.length - 1]!;
      w.__TALVOR__ = {
        emit(_event: string, payload: { candle: { start_ts_ms: number; open: number; high: number; low: number; close: number } }) {
          const c = payload.candle;
          const next = { time: c.start_ts_ms / 1000, open: c.open, high: c.high, low: c.low, close: c.close };
          if (next.time > last.time) {
            rest.update(last);
            newest.setData([next]);
          } else newest.update(next);
          last = next;
        },
      };
      w.__talvorChartProbe = {
        bars: () => list.length,
        linePrices: () => rest.priceLines().map((line: any) => line.options().price),
        priceToY: (price: number) => rest.priceToCoordinate(price),
        timeToX: (time: number) => chart.timeScale().timeToCoordinate(time),
        marks: () => marks.length,
      };
    },
    { list, tradeCount: setup.trades, kinds: MARK_KINDS, linePrices: setup.linePrices, stop: setup.stop },
  );
  // The library's pointer paths run once, unseen, as the terminal has them run.
  await page.evaluate(
    () =>
      new Promise<void>((done) =>
        requestAnimationFrame(() =>
          setTimeout(() => {
            const canvases = [...document.querySelectorAll('canvas')];
            const widest = Math.max(...canvases.map((c) => c.clientWidth));
            const target = canvases.filter((c) => c.clientWidth === widest).at(-1)!;
            const box = target.getBoundingClientRect();
            const at = (share: number) => ({ clientX: box.left + box.width / 2, clientY: box.top + box.height * share });
            target.dispatchEvent(new MouseEvent('mouseenter', at(0.5)));
            for (const share of [0.5, 0.25, 0.75]) target.dispatchEvent(new MouseEvent('mousemove', at(share)));
            target.dispatchEvent(new MouseEvent('mouseleave', at(0.75)));
            done();
          }, 0),
        ),
      ),
  );
  await page.waitForTimeout(1_000);
  return { page, close: () => context.close() };
}
