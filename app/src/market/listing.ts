// When a contract began to trade, for the lab forms: looked up as the symbol
// is typed (only the newest lookup counts), and the note that a window
// starting earlier is covered only from the listing on.
import { ref, watch, type Ref } from 'vue';
import { t } from '../i18n';
import { formatDate } from '../i18n/format';
import { invoke } from '../ipc';
import { perpSymbol } from '../lib/symbols';
import { DAY_MS, dayStart } from '../lab/dayWindow';
import { instrumentItems, type InstrumentsResponse } from './instruments';

export function listingLookup(text: Ref<string>): { listedMs: Ref<number | null>; known: Ref<boolean | null> } {
  const listedMs = ref<number | null>(null);
  const known = ref<boolean | null>(null);
  let sequence = 0;

  async function look(value: string): Promise<void> {
    const query = value.trim().toUpperCase();
    const mine = ++sequence;
    listedMs.value = null;
    known.value = null;
    if (!query) return;
    try {
      const reply = await invoke<InstrumentsResponse>('daemon_backtest_instruments', { query });
      if (mine !== sequence) return;
      const perp = perpSymbol(query);
      const item = instrumentItems(reply).find((i) => i.symbol === query || i.symbol === perp);
      listedMs.value = typeof item?.listed_ms === 'number' ? item.listed_ms : null;
      known.value = item !== undefined;
    } catch {
      if (mine !== sequence) return;
      listedMs.value = null;
      known.value = null;
    }
  }

  watch(text, (value) => void look(value), { immediate: true });
  return { listedMs, known };
}

export function listingNote(listedMs: number | null, fromDay: string, toDay: string): string {
  if (listedMs === null) return '';
  const start = dayStart(fromDay);
  const last = dayStart(toDay);
  if (start === null || last === null || listedMs <= start) return '';
  const end = last + DAY_MS;
  const total = Math.round((end - start) / DAY_MS);
  const days = Math.max(0, Math.round((end - listedMs) / DAY_MS));
  const date = formatDate(listedMs, { day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC' });
  return t('instruments.listing_note', { date, days: t('units.days', days), total });
}
