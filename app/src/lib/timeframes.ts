// Candle intervals in the interface: the ids the server speaks (read with
// parseTf of the strategy model), their form in the account site's records
// and their labels.
import { hasKey, t } from '../i18n';
import { parseTf, type TfId } from '../strategy/timeframes';

export { parseTf };

export function timeframeId(text: string | null | undefined): TfId | null {
  return parseTf(text ?? null);
}

// The account site's lab records write minute timeframes with an "m".
export function timeframeParam(id: TfId): string {
  return id === 'D' ? 'D' : `${id}m`;
}

// An interval as the user reads it ("15м", "4h"); other text as it is; "—" for nothing.
export function timeframeLabel(value: unknown): string {
  const id = parseTf(value);
  if (id && hasKey(`tf.${id}`)) return t(`tf.${id}`);
  if (typeof value === 'string' && value !== '') return value;
  return '—';
}
