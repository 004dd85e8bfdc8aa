import { describe, expect, it } from 'vitest';
import { korrivaneDefaults, type KorrivaneForm } from '../strategy/korrivaneForm';
import { talvorDefaults, type TalvorForm } from '../strategy/talvorForm';
import { korrivaneProblem, korrivaneUnfinished, minDeposit, talvorProblem, talvorUnfinished } from './formChecks';

const kr = (extra: Partial<KorrivaneForm> = {}): KorrivaneForm => ({ ...korrivaneDefaults(), margin: 100, ...extra });
const tv = (extra: Partial<TalvorForm> = {}): TalvorForm => ({ ...talvorDefaults(), margin: 1000, ...extra });

describe('minimum deposit', () => {
  it.each([
    ['both', 1006.05],
    ['short_only', 1006.05],
    ['long_only', 1004.95],
  ] as const)('Korrivane 1,000 at leverage 5 with %s sides needs %s', (sides, need) => {
    expect(minDeposit('korrivane', kr({ margin: 1000, leverage: 5, kr_sides: sides }))).toBeCloseTo(need, 9);
  });

  it('is the budget for Talvor', () => {
    expect(minDeposit('talvor', tv({ margin: '250' }))).toBe(250);
  });
});

describe('unfinished numbers', () => {
  it('lists the Talvor fields of the chosen shape and exit, then the filters', () => {
    const form = tv({ margin: '', grid_shape: 'offset', log_coef: 'x', exit_mode: 'trailing', trail_distance_pct: '' });
    form.filters[0]!.period = '';
    expect(talvorUnfinished(form, '15')).toEqual(['Бюджет', 'Смещение', 'Отступ трейлинга', 'Период SMA']);
  });

  it('lists Korrivane fields and numbered targets', () => {
    const form = kr({ kr_band_pct: '', kr_targets: [{ price_pct: 1, size_pct: 20 }, { price_pct: 2, size_pct: '' }] });
    expect(korrivaneUnfinished(form)).toEqual(['Буфер', 'Цель 2']);
  });
});

describe('Korrivane checks', () => {
  it.each([
    [{ leverage: 11 }, 'Плечо для Korrivane — от 1 до 10.'],
    [{ leverage: 0.5 }, 'Плечо для Korrivane — от 1 до 10.'],
    [{ kr_sma_period: 1 }, 'Период — не меньше 2.'],
    [{ kr_band_pct: -0.1 }, 'Буфер не может быть отрицательным.'],
    [{ kr_stop_pct: -1 }, 'Стоп не может быть отрицательным.'],
    [{ kr_stop_pct: 0 }, ''],
    [{ kr_targets: Array.from({ length: 6 }, (_, i) => ({ price_pct: i + 1, size_pct: 10 })) }, 'Целей по прибыли не больше 5.'],
    [{ kr_targets: [{ price_pct: 1, size_pct: 0 }] }, 'Цель 1: отход и доля — больше нуля.'],
    [{ kr_targets: [{ price_pct: 2, size_pct: 50 }, { price_pct: 2, size_pct: 10 }] }, 'Цель 2 стоит не дальше предыдущей — расставьте их по возрастанию.'],
    [{ kr_targets: [{ price_pct: 1, size_pct: 60 }, { price_pct: 2, size_pct: 40.00005 }] }, ''],
    [{ kr_targets: [{ price_pct: 1, size_pct: 60 }, { price_pct: 2, size_pct: 41 }] }, 'Доли целей дают 101% — больше позиции закрыть нельзя.'],
  ] as [Partial<KorrivaneForm>, string][])('%j: %s', (extra, text) => {
    expect(korrivaneProblem(kr(extra))).toBe(text);
  });
});

describe('Talvor checks', () => {
  it.each([
    [{ leverage: 201 }, '«Плечо» must'],
    [{ orders: 101 }, '«Ордеров всего»'],
    [{ orders: 1, coverage_pct: 500 }, ''],
    [{ coverage_pct: 99.5 }, '«Покрытие»'],
    [{ power_coef: 3 }, '«Степень»'],
    [{ grid_shape: 'offset', log_coef: 0 }, '«Смещение»'],
    [{ tp_pct: 0 }, '«Тейк-профит»'],
    [{ exit_mode: 'trailing', tp_pct: 0, trail_activation_pct: 0 }, '«Активация трейлинга»'],
  ] as [Partial<TalvorForm>, string][])('%j', (extra, fragment) => {
    const text = talvorProblem(tv(extra), '15');
    if (fragment === '') expect(text).toBe('');
    else expect(text).toContain(fragment.replace(' must', ''));
  });

  it('names the filter of a filter value out of range and the list problem', () => {
    const form = tv();
    form.filters = [{ kind: 'rsi', tf: '60', period: 1, entry_below: 30 }];
    expect(talvorProblem(form, '15')).toMatch(/^RSI 1ч: /);
    form.filters = [{ kind: 'rsi', tf: '5', period: 14, entry_below: 30 }];
    expect(talvorProblem(form, '15')).not.toBe('');
  });
});
