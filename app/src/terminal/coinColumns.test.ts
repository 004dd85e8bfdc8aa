import { beforeAll, describe, expect, it } from 'vitest';
import { setLocale } from '../i18n';
import { actionsWidth, coinColumns, squeezed } from './coinColumns';
import { runningRow } from './coinRows';

beforeAll(() => setLocale('en', false));

// Ten pixels a character: "Pause" 50, "Stop" 40, "Resume" 60, "Adopt" 50,
// "⋯" and "⚙" 10; each button adds 22, each gap 6, the cell 16.
const tens = (text: string) => text.length * 10;
const row = (adopt: boolean, paused: boolean) => ({ adopt, paused });

describe('the actions column', () => {
  it.each([
    ['running coins only', [row(false, false)], false, false, 50 + 40 + 10 + 10 + 4 * 22 + 3 * 6 + 16],
    ['a paused coin needs its Resume', [row(false, false), row(false, true)], false, false, 60 + 40 + 10 + 10 + 4 * 22 + 3 * 6 + 16],
    ['an adopt offer adds its button', [row(true, false)], false, false, 50 + 50 + 40 + 10 + 10 + 5 * 22 + 4 * 6 + 16],
    // The adopting coin runs and the paused one offers no adoption: no row has both.
    ['adopt and pause on different rows', [row(true, false), row(false, true)], false, false, 50 + 50 + 40 + 10 + 10 + 5 * 22 + 4 * 6 + 16],
    ['archived rows shown: Start again and Remove?', [], false, true, 110 + 70 + 10 + 10 + 4 * 22 + 3 * 6 + 16],
  ])('%s', (_, running, notResumed, archived, width) => {
    expect(actionsWidth({ running, notResumed, archived }, tens)).toBe(width);
  });
});

describe('the data columns', () => {
  const coin = (over: Record<string, unknown>) =>
    runningRow({ symbol: 'BTCUSDT', connection: 0, state: 'running', in_position: true, side: 'long', qty: 0.01, avg_entry: 100, tp_price: 101, grid_filled: 1, grid_total: 5, config: { margin: 100, leverage: 2 }, ...over }, 'USDT', false);

  it('fit the widest text of the whole list, not only of the rows in view', () => {
    const short = coinColumns([coin({})], [], [], tens);
    const long = coinColumns([coin({}), coin({ symbol: 'ETHUSDT', qty: 0.00177417926129 })], [], [], tens);
    // "0.00177417926129" and its "Long" badge: 160 + 40 + 18, and the cell's 16.
    expect(long.position).toBe(160 + 40 + 18 + 16);
    expect(long.position).toBeGreaterThan(short.position);
    expect(long.coin).toBe(short.coin);
  });

  it('give a long exit text a second line rather than its whole width', () => {
    expect(coinColumns([coin({ tp_price: 123456789.123456, tp_manual: true })], [], [], tens).exit).toBe(136);
  });
});

describe('columns on a narrow view', () => {
  const wide = { coin: 200, result: 80, position: 200, grid: 120, exit: 100 };
  it.each([
    ['room enough: as they are', 800, wide],
    ['60 px short: the coin and grid give it, the wider more', 640, { coin: 156, result: 80, position: 200, grid: 103, exit: 100 }],
    ['no room: the coin and grid down to their least, the figures whole', 100, { coin: 72, result: 80, position: 200, grid: 72, exit: 100 }],
  ])('%s', (_, room, out) => {
    expect(squeezed(wide, room, 72)).toEqual(out);
  });
  it('keeps the coin column no narrower than its floor, the grid giving the rest', () => {
    expect(squeezed(wide, 100, 72, { coin: 150 })).toEqual({ coin: 150, result: 80, position: 200, grid: 72, exit: 100 });
  });
});
