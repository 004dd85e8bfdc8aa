// The Talvor sweep form's problems in words.

import { t } from '../i18n';
import { formatNumber } from '../i18n/format';
import { filterTitle } from '../strategy/filterTexts';
import { filterLimit } from '../strategy/filters';
import { hasKey } from '../i18n';
import type { FormProblem, SweepCard } from './talvorSweep';

function fieldName(field: string): string {
  return hasKey(`sweep.field.${field}`) ? t(`sweep.field.${field}`) : t(`start.field.${field}`);
}

// A filter on exactly one interval of its own is named with it.
function ownTfOf(card: SweepCard): string | null {
  return card.tfs.length === 1 && card.tfs[0] !== null ? card.tfs[0]! : null;
}

export function filterRangeProblemText(problem: FormProblem, interval: string): string {
  switch (problem.kind) {
    case 'range': {
      const text = t('start.problem.range', {
        field: fieldName(problem.field),
        min: formatNumber(problem.min),
        max: formatNumber(problem.max),
      });
      const own = problem.card ? ownTfOf(problem.card) : null;
      if (!problem.card || own === null) return text;
      return t('entry.problem_of', { filter: filterTitle({ kind: problem.card.kind, tf: own }, interval), text });
    }
    case 'holdout':
      return t('errors.holdout_range', { max: 60 });
    case 'max_trade':
      return t('errors.max_trade_negative');
    case 'too_many_filters':
      return t('errors.entry_filters_too_many', { count: problem.count, max: filterLimit });
    case 'tf_not_multiple': {
      const tf = problem.card.tfs.find((x) => x !== null) ?? null;
      return t('errors.entry_tf_not_multiple', { filter: filterTitle({ kind: problem.card.kind, tf }, interval) });
    }
  }
}
