// Everything the equity chart draws, in its SVG's pixels, from a report, the
// earlier run shown beside it and the width it has: the curve and its area,
// the open position's tail, grid values, tags, and the month bars with their
// scale, average and names.

import { AXIS_WIDTH, GAP, MIN_WIDTH, NAME_ROW, TAG_GAP, equityHeight, monthLabels, monthRange, niceTicks, paddedRange, stackTags } from './equityScale';
import { pointAt, stepPath, thinPoints, type EquitySeries, type ValuePoint } from './equitySeries';
import type { MonthReturn } from './monthlyReturns';
import type { OpenAtEnd } from './tradeRows';

export interface EquityInput {
  width: number;
  firstBar: number;
  lastBar: number;
  series: EquitySeries;
  original: EquitySeries | null;
  open: OpenAtEnd | null;
  months: MonthReturn[];
  average: number;
}

export type TagKind = 'start' | 'gain' | 'loss' | 'tail';

export interface MonthBar {
  month: MonthReturn;
  index: number;
  x: number;
  width: number;
  y: number;
  height: number;
  fill: 'loss' | 'partial' | 'strong' | 'plain';
  idle: boolean;
  pctLabel: boolean;
  secondLine: boolean;
}

export interface MonthName {
  month: MonthReturn;
  x: number;
  anchor: 'start' | 'middle' | 'end';
  kind: 'full' | 'year' | 'month-year' | 'month';
}

export interface EquityDrawing {
  width: number;
  height: number;
  plotWidth: number;
  equityHeight: number;
  timeFrom: number;
  timeTo: number;
  startY: number;
  curve: string;
  area: string;
  tail: { x1: number; y1: number; x2: number; y2: number; value: number } | null;
  originalCurve: string;
  // Grid values whose label a tag would cover keep their line alone.
  grid: { y: number; value: number; label: boolean }[];
  tags: { y: number; value: number; kind: TagKind }[];
  startLabelY: number;
  valueToY: (v: number) => number;
  timeToX: (t: number) => number;
  months: {
    top: number;
    height: number;
    zeroY: number;
    averageY: number;
    grid: { y: number; value: number; label: boolean }[];
    bars: MonthBar[];
    names: MonthName[];
  } | null;
}

export function equityDrawing(input: EquityInput, showOriginal: boolean): EquityDrawing | null {
  const { width, series, open } = input;
  if (width < MIN_WIDTH) return null;
  const plotWidth = width - AXIS_WIDTH;
  const eqH = equityHeight(width);
  const last = pointAt(series, series.length - 1);
  const timeFrom = input.firstBar;
  const timeTo = Math.max(input.lastBar, open?.to ?? -Infinity, last.t, timeFrom + 1);
  const timeToX = (t: number) => ((t - timeFrom) / (timeTo - timeFrom)) * plotWidth;
  const columns = Math.max(1, Math.round(plotWidth));
  const shown = thinPoints(series, timeFrom, timeTo, columns);
  const other = showOriginal && input.original ? thinPoints(input.original, timeFrom, timeTo, columns) : [];
  const tailValue = open && open.to > last.t ? last.v + open.net : null;
  const values = [series.start, ...shown.map((p) => p.v), ...other.map((p) => p.v), ...(tailValue === null ? [] : [tailValue])];
  const { min, max } = paddedRange(values);
  const valueToY = (v: number) => 6 + ((max - v) / (max - min)) * (eqH - 12);
  const startY = valueToY(series.start);
  const endX = tailValue !== null ? timeToX(last.t) : plotWidth;
  const curve = stepPath(shown, timeToX, valueToY, endX);
  const area = `${curve}V${startY.toFixed(1)}H${timeToX(shown[0]!.t).toFixed(1)}Z`;
  const tail = tailValue !== null ? { x1: endX, y1: valueToY(last.v), x2: timeToX(open!.to), y2: valueToY(tailValue), value: tailValue } : null;
  const tags = stackTags([
    { y: startY, value: series.start, kind: 'start' as TagKind },
    { y: valueToY(last.v), value: last.v, kind: (last.v >= series.start ? 'gain' : 'loss') as TagKind },
    ...(tail ? [{ y: tail.y2, value: tail.value, kind: 'tail' as TagKind }] : []),
  ]);
  const risesOnly = shown.filter((p) => timeToX(p.t) <= 70).every((p: ValuePoint) => p.v >= series.start);
  const months = input.months.length > 0 ? monthsPart(input, plotWidth, eqH, timeToX, timeFrom, timeTo) : null;
  return {
    width,
    height: months ? eqH + GAP + eqH + NAME_ROW : eqH + NAME_ROW,
    plotWidth,
    equityHeight: eqH,
    timeFrom,
    timeTo,
    startY,
    curve,
    area,
    tail,
    originalCurve: other.length > 0 ? stepPath(other, timeToX, valueToY, plotWidth) : '',
    grid: niceTicks(min, max).map((value) => {
      const y = valueToY(value);
      return { y, value, label: tags.every((tag) => Math.abs(tag.y - y) >= TAG_GAP - 4) };
    }),
    tags,
    startLabelY: risesOnly ? startY + 13 : startY - 5,
    valueToY,
    timeToX,
    months,
  };
}

