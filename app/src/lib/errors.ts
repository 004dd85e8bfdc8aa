// Every command failure becomes one text for the user: the catalogue's text
// for the refusal code, filled from its params, else the backend's message.
import { hasKey, t } from '../i18n';
import { parseTf } from './timeframes';
import { symbolLabel } from './symbols';
import { KIND_NAMES, type FilterKind } from '../strategy/filters';

export interface CommandError {
  code: string;
  params?: Record<string, unknown>;
  message: string;
}

export function isCommandError(value: unknown): value is CommandError {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return typeof v.code === 'string' && typeof v.message === 'string';
}

export function errorCodeOf(error: unknown): string {
  return isCommandError(error) ? error.code : '';
}

// A text, never empty, when the catalogue has the key.
function filled(key: string, params: Record<string, unknown>): string {
  if (!hasKey(key)) return '';
  return t(key, params);
}

function venueText(value: unknown): unknown {
  return typeof value === 'string' && hasKey(`venue.${value}`) ? t(`venue.${value}`) : value;
}

function commandErrorText(error: CommandError): string {
  const params: Record<string, unknown> = { ...(error.params ?? {}) };
  if (typeof params.symbol === 'string') params.symbol = symbolLabel(params.symbol);

  let tf = parseTf(params.tf);
  if (tf !== null && tf === parseTf(params.interval)) tf = null;

  const kind = typeof params.kind === 'string' ? params.kind : '';
  const filterName = Object.hasOwn(KIND_NAMES, kind) ? KIND_NAMES[kind as FilterKind] : undefined;
  if (filterName !== undefined) {
    params.filter =
      tf === null
        ? filterName
        : t(kind === 'dump' ? 'entry.name_window' : 'entry.name_tf', { name: filterName, tf: t(`tf.${tf}`) });
  }

  const key = `errors.${error.code}`;
  if ((error.code === 'coin_other_account' || error.code === 'position_foreign') && hasKey(key)) {
    return t(key, {
      ...params,
      exchange: venueText(params.exchange),
      mode: venueText(params.mode),
      side: params.side === undefined ? '' : venueText(params.side),
    });
  }
  if (error.code === 'param_range' && typeof params.field === 'string' && hasKey(`start.field.${params.field}`)) {
    const text = t(key, { ...params, field: t(`start.field.${params.field}`) });
    if (filterName !== undefined && tf !== null) return t('entry.problem_of', { filter: params.filter, text });
    return text;
  }
  return filled(key, params) || error.message;
}

export function errorText(error: unknown): string {
  if (isCommandError(error)) return commandErrorText(error);
  if (error instanceof Error) return error.message;
  return String(error);
}

export function refusalText(refusal: unknown, message?: string | null): string {
  if (refusal !== null && refusal !== undefined) return errorText(refusal);
  return message ?? '';
}

export function stageText(stage: string | null | undefined, params?: Record<string, unknown> | null, fallback?: string): string {
  if (stage) {
    const text = filled(`stages.${stage}`, params ?? {});
    if (text) return text;
  }
  return fallback ?? '';
}
