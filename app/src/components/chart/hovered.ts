// The candle under the crosshair, handed from the chart to its OHLC line.
import type { InjectionKey, ShallowRef } from 'vue';
import type { Candle } from '../../chart/candles';

export const HOVERED_CANDLE: InjectionKey<ShallowRef<Candle | null>> = Symbol('hovered candle');
