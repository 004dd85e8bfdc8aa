// The server log as the log panel filters, searches and copies it.
export interface LogLine {
  ts_ms: number;
  level: string;
  target: string;
  message: string;
}

export type LevelFilter = 'all' | 'WARN' | 'ERROR';
export const LEVEL_FILTERS: readonly LevelFilter[] = ['all', 'WARN', 'ERROR'];

const RANKS: Record<string, number> = { DEBUG: 0, INFO: 1, WARN: 2, ERROR: 3 };

export function levelRank(level: string): number {
  return RANKS[level] ?? 0;
}

function passesLevel(line: LogLine, filter: LevelFilter): boolean {
  return filter === 'all' || levelRank(line.level) >= levelRank(filter);
}

export function countAtLevel(lines: readonly LogLine[], filter: LevelFilter): number {
  return lines.filter((l) => passesLevel(l, filter)).length;
}

export function visibleLines(lines: readonly LogLine[], filter: LevelFilter, search: string): LogLine[] {
  const needle = search.trim().toLowerCase();
  return lines.filter(
    (l) =>
      passesLevel(l, filter) &&
      (needle === '' || l.message.toLowerCase().includes(needle) || l.target.toLowerCase().includes(needle)),
  );
}

const two = (n: number): string => String(n).padStart(2, '0');

function localStamp(ms: number): string {
  const d = new Date(ms);
  const date = `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
  return `${date} ${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

// The reply lists the newest first; a copy reads oldest first, one line each.
export function copyTextOf(lines: readonly LogLine[]): string {
  return [...lines]
    .reverse()
    .map((l) => `${localStamp(l.ts_ms)} ${l.level} ${l.message.replace(/\s*[\r\n]+\s*/g, ' ')}`)
    .join('\n');
}
