import { describe, expect, it } from 'vitest';
import { korrivaneDefaults } from '../strategy/korrivaneForm';
import { saveAction, shareAction, sweepAction, tradeAction, type HeaderFacts } from './headerActions';

const facts = (extra: Partial<HeaderFacts> = {}): HeaderFacts => ({
  state: 'done',
  dirty: false,
  hasSource: true,
  strategy: 'talvor',
  unfinished: [],
  krForm: korrivaneDefaults(),
  canShare: true,
  ranReinvest: false,
  hasTrades: true,
  serverTooOld: false,
  lookup: { state: 'absent' },
  ...extra,
});

describe('the report header', () => {
  it.each([
    [{}, true, 'Открыть окно запуска с этими параметрами — бюджет укажете сами'],
    [{ serverTooOld: true, dirty: true }, false, 'Обновите сервер, чтобы торговать на споте'],
    [{ dirty: true }, false, 'Параметры изменены — сначала пересчитайте, чтобы торговать тем, что видите.'],
    [{ state: 'running' }, false, 'Сначала дождитесь расчёта.'],
  ] as [Partial<HeaderFacts>, boolean, string][])('trade %j', (extra, enabled, reason) => {
    expect(tradeAction(facts(extra))).toEqual({ enabled, reason });
  });

  it.each([
    [{ hasSource: false }, false, 'Нет настройки'],
    [{ unfinished: ['Бюджет', 'Плечо'] }, false, 'Заполните числом: Бюджет, Плечо'],
    [{ strategy: 'korrivane', krForm: { ...korrivaneDefaults(), kr_stop_pct: 0 } }, false, 'В подборе стоп обязателен — задайте стоп больше нуля, чтобы перебрать эту настройку.'],
    [{ state: 'running', dirty: true }, true, 'Открыть подбор параметров вокруг этой настройки'],
  ] as [Partial<HeaderFacts>, boolean, string][])('sweep %j', (extra, enabled, reason) => {
    expect(sweepAction(facts(extra))).toEqual({ enabled, reason });
  });

  it.each([
    [{}, true, 'Ссылка покажет настройку и результат этого расчёта'],
    [{ canShare: false, strategy: 'korrivane', state: 'running' }, false, 'Ссылки пока доступны только для настроек Talvor'],
    [{ canShare: false, state: 'failed', dirty: true }, false, 'Сначала дождитесь расчёта'],
    [{ canShare: false, dirty: true, ranReinvest: true }, false, 'Параметры изменены — пересчитайте, чтобы сохранить этот результат.'],
    [{ canShare: false, ranReinvest: true }, false, 'Расчётом с реинвестицией поделиться нельзя: по ссылке настройка считается на постоянном бюджете, как в Лаборатории'],
    [{ canShare: false }, false, 'В расчёте нет сделок — показывать нечего'],
  ] as [Partial<HeaderFacts>, boolean, string][])('share %j', (extra, enabled, reason) => {
    expect(shareAction(facts(extra))).toEqual({ enabled, reason });
  });

  it.each([
    [{}, true, 'Сохранить настройку и её результат в Лабораторию'],
    [{ lookup: { state: 'error', message: 'нет связи' } }, false, 'Не удалось проверить Лабораторию: нет связи'],
    [{ dirty: true }, false, 'Параметры изменены — пересчитайте, чтобы сохранить этот результат.'],
    [{ ranReinvest: true }, false, 'Расчёт с реинвестицией в Лабораторию не сохраняется.'],
    [{ lookup: { state: 'checking' } }, false, 'Сохранить настройку и её результат в Лабораторию'],
  ] as [Partial<HeaderFacts>, boolean, string][])('save %j', (extra, enabled, reason) => {
    expect(saveAction(facts(extra))).toEqual({ enabled, reason });
  });
});
