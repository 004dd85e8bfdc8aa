// The interval tables every chart and form of the terminal and the report use:
// the choices in the order shown and the length of one bar.
import { TF_IDS, type TfId } from '../strategy/timeframes';

export const timeframeChoices: readonly TfId[] = TF_IDS;

export const timeframeMs: Record<TfId, number> = {
  '1': 60_000,
  '3': 180_000,
  '5': 300_000,
  '15': 900_000,
  '30': 1_800_000,
  '60': 3_600_000,
  '120': 7_200_000,
  '240': 14_400_000,
  D: 86_400_000,
};

// The bar length of an interval id, or none for one we do not know.
export function barMs(interval: string): number | null {
  return Object.hasOwn(timeframeMs, interval) ? timeframeMs[interval as TfId] : null;
}
