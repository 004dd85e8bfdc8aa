// Candle intervals as the strategy forms use them: the ids the server speaks,
// their length, the lenient reading of stored values and the rule for which
// interval an entry filter may use on a coin.

export const TF_IDS = ['1', '3', '5', '15', '30', '60', '120', '240', 'D'] as const;
export type TfId = (typeof TF_IDS)[number];

const MINUTES: Record<TfId, number> = {
  '1': 1,
  '3': 3,
  '5': 5,
  '15': 15,
  '30': 30,
  '60': 60,
  '120': 120,
  '240': 240,
  D: 1440,
};

export function isTfId(value: unknown): value is TfId {
  return typeof value === 'string' && (TF_IDS as readonly string[]).includes(value);
}

// Reads an interval from a number (15), a padded text (" 15 ") or the saved
// form with minutes ("15m"); anything else is none.
export function parseTf(value: unknown): TfId | null {
  let text: string;
  if (typeof value === 'number') text = String(value);
  else if (typeof value === 'string') text = value;
  else return null;
  text = text.trim();
  if (/^\d+m$/.test(text)) text = text.slice(0, -1);
  return isTfId(text) ? text : null;
}

export function tfMinutes(value: unknown): number | null {
  const tf = parseTf(value);
  return tf === null ? null : MINUTES[tf];
}

// Position in the interval order; unknown values sort last.
export function tfOrder(value: unknown): number {
  const tf = parseTf(value);
  return tf === null ? TF_IDS.length : TF_IDS.indexOf(tf);
}

// The form saved settings use: minutes carry an "m" ("15m"), a day stays "D".
export function savedTf(tf: TfId): string {
  return tf === 'D' ? tf : `${tf}m`;
}

// An indicator filter needs whole coin candles inside each of its own, so its
// interval is the coin's or a multiple of it. DUMP measures a fall over any
// window, shorter ones included.
export function tfAllowed(kind: string, tf: unknown, coinTf: unknown): boolean {
  const own = tfMinutes(tf);
  if (own === null) return false;
  if (kind === 'dump') return true;
  const coin = tfMinutes(coinTf);
  if (coin === null) return false;
  return own >= coin && own % coin === 0;
}