function monthsPart(input: EquityInput, plotWidth: number, eqH: number, timeToX: (t: number) => number, timeFrom: number, timeTo: number): EquityDrawing['months'] {
  const list = input.months;
  const spans = list.map((m, i) => {
    const from = timeToX(Math.max(m.start_ms, timeFrom));
    const to = timeToX(Math.min(list[i + 1]?.start_ms ?? Infinity, timeTo));
    return { from: from + 1, width: Math.max(0, to - from - 2) };
  });
  const labels = monthLabels(
    list,
    spans.map((s) => s.width + 2),
    plotWidth,
  );
  const top = eqH + GAP;
  const { min, max } = monthRange(list, input.average);
  const inner = eqH - labels.padding - 2;
  const toY = (pct: number) => top + labels.padding + ((max - pct) / (max - min)) * inner;
  const zeroY = toY(0);
  const bars: MonthBar[] = list.map((month, index) => {
    const span = spans[index]!;
    const y = toY(month.pct);
    const height = Math.max(1.5, Math.abs(y - zeroY));
    const fill = month.pct < 0 ? 'loss' : month.partial ? 'partial' : month.pct >= input.average ? 'strong' : 'plain';
    return {
      month,
      index,
      x: span.from,
      width: span.width,
      y: month.pct < 0 ? zeroY : Math.min(y, zeroY - 1.5),
      height,
      fill,
      idle: month.closes === 0,
      pctLabel: span.width + 2 >= 56,
      secondLine: labels.full && span.width + 2 >= 200,
    };
  });
  const averageY = toY(input.average);
  // The average's tag has the axis beside its line: labels too near it go.
  const grid = niceTicks(min, max).map((value) => ({ y: toY(value), value, label: Math.abs(toY(value) - averageY) >= 13 }));
  const names: MonthName[] = [];
  list.forEach((month, i) => {
    if (!labels.named[i]) return;
    const span = spans[i]!;
    const january = new Date(month.start_ms).getUTCMonth() === 0;
    const kind: MonthName['kind'] = labels.full ? 'full' : january ? 'year' : i === 0 && span.width + 2 >= 70 ? 'month-year' : 'month';
    let anchor: MonthName['anchor'] = 'middle';
    let x = span.from + span.width / 2;
    if (list.length >= 2 && i === 0) {
      anchor = 'start';
      x = Math.max(2, span.from);
    } else if (list.length >= 2 && labels.full && i === list.length - 1) {
      anchor = 'end';
      x = Math.min(plotWidth - 2, span.from + span.width);
    }
    names.push({ month, x, anchor, kind });
  });
  return { top, height: eqH, zeroY, averageY, grid, bars, names };
}
