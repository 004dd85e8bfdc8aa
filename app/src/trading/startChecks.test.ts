import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '../i18n';
import type { GridPreview, InstrumentView } from './instrument';
import { blockingProblem, firstOrderMinimum, type CheckInput } from './startChecks';
import { openingForm, type StartForm } from './startForm';

afterEach(() => {
  i18n.global.locale.value = 'ru';
});

const form = (over: Partial<StartForm> = {}): StartForm => ({ ...openingForm('BTCUSDT', '15', null, true).form, margin: 100, ...over });
const input = (over: Partial<StartForm>, extra: Partial<CheckInput> = {}): CheckInput => ({
  form: form(over),
  strategy: 'talvor',
  instrument: null,
  preview: null,
  quote: 'USDT',
  ...extra,
});
const kr = (over: Partial<StartForm>, extra: Partial<CheckInput> = {}) => input(over, { strategy: 'korrivane', ...extra });
const inst = (over: Partial<InstrumentView> = {}): InstrumentView => ({ symbol: 'BTCUSDT', last_price: 100, qty_step: 0.1, min_order_qty: 0.1, min_notional: 5, ...over });

describe('blockingProblem', () => {
  it.each([
    ['a sound Talvor form', input({}), ''],
    ['empty fields, named in order', input({ margin: '', orders: 'x', tp_pct: '' }), 'Заполните числом: Бюджет, Ордеров всего, Тейк-профит'],
    ['trailing names its two fields', input({ exit_mode: 'trailing', trail_activation_pct: '' }), 'Заполните числом: Разгон трейлинга'],
    ['no budget', input({ margin: 0 }), 'Укажите бюджет — сумму, которой будет торговать эта монета.'],
    ['leverage above 200', input({ leverage: 201 }), '«Плечо» — от 1 до 200.'],
    ['leverage above the instrument’s 50', input({ leverage: 51 }, { instrument: inst({ max_leverage: 50 }) }), '«Плечо» — от 1 до 50.'],
    ['leverage 50 within the instrument’s 50', input({ leverage: 50 }, { instrument: inst({ max_leverage: 50, last_price: null }) }), ''],
    ['one order leaves coverage unchecked', input({ orders: 1, coverage_pct: 500, multiplier_pct: -3 }), ''],
    ['coverage above 99 with a grid', input({ orders: 2, coverage_pct: 500 }), '«Покрытие» — от 0,01 до 99.'],
    ['power out of range', input({ power_coef: 3 }), '«Степень» — от 0,1 до 2,9.'],
    ['offset out of range', input({ grid_shape: 'offset', log_coef: 0 }), '«Смещение» — от 0,01 до 100.'],
    ['take out of range', input({ tp_pct: 0 }), '«Тейк-профит» — от 0,01 до 1 000.'],
    ['a Korrivane form', kr({ leverage: 2, kr_targets: [{ price_pct: 2, size_pct: 60 }, { price_pct: 3, size_pct: 40.00005 }] }), ''],
    ['Korrivane shares over 100', kr({ kr_targets: [{ price_pct: 2, size_pct: 60 }, { price_pct: 3, size_pct: 41 }] }), 'Доли целей дают 101% — больше позиции закрыть нельзя.'],
    ['Korrivane targets out of order', kr({ kr_targets: [{ price_pct: 2, size_pct: 10 }, { price_pct: 2, size_pct: 10 }] }), 'Цель 2 стоит не дальше предыдущей — расставьте их по возрастанию.'],
    ['Korrivane target without a share', kr({ kr_targets: [{ price_pct: 2, size_pct: 0 }] }), 'Цель 1: заполните отход и долю числами больше нуля.'],
    ['Korrivane leverage above 10', kr({ leverage: 11 }), '«Плечо» — от 1 до 10.'],
    ['Korrivane leverage above the instrument’s 5', kr({ leverage: 6 }, { instrument: inst({ max_leverage: 5, last_price: null }) }), '«Плечо» — от 1 до 5.'],
    ['Korrivane stop 0', kr({ kr_stop_pct: 0 }), '«Стоп» — от 0,01 до 100.'],
    ['Korrivane period 1', kr({ kr_sma_period: 1 }), 'Период — не меньше 2.'],
    ['Korrivane missing period', kr({ kr_sma_period: '' }), 'Заполните числом: Период'],
    ['Korrivane first order too small', kr({ margin: 1, leverage: 1 }, { instrument: inst() }), 'Бюджета не хватает на первый ордер по правилам биржи: нужно от 10,2 USDT.'],
  ])('%s', (_, given, text) => {
    expect(blockingProblem(given).replace(/\u00a0|\u202f/g, ' ')).toBe(text);
  });

  it('asks a Talvor grid whose base order is not placeable for its whole total', () => {
    const preview: GridPreview = { base_cost: 2, base_placeable: false, levels: [], total: 10 };
    // min qty 0.1 at 100 → 10 at leverage 2 → 5, × 10/2, × 1.02 → 25.5
    expect(firstOrderMinimum(input({ margin: 10, leverage: 2 }, { instrument: inst(), preview }))).toBe(25.5);
    expect(firstOrderMinimum(input({ margin: 10 }, { instrument: inst(), preview: { ...preview, base_placeable: true } }))).toBeNull();
  });
});

describe('openingForm', () => {
  it('opens a new coin from a preset with an empty budget and remembers the measured one', () => {
    const opened = openingForm('ETHUSDT', '5', { symbol: 'SOLUSDT', margin: 500, strategy: 'talvor', orders: 7 }, false);
    expect(opened.form).toMatchObject({ symbol: 'SOLUSDT', margin: 0, orders: 7, interval: '5' });
    expect(opened.measuredBudget).toBe(500);
    expect(openingForm('ETHUSDT', '5', { margin: 500 }, true).form.margin).toBe(500);
  });
});
