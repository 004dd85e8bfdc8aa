import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '../i18n';
import type { CoinStatusView } from '../stores/coins';
import { alarmLines } from './alarmLines';
import { budgetText, exitView, gridView, leverageText, pnlTone, stateChips, stateWord, warmupChip } from './coinCells';

afterEach(() => {
  i18n.global.locale.value = 'ru';
});

const coin = (over: Record<string, unknown> = {}): CoinStatusView =>
  ({ connection: 0, symbol: 'BTCUSDT', state: 'running', in_position: false, config: { strategy: 'talvor', margin: 100, leverage: 3 }, ...over }) as CoinStatusView;
const korrivane = { strategy: 'korrivane', margin: 100, leverage: 2 };

describe('budget and leverage', () => {
  it.each([
    ['no reinvested amount', 1500, 0, false, '1 500 USDT'],
    ['0.004 adds nothing', 1500, 0.004, false, '1 500 USDT'],
    ['0.005 adds two decimals', 1500, 0.005, false, '1 500 + 0.01 USDT'],
    ['narrow: no quote, the plus joined', 1500, 12.345, true, '1 500 +12.35'],
    ['narrow without a pool', 100, 0, true, '100'],
    ['no margin, no budget', 0, 5, false, ''],
  ])('%s', (_, margin, reinvested, narrow, text) => {
    expect(budgetText({ margin }, reinvested, 'USDT', narrow).replace(/\s/g, ' ')).toBe(text);
  });

  it.each([
    [3, '×3'],
    [2.5, '×2.5'],
    [1.234, '×1.23'],
    [10.999, '×11'],
  ])('leverage %s reads %s', (lev, text) => {
    expect(leverageText(lev)).toBe(text);
  });

  it.each([
    [0.00005, ''],
    [0.00006, 'up'],
    [-0.0001, 'down'],
    [null, ''],
  ])('result %s has tone %s', (v, tone) => {
    expect(pnlTone(v)).toBe(tone);
  });
});

describe('state and chips', () => {
  it.each([
    [{ state: 'paused' }, 'пауза'],
    [{ state: 'stopping', in_position: true }, 'остановится после цикла'],
    [{ in_position: true }, 'в позиции'],
    [{ awaiting_side: 'short' }, 'ждёт шорт'],
    [{}, 'ждёт входа'],
  ])('%o reads %s', (over, word) => {
    expect(stateWord(coin(over))).toBe(word);
  });

  it('names a rejected entry by its refusal, a waiting setting, and hides the warm-up behind a missed target', () => {
    const chips = stateChips(
      coin({
        entry_error: 'raw',
        entry_refusal: { code: 'budget_zero', message: 'm' },
        targets_error: 'no target',
        warmup: { have: 3, need: 10, series: [] },
        pending_config: {},
      }),
    );
    expect(chips.map((c) => c.text)).toEqual(['вход отклонён', 'цель не выставлена', 'настройки ждут']);
    expect(chips[0]!.hint).not.toBe('raw');
  });

  it.each([
    ['plain', { have: 3, need: 10, series: [] }, 'прогрев 3/10', 'warmup_hint'],
    ['own bars short with series', { have: 3, need: 10, series: [{ tf: '60', have: 10, need: 10, seeding: false }] }, 'прогрев 3/10', 'warmup_hint'],
    [
      'series seeding and short',
      { have: 10, need: 10, series: [{ tf: '60', have: 0, need: 5, seeding: true }, { tf: '240', have: 2, need: 5, seeding: false }] },
      'прогрев 1ч — ждём свечи · 4ч 2/5',
      'warmup_series_hint',
    ],
  ])('warm-up: %s', (_, warmup, text, hint) => {
    const chip = warmupChip(warmup)!;
    expect(chip.text).toBe(text);
    expect(chip.hint).toBe(i18n.global.t(`tabs.chip.${hint}`));
  });
});

