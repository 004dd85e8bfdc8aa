// What the server panel derives from a `daemon_system` reply: the disk's
// parts, the load rings and whether space is running out.
import { GIB } from './sizes';

export interface ConnectionHealth {
  id: number;
  market_connected?: boolean | null;
  exchange_ping_ms?: number | null;
}

export interface SystemInfo {
  disk_total_bytes?: number | null;
  disk_free_bytes?: number | null;
  db_bytes?: number | null;
  backtest_bytes?: number | null;
  logs_bytes?: number | null;
  mem_total_bytes?: number | null;
  mem_available_bytes?: number | null;
  cpu_cores?: number | null;
  load_avg?: number[] | null;
  boot_ms?: number | null;
  daemon_started_ms?: number | null;
  market_connected?: boolean | null;
  exchange_ping_ms?: number | null;
  connections?: ConnectionHealth[] | null;
}

export interface SystemReply {
  info: SystemInfo;
  rtt_ms: number;
}

export const LOW_DISK_BYTES = 5 * GIB;

export type Tone = 'danger' | 'warn' | 'success' | 'dim';

export interface Ring {
  pct: number | null;
  tone: Tone;
}

const n = (v: number | null | undefined): number => v ?? 0;

export interface DiskParts {
  known: boolean;
  total: number;
  free: number;
  system: number;
  history: number;
  db: number;
  logs: number;
}

export function diskParts(info: SystemInfo): DiskParts {
  const total = n(info.disk_total_bytes);
  const free = info.disk_free_bytes ?? null;
  const known = total > 0 && free !== null;
  const history = n(info.backtest_bytes);
  const db = n(info.db_bytes);
  const logs = n(info.logs_bytes);
  const system = known ? Math.max(0, total - free - db - history - logs) : 0;
  return { known, total, free: free ?? 0, system, history, db, logs };
}

export function lowDisk(parts: DiskParts): boolean {
  return parts.known && parts.free < LOW_DISK_BYTES;
}

export function diskRing(parts: DiskParts): Ring {
  if (!parts.known) return { pct: null, tone: 'dim' };
  const pct = Math.round((1 - parts.free / parts.total) * 100);
  const tone: Tone = parts.free < GIB ? 'danger' : parts.free < LOW_DISK_BYTES ? 'warn' : 'success';
  return { pct, tone };
}

const loadTone = (pct: number): Tone => (pct >= 90 ? 'warn' : 'success');

export function memoryRing(info: SystemInfo): Ring {
  const total = info.mem_total_bytes;
  const available = info.mem_available_bytes;
  if (!total || available === null || available === undefined) return { pct: null, tone: 'dim' };
  const pct = Math.round((1 - available / total) * 100);
  return { pct, tone: loadTone(pct) };
}

export function cpuRing(info: SystemInfo): Ring {
  const load = info.load_avg?.[0];
  const cores = info.cpu_cores;
  if (load === undefined || load === null || !cores) return { pct: null, tone: 'dim' };
  const pct = Math.min(100, Math.round((load / cores) * 100));
  return { pct, tone: loadTone(pct) };
}

// A node name that fits the diagram: 13 characters and "…" past 14.
export function nodeName(name: string): string {
  if (name === '') return '—';
  return name.length > 14 ? `${name.slice(0, 13)}…` : name;
}
