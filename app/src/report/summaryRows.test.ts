import { describe, expect, it } from 'vitest';
import { korrivaneReport, talvorReport } from '../testing/reportFixtures';
import type { ReportPayload } from './payload';
import { reportSummary, type SummaryRow } from './summaryRows';

const rowOf = (report: ReportPayload, key: string, spot = false): SummaryRow | undefined =>
  reportSummary(report, spot)
    .groups.flatMap((g) => g.rows)
    .find((r) => r.key === key);
const head = (report: ReportPayload) => Object.fromEntries(reportSummary(report, false).head.map((c) => [c.key, [c.text, c.tone, c.sub]]));
const texts = (row: SummaryRow | undefined) => row?.parts.map((p) => p.text + (p.word ? ` ${p.word}` : ''));

describe('report summary', () => {
  it('heads a Talvor run with its return, month, net and equity from the start', () => {
    expect(head(talvorReport())).toEqual({
      return: ['+15,24%', 'good', undefined],
      per_month: ['≈+6,26%', 'good', undefined],
      net: ['+152,40 USDT', 'good', undefined],
      equity: ['1\u00a0152,40 USDT', 'good', 'старт 1\u00a0000,00 · плавающий \u22123,79 USDT не включён'],
    });
  });

  it('shows a liquidated run without a monthly figure and with the liquidation row', () => {
    const report = talvorReport();
    Object.assign(report.summary.row!, { liquidated: true, liq_ts_ms: Date.UTC(2026, 10, 3, 5), liq_price: 51234.56789 });
    expect(head(report).per_month!.slice(0, 2)).toEqual(['—', 'dim']);
    const liq = rowOf(report, 'liq')!;
    expect([liq.label, texts(liq), liq.sub, liq.scale]).toEqual([
      'Ликвидация',
      ['03.11.2026'],
      'по цене 51\u00a0234,5679',
      { kind: 'bar', pct: 100, color: 'danger' },
    ]);
  });

  it.each([
    [5, 'bad'],
    [18.4, 'warn'],
    [40, 'good'],
  ])('a distance to liquidation of %s%% is %s', (dist, tone) => {
    const report = talvorReport();
    report.summary.row!.min_liq_dist_pct = dist;
    expect(rowOf(report, 'liq')!.tone).toBe(tone);
    expect(rowOf(report, 'liq')!.sub).toBe('поддерживающая маржа 0,56%');
  });

  it('says where the maintenance margin came from', () => {
    const report = talvorReport();
    report.summary.mmr_fallback = true;
    expect(rowOf(report, 'liq')!.sub).toBe('ставка биржи недоступна, взято 0,5%');
    delete report.summary.mmr;
    expect(rowOf(report, 'liq')).toBeUndefined();
    expect(rowOf(report, 'margin')).toBeUndefined();
  });

  it('marks liquidation and margin as not applicable on spot', () => {
    for (const key of ['liq', 'margin']) {
      const row = rowOf(talvorReport(), key, true)!;
      expect([row.off, row.sub]).toEqual([true, 'На споте не применяется.']);
    }
  });

  it('reads a profit factor of 9,999 as no losses, and a Korrivane run without losses too', () => {
    const report = talvorReport();
    report.summary.row!.profit_factor = 9999;
    expect(texts(rowOf(report, 'profit_factor'))).toEqual(['нет убытков']);
    const kr = korrivaneReport();
    Object.assign(kr.korrivane!.metrics, { gross_loss: 0, profit_factor: 0 });
    expect(texts(rowOf(kr, 'profit_factor'))).toEqual(['нет убытков']);
  });

  it('draws the grid orders of the peak cycle as boxes, a bar when there are too many', () => {
    expect(rowOf(talvorReport(), 'peak_load')!.scale).toEqual({ kind: 'segs', total: 6, filled: 4 });
    const report = talvorReport();
    report.summary.orders = 20;
    expect(rowOf(report, 'peak_load')!.scale).toEqual({ kind: 'bar', pct: 64.5 });
    expect(rowOf(report, 'peak_load')!.sub).toBe('4 из 20 ордеров сетки');
  });

  it('gives Korrivane its long and short counts, target cuts and no peak load', () => {
    const kr = korrivaneReport();
    expect(texts(rowOf(kr, 'long_short'))).toEqual(['2 лонг', '1 шорт']);
    expect(rowOf(kr, 'long_short')!.sub).toBe('по стопу закрыто 1');
    expect(texts(rowOf(kr, 'lot'))).toEqual(['0 пропущено', '2 без части целей']);
    expect(rowOf(kr, 'margin')!.parts.map((p) => p.tone)).toEqual(['warn']);
    expect(rowOf(kr, 'peak_load')).toBeUndefined();
  });

  it('leaves the trade scales out when nothing closed', () => {
    const report = talvorReport(0);
    report.summary.row!.closed_trades = 0;
    for (const key of ['win_rate', 'profit_factor', 'avg', 'best_worst', 'avg_time']) {
      expect(rowOf(report, key)!.scale, key).toEqual({ kind: 'none' });
    }
  });

  it('names the lot rules or why there were none', () => {
    const report = talvorReport();
    expect(rowOf(report, 'lot')!.sub).toBe('шаг 0,001, не меньше 0,001, ордер от 5 USDT');
    report.summary.lot = null;
    report.summary.lot_fallback = true;
    expect([rowOf(report, 'lot')!.off, rowOf(report, 'lot')!.info]).toEqual([true, 'Биржа не ответила о правилах лота — объёмы не округлялись.']);
  });

  it('notes a truncated trade list', () => {
    const report = talvorReport(3, { truncated: true });
    report.summary.trades_total = 5000;
    expect(reportSummary(report, false).truncated).toBe('Сделок 5\u00a0000 — в журнале и на графике последние 3. Сводка посчитана по всем.');
  });
});