describe('grid and exit', () => {
  it.each([
    ['20 orders show 20 marks', 20, 3, 2, 20, null],
    ['21 orders show a bar', 21, 7, 0, null, (7 / 21) * 100],
    ['no orders, nothing drawn', 0, 0, 0, null, null],
  ])('%s', (_, total, filled, unplaced, marks, bar) => {
    const g = gridView(coin({ in_position: true, grid_total: total, grid_filled: filled, grid_unplaced: unplaced }));
    expect(g.marks?.length ?? null).toBe(marks);
    expect(g.barPct).toBe(bar);
    expect(g.text).toBe(`${filled} / ${total}`);
  });

  it('marks filled, then missing, then empty steps, with a removed-rung chip', () => {
    const g = gridView(
      coin({ in_position: true, grid_total: 5, grid_filled: 2, grid_unplaced: 2, grid_refusal: { code: 'grid_rung_removed', message: 'gone' } }),
    );
    expect(g.marks).toEqual(['filled', 'filled', 'missing', 'missing', 'empty']);
    expect(g.chip?.text).toBe('снято 2');
  });

  it('shows no grid for Korrivane coins or coins out of position', () => {
    expect(gridView(coin({ config: korrivane, in_position: true, grid_total: 5 })).text).toBe('—');
    expect(gridView(coin({ grid_total: 5 })).text).toBe('—');
  });

  it.each([
    ['out of position', {}, '—', false],
    ['Korrivane stop', { config: korrivane, in_position: true, stop_price: 61000 }, 'стоп 61000.0000', false],
    ['Korrivane stop by hand', { config: korrivane, in_position: true, stop_price: 1.5, stop_manual: true }, 'стоп 1.5000 вручную', false],
    ['Korrivane without a stop', { config: korrivane, in_position: true, stop_error: 'x' }, 'нет стопа!', true],
    ['Korrivane, no stop price', { config: korrivane, in_position: true }, '—', false],
    ['Talvor take off the exchange', { in_position: true, tp_error: 'x', tp_price: 5 }, 'нет на бирже', true],
    [
      'trailing, not armed, no take price',
      { in_position: true, config: { strategy: 'talvor', exit_mode: 'trailing' } },
      'ждёт разгона',
      false,
    ],
    ['trailing armed', { in_position: true, trail_armed: true, tp_price: 2 }, 'трейл 2.0000', false],
    ['take set by hand', { in_position: true, tp_manual: true, tp_price: 2 }, '2.0000 вручную', false],
    ['plain take', { in_position: true, tp_price: 2.12345 }, '2.1235', false],
    ['no take price', { in_position: true }, '—', false],
  ])('exit: %s', (_, over, text, alarm) => {
    expect(exitView(coin(over))).toEqual({ text, alarm });
  });
});

describe('alarmLines', () => {
  it('lists the alarms in their fixed order, skipping coins still resuming', () => {
    const reason = (code: string) => ({ code, message: code });
    const lines = alarmLines(
      [
        coin({ symbol: 'AUSDT', in_position: true, tp_error: 'tp', grid_unplaced: 2, grid_refusal: reason('grid_rung_absent') }),
        coin({ symbol: 'BUSDT', in_position: true, stop_error: 'stop', close_unconfirmed: true }),
        coin({ symbol: 'CUSDT', entry_refusal: reason('position_exists') }),
        coin({ symbol: 'DUSDT', entry_refusal: reason('budget_zero') }),
      ],
      [
        { connection: 0, symbol: 'EUSDT', reason: reason('coin_resuming') },
        { connection: 0, symbol: 'FUSDT', reason: reason('keys_missing'), retrying: true },
        { connection: 0, symbol: 'GUSDT', reason: reason('keys_missing') },
      ],
      'panel failure',
    );
    expect(lines.map((l) => l.key)).toEqual([
      'nr-FUSDT',
      'nr-GUSDT',
      'entry-CUSDT',
      'stop-BUSDT',
      'close-BUSDT',
      'grid-AUSDT',
      'tp-AUSDT',
      'panel',
    ]);
    expect(lines.map((l) => l.tone)).toEqual(['alarm', 'alarm', 'alarm', 'alarm', 'warn', 'warn', 'alarm', 'alarm']);
    expect(lines[0]!.text).toContain('Сервер продолжает попытки');
    expect(lines[3]!.text).toMatch(/^BUSDT: позиция открыта без защитного стопа — stop\.$/);
  });
});
