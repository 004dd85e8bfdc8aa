// A colour of the theme by name, with an alpha: resolved when painted, so a
// theme switch re-colours what is already drawn.
import { cssRgba, cssVar } from '../lib/theme';

export interface Tone {
  name: string;
  alpha?: number;
}

export function toneColour(tone: Tone): string {
  return tone.alpha === undefined ? cssVar(tone.name) : cssRgba(tone.name, tone.alpha);
}
