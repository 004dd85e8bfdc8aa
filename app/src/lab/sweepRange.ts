// One axis of a sweep: the values from `min` to `max` in steps of `step`. A
// field may hold the text being typed; every rule reads it as a finite number
// or as none.

import { numberOf } from '../strategy/numbers';
import type { NumberField } from '../strategy/talvorForm';
import type { AxisRange } from '../strategy/axesEntry';

export interface Range {
  min: NumberField;
  max: NumberField;
  step: NumberField;
}

// The most values one axis may have before its step counts as a slip.
export const axisValueLimit = 10_000;

export function fixed(value: number): Range {
  return { min: value, max: value, step: 1 };
}

export function span(min: number, max: number, step: number): Range {
  return { min, max, step };
}

export function copyRange(r: Range): Range {
  return { min: r.min, max: r.max, step: r.step };
}

// How many values the range walks; 0 for one that walks none.
export function rangeCount(r: Range | undefined): number {
  if (!r) return 0;
  const min = numberOf(r.min);
  const max = numberOf(r.max);
  const step = numberOf(r.step);
  if (min === null || max === null || step === null || !(step > 0) || min > max) return 0;
  return Math.floor((max - min) / step + 1e-9) + 1;
}

// The range as the server reads it. A field that does not read as a number
// travels as NaN (null in JSON), which the server refuses, so a half-typed
// range never counts as some other range.
export function rangeNumbers(r: Range): AxisRange {
  return { min: numberOf(r.min) ?? NaN, max: numberOf(r.max) ?? NaN, step: numberOf(r.step) ?? NaN };
}

// A stored range: three fields, each a number or text.
export function readRange(value: unknown): Range | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  const field = (x: unknown) => typeof x === 'number' || typeof x === 'string';
  if (!field(v.min) || !field(v.max) || !field(v.step)) return null;
  return { min: v.min as NumberField, max: v.max as NumberField, step: v.step as NumberField };
}
