// The widths of the Active tab's columns, worked out once per list from the
// texts of all its rows, as a table would lay them out if it drew every row:
// the table draws only the rows in view, and its columns must neither change
// as rows scroll by nor hold room no row needs. The state column takes what
// is left.
import { t } from '../i18n';
import { baseSymbol } from '../lib/symbols';
import type { TextFont } from '../lib/textWidth';
import type { ArchivedRow, NotResumedRow, RunningRow } from './coinRows';

export type Measure = (text: string, font: TextFont) => number;

// What a `.act` button adds to its label (padding and border), the gap
// between buttons, and the cell's own padding.
const BUTTON_EXTRA = 22;
const GAP = 6;
const CELL_PADDING = 16;

// Which rows of buttons the list shows: a running coin's pause or resume,
// either with the offer to adopt a found position, and the other kinds' rows.
export interface ActionSets {
  running: readonly { adopt: boolean; paused: boolean }[];
  notResumed: boolean;
  archived: boolean; // archived rows are shown
}

function labelSets(sets: ActionSets): string[][] {
  const out = [[t('tabs.action.pause'), t('tabs.action.stop'), '⋯', '⚙']];
  const kinds = new Set(sets.running.map((r) => `${r.adopt}|${r.paused}`));
  for (const kind of kinds) {
    const [adopt, paused] = kind.split('|').map((flag) => flag === 'true');
    const labels = [t(paused ? 'tabs.action.resume' : 'tabs.action.pause'), t('tabs.action.stop'), '⋯', '⚙'];
    out.push(adopt ? [t('tabs.action.adopt'), ...labels] : labels);
  }
  if (sets.notResumed) out.push([t('tabs.action.retry'), t('tabs.action.remove'), '⋯']);
  if (sets.archived) out.push([t('tabs.action.start_again'), t('tabs.action.remove_confirm'), '⋯', '⚙']);
  return out;
}

export function actionsWidth(sets: ActionSets, measure: Measure): number {
  let widest = 0;
  for (const labels of labelSets(sets)) {
    const buttons = labels.reduce((sum, label) => sum + Math.ceil(measure(label, 'button')) + BUTTON_EXTRA, 0);
    widest = Math.max(widest, buttons + GAP * (labels.length - 1));
  }
  return widest + CELL_PADDING;
}

// What a badge adds to its text (padding and border) and the room before it
// (a gap, or a space of the cell's text).
const BADGE_EXTRA = 10 + 8;
// A grid mark and its gap; the bar; the marks' or bar's margin; a chip's padding and margin.
const MARK = 8;
const BAR = 60;
const GRAPHIC_MARGIN = 6;
const CHIP_EXTRA = 12 + 4;
// Past these an exit text takes a second line, and a long grid's marks narrow down.
const EXIT_MAX = 136;
const GRID_MAX = 220;

export interface CoinColumns {
  coin: number;
  result: number;
  position: number;
  grid: number;
  exit: number;
}

export function coinColumns(running: readonly RunningRow[], notResumed: readonly NotResumedRow[], archived: readonly ArchivedRow[], measure: Measure): CoinColumns {
  const widest = (values: Iterable<number>, least: number) => {
    let max = least;
    for (const v of values) max = Math.max(max, v);
    return Math.ceil(max) + CELL_PADDING;
  };
  const badge = (text: string) => measure(text, 'badge') + BADGE_EXTRA;
  // No narrower than the column's name in the head.
  const head = (key: string) => measure(t(`tabs.col.${key}`), 'small');
  const heads = [...running, ...notResumed, ...archived].map((r) => r.head);
  const coin = widest(
    heads.flatMap((h) => [
      measure(baseSymbol(h.symbol), 'bodyBold') + (h.spot ? badge(t('tabs.spot')) : h.leverageShown ? badge(h.leverage) : 0) + (h.korrivane ? badge('Korrivane') : 0),
      h.budget ? measure(h.budget, 'monoSmall') : 0,
    ]),
    head('coin'),
  );
  const results = [...running, ...notResumed, ...archived].map((r) => measure(r.result, 'mono'));
  const positions = running.flatMap((r) => [measure(r.size, 'mono') + (r.side ? badge(r.side) : 0), measure(r.avg, 'monoSmall')]);
  const grids = running.flatMap((r) => {
    const graphic = r.grid.marks ? r.grid.marks.length * MARK + GRAPHIC_MARGIN : r.grid.barPct !== null ? BAR + GRAPHIC_MARGIN : 0;
    return [graphic + measure(r.grid.text, 'mono'), r.grid.chip ? measure(r.grid.chip.text, 'small') + CHIP_EXTRA : 0];
  });
  const exits = [...running.map((r) => measure(r.exit.text, 'mono')), ...archived.map((r) => measure(r.stoppedAt, 'mono'))];
  return {
    coin,
    result: widest(results, head('result')),
    position: widest(positions, head('position')),
    grid: Math.min(GRID_MAX, widest(grids, head('grid'))),
    exit: Math.min(EXIT_MAX, widest(exits, head('exit'))),
  };
}

// Columns that together need more room than `room` give it up in proportion
// to their widths, each down to no less than `least` or its own floor (its
// badges and chips then end in an ellipsis), as a browser's table squeezes its columns. Only
// the coin and grid columns give room: a result, an average price or a stop
// cut short would read as another figure, so those columns keep their width,
// and what still does not fit scrolls sideways.
const GIVES_ROOM: readonly (keyof CoinColumns)[] = ['coin', 'grid'];

export function squeezed(columns: CoinColumns, room: number, least: number, floors: Partial<CoinColumns> = {}): CoinColumns {
  const keys = Object.keys(columns) as (keyof CoinColumns)[];
  const total = keys.reduce((sum, k) => sum + columns[k], 0);
  if (total <= room) return columns;
  const give = (k: keyof CoinColumns) => Math.max(0, columns[k] - Math.max(least, floors[k] ?? 0));
  const spare = GIVES_ROOM.reduce((sum, k) => sum + give(k), 0);
  const cut = Math.min(total - room, spare);
  const out = { ...columns };
  for (const k of GIVES_ROOM) out[k] = Math.floor(columns[k] - (spare > 0 ? (cut * give(k)) / spare : 0));
  return out;
}

// The coin column's floor: its symbols whole, since a symbol cut short names
// another coin.
export function symbolsWidth(heads: readonly { symbol: string }[], measure: Measure): number {
  let widest = 0;
  for (const h of heads) widest = Math.max(widest, measure(baseSymbol(h.symbol), 'bodyBold'));
  return Math.ceil(widest) + CELL_PADDING;
}
