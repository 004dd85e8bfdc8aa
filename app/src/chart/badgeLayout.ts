// Badges beside the price lines: one per line, none overlapping.
export const BADGE_HEIGHT = 15;
const BADGE_GAP = 2;

// The badges to draw, top to bottom: a badge that would start less than its
// height and a gap below the last kept one is dropped.
export function keptBadges<T extends { y: number }>(badges: readonly T[]): T[] {
  const kept: T[] = [];
  for (const badge of [...badges].sort((a, b) => a.y - b.y)) {
    const last = kept[kept.length - 1];
    if (last && badge.y - last.y < BADGE_HEIGHT + BADGE_GAP) continue;
    kept.push(badge);
  }
  return kept;
}

// A cycle box wide enough carries its result.
export const BOX_LABEL_MIN_WIDTH = 46;
