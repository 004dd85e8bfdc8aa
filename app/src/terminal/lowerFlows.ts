// What the lower panel hands between its tabs and dialogs.

// The start dialog: a new coin (optionally from a preset) or a running coin's
// settings to change, with the amount its reinvesting has built up.
export interface StartRequest {
  edit: boolean;
  preset: Record<string, unknown> | null;
  pool: number;
}

// What the Sweep tab offers the panel: its "New sweep" form, and a form seeded
// from a report (a Korrivane seed carries `strategy`).
export interface SweepTabHandle {
  openForm(): void;
  openWithSeed(seed: Record<string, unknown>): void;
  openKorrivaneWithSeed(seed: Record<string, unknown>): void;
}

export function isKorrivaneSeed(seed: Record<string, unknown>): boolean {
  return Object.hasOwn(seed, 'strategy');
}
