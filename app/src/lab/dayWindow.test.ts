import { afterEach, describe, expect, it } from 'vitest';
import { i18n } from '../i18n';
import { dayStart, dayWindow, daysAgo, isoDay, restoreWindow, windowDays, windowProblem } from './dayWindow';

// 2026-03-14 10:30 UTC.
const now = Date.UTC(2026, 2, 14, 10, 30);
const start = (day: string) => Date.parse(`${day}T00:00:00Z`);
afterEach(() => {
  i18n.global.locale.value = 'ru';
});

describe('days', () => {
  it.each([
    ['a calendar day', '2026-03-14', start('2026-03-14')],
    ['the first of the year', '2026-01-01', start('2026-01-01')],
    ['a leap day', '2028-02-29', start('2028-02-29')],
    ['a day that does not exist', '2026-02-31', null],
    ['a month that does not exist', '2026-13-01', null],
    ['no leading zeros', '2026-3-14', null],
    ['a time after the day', '2026-03-14T00:00', null],
    ['empty', '', null],
    ['not text', 20260314, null],
  ])('dayStart: %s', (_, day, ms) => {
    expect(dayStart(day)).toBe(ms);
  });

  it('counts days back from now in UTC', () => {
    expect(isoDay(now)).toBe('2026-03-14');
    expect(daysAgo(180, now)).toBe('2025-09-15');
    expect(isoDay(Date.UTC(2026, 2, 14, 23, 59, 59, 999))).toBe('2026-03-14');
  });
});

describe('dayWindow', () => {
  it.each([
    ['two whole past days', '2026-03-01', '2026-03-02', { from_ms: start('2026-03-01'), to_ms: start('2026-03-03') - 1 }, 2],
    ['a window ending today is cut at now', '2026-03-10', '2026-03-14', { from_ms: start('2026-03-10'), to_ms: now }, 4 + (10.5 * 3600 * 1000 + 1) / 86_400_000],
    ['one day', '2026-03-01', '2026-03-01', { from_ms: start('2026-03-01'), to_ms: start('2026-03-02') - 1 }, 1],
    ['the days reversed', '2026-03-02', '2026-03-01', null, 0],
    ['a day that does not read', '2026-03-01', 'soon', null, 0],
    ['only the future', '2026-03-15', '2026-03-16', null, 0],
  ])('%s', (_, from, to, window, days) => {
    const w = dayWindow(from, to, now);
    expect(w).toEqual(window);
    expect(windowDays(w)).toBeCloseTo(days, 9);
  });
});

describe('windowProblem', () => {
  it.each([
    ['ru', '2026-03-01', '', 2, 'Укажите обе даты.'],
    ['en', 'x', '2026-03-02', 2, 'Set both dates.'],
    ['ru', '2026-03-01', '2026-03-15', 2, 'Дата «До» не может быть в будущем.'],
    ['en', '2026-03-01', '2026-03-15', 2, 'The “To” date cannot be in the future.'],
    ['ru', '2026-03-05', '2026-03-01', 2, 'Дата «От» должна быть раньше даты «До».'],
    ['ru', '2026-03-01', '2026-03-01', 2, 'Окно короче 2 дней.'],
    ['en', '2026-03-01', '2026-03-01', 2, 'The window is shorter than 2 days.'],
    ['ru', '2026-03-13', '2026-03-14', 2, 'Окно короче 2 дней.'],
    ['ru', '2026-03-12', '2026-03-14', 2, ''],
    ['ru', '2026-03-01', '2026-03-02', 2, ''],
    ['ru', '2026-03-14', '2026-03-14', 0.4, ''],
  ])('%s: %s … %s', (locale, from, to, min, text) => {
    i18n.global.locale.value = locale as 'ru' | 'en';
    expect(windowProblem(from, to, min, now)).toBe(text);
  });
});

describe('restoreWindow', () => {
  it.each([
    ['a window saved ending on its day slides to today', { from_day: '2026-03-01', to_day: '2026-03-10', saved_day: '2026-03-10' }, { from_day: '2026-03-05', to_day: '2026-03-14' }],
    ['across a month end', { from_day: '2026-01-30', to_day: '2026-02-27', saved_day: '2026-02-27' }, { from_day: '2026-02-14', to_day: '2026-03-14' }],
    ['saved today stays', { from_day: '2026-03-01', to_day: '2026-03-14', saved_day: '2026-03-14' }, { from_day: '2026-03-01', to_day: '2026-03-14' }],
    ['a window that ended before it was saved stays', { from_day: '2026-01-01', to_day: '2026-02-01', saved_day: '2026-03-01' }, { from_day: '2026-01-01', to_day: '2026-02-01' }],
    ['without the day it was saved it stays', { from_day: '2026-01-01', to_day: '2026-02-01' }, { from_day: '2026-01-01', to_day: '2026-02-01' }],
    ['a day that does not read', { from_day: '2026-01-01', to_day: null, saved_day: null }, null],
  ])('%s', (_, saved, restored) => {
    expect(restoreWindow(saved, now)).toEqual(restored);
  });
});
