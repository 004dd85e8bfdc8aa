import { createPinia, setActivePinia } from 'pinia';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { defineComponent, h, nextTick, provide, shallowRef } from 'vue';
import type { Candle } from '../../chart/candles';
import { mount, type Mounted } from '../../testing/mount';
import { useMarketStore } from '../../stores/market';
import ChartOhlc from './ChartOhlc.vue';
import { HOVERED_CANDLE } from './hovered';

let mounted: Mounted | null = null;
beforeEach(() => setActivePinia(createPinia()));
afterEach(() => {
  mounted?.unmount();
  mounted = null;
});

function mountOhlc() {
  const hovered = shallowRef<Candle | null>(null);
  mounted = mount(
    defineComponent({
      setup() {
        provide(HOVERED_CANDLE, hovered);
        return () => h(ChartOhlc, { decimals: 2 });
      },
    }),
  );
  const line = () => mounted!.el.querySelector<HTMLElement>('[data-test="price-header"]');
  const text = () => [...(line()?.children ?? [])].map((el) => el.textContent).join(' ');
  const tones = () => [...(line()?.querySelectorAll('.up, .down') ?? [])].map((el) => el.className);
  return { hovered, line, text, tones };
}

describe('the OHLC line', () => {
  it('follows the live candle, the hovered one and back, in figures and colour', async () => {
    const market = useMarketStore();
    const view = mountOhlc();
    expect(view.line()).toBeNull();

    market.candles = [{ start_ts_ms: 0, open: 100, high: 101, low: 94, close: 95 }];
    await nextTick();
    expect(view.text()).toBe('O 100.00 H 101.00 L 94.00 C 95.00 -5.00%');
    expect(view.tones()).toEqual(['down', 'down']);

    // A live candle changes the last one in place.
    market.candles[0]!.close = 104;
    market.candles[0]!.high = 105;
    market.revision++;
    await nextTick();
    expect(view.text()).toBe('O 100.00 H 105.00 L 94.00 C 104.00 +4.00%');
    expect(view.tones()).toEqual(['up', 'up']);

    view.hovered.value = { time: 0, open: 0, high: 3, low: 1, close: 2 };
    await nextTick();
    expect(view.text()).toBe('O 0.00 H 3.00 L 1.00 C 2.00');

    view.hovered.value = null;
    await nextTick();
    expect(view.text()).toBe('O 100.00 H 105.00 L 94.00 C 104.00 +4.00%');

    market.candles = [];
    await nextTick();
    expect(view.line()).toBeNull();
  });
});
