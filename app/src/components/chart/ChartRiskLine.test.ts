import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { nextTick } from 'vue';
import { mount, type Mounted } from '../../testing/mount';
import type { CoinStatusView } from '../../stores/coins';
import { useMarketStore } from '../../stores/market';
import ChartRiskLine from './ChartRiskLine.vue';
import { currentLocale, messages, setLocale } from '../../i18n';

let mounted: Mounted | null = null;
beforeEach(() => setActivePinia(createPinia()));
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

const coin = { symbol: 'BTCUSDT', in_position: true, avg_entry: 100, grid_prices: [90, 80], grid_filled: 1, grid_total: 3 } as unknown as CoinStatusView;

describe('the risk line', () => {
  it('waits for the candles instead of showing a drawdown of the whole average', async () => {
    const market = useMarketStore();
    mounted = mount(ChartRiskLine, { coin });
    expect(mounted.el.querySelector('[data-test="risk-line"]')).toBeNull();

    market.candles = [{ start_ts_ms: 0, open: 96, high: 97, low: 95, close: 95 }];
    market.revision++;
    await nextTick();
    const text = mounted.el.querySelector('[data-test="risk-line"]')?.textContent?.replace(/\s+/g, ' ');
    expect(text).toContain('-5.00%');
    expect(text).toContain('-15.8%');
    expect(text).toContain('1/3');

    // A live candle above the average turns the drawdown and moves the grid's bottom.
    market.candles[0]!.close = 104;
    market.revision++;
    await nextTick();
    const drawdown = mounted.el.querySelector('[data-test="risk-line"] b')!;
    expect(drawdown.textContent).toBe('+4.00%');
    expect(drawdown.className).toBe('up');
    expect(mounted.el.querySelector('[data-test="risk-line"]')?.textContent?.replace(/\s+/g, ' ')).toContain('-23.1%');
  });

  it('follows the language', async () => {
    const market = useMarketStore();
    market.candles = [{ start_ts_ms: 0, open: 96, high: 97, low: 95, close: 95 }];
    mounted = mount(ChartRiskLine, { coin });
    const text = () => mounted!.el.querySelector('[data-test="risk-line"]')?.textContent ?? '';
    const before = currentLocale();
    try {
      setLocale('en', false);
      await nextTick();
      expect(text()).toContain(messages.en.chart.risk.drawdown);
      setLocale('ru', false);
      await nextTick();
      expect(text()).toContain(messages.ru.chart.risk.drawdown);
      // The figures written at the live candle outlast the line's render.
      expect(text()).toContain('-5.00%');
      expect(text()).toContain('-15.8%');
    } finally {
      setLocale(before, false);
    }
  });
});
