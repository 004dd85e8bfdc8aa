// Whether two filter lists ask for the same entry, whatever their order, their
// repeats and whether an interval is spelt out or left as the coin's.

import { filterNumbers, kindOrder, type FilterKind, type FormFilter } from './filters';
import { nearlyEqual } from './numbers';
import { parseTf, tfMinutes, type TfId } from './timeframes';

interface Normal {
  kind: FilterKind;
  tf: TfId | null;
  above: boolean;
  numbers: number[];
}

export function sameFilterSet(a: readonly FormFilter[], b: readonly FormFilter[], coinTf: unknown): boolean {
  const x = normalSet(a, coinTf);
  const y = normalSet(b, coinTf);
  if (x.length !== y.length) return false;
  return x.every((f, i) => {
    const g = y[i]!;
    return (
      f.kind === g.kind &&
      f.tf === g.tf &&
      f.above === g.above &&
      f.numbers.length === g.numbers.length &&
      f.numbers.every((n, j) => nearlyEqual(n, g.numbers[j]!))
    );
  });
}

function normalSet(list: readonly FormFilter[], coinTf: unknown): Normal[] {
  const coin = parseTf(coinTf);
  const unique = new Map<string, Normal>();
  for (const f of list) {
    const tf = parseTf(f.tf);
    const normal: Normal = {
      kind: f.kind,
      tf: tf === coin ? null : tf,
      above: f.above === true,
      numbers: Object.values(filterNumbers(f)),
    };
    unique.set(JSON.stringify(normal), normal);
  }
  return [...unique.values()].sort(compareNormal);
}

function compareNormal(a: Normal, b: Normal): number {
  const byKind = kindOrder(a.kind) - kindOrder(b.kind);
  if (byKind !== 0) return byKind;
  const byTf = (tfMinutes(a.tf) ?? 0) - (tfMinutes(b.tf) ?? 0);
  if (byTf !== 0) return byTf;
  for (let i = 0; i < a.numbers.length; i++) {
    if (a.numbers[i] !== b.numbers[i]) return a.numbers[i]! < b.numbers[i]! ? -1 : 1;
  }
  return Number(a.above) - Number(b.above);
}
