// The width of the Active tab's actions column: the widest row of buttons any
// of the listed coins shows, worked out from the labels once per list, so the
// column neither changes as rows scroll by nor holds room no row needs.
import { t } from '../i18n';

// What a `.act` button adds to its label (padding and border), the gap
// between buttons, and the cell's own padding.
const BUTTON_EXTRA = 22;
const GAP = 6;
const CELL_PADDING = 16;

// Which rows of buttons the list shows: a running coin's pause or resume,
// either with the offer to adopt a found position, and the other kinds' rows.
export interface ActionSets {
  running: readonly { adopt: boolean; paused: boolean }[];
  notResumed: boolean;
  archived: boolean; // archived rows are shown
}

function labelSets(sets: ActionSets): string[][] {
  const out = [[t('tabs.action.pause'), t('tabs.action.stop'), '⋯', '⚙']];
  const kinds = new Set(sets.running.map((r) => `${r.adopt}|${r.paused}`));
  for (const kind of kinds) {
    const [adopt, paused] = kind.split('|').map((flag) => flag === 'true');
    const labels = [t(paused ? 'tabs.action.resume' : 'tabs.action.pause'), t('tabs.action.stop'), '⋯', '⚙'];
    out.push(adopt ? [t('tabs.action.adopt'), ...labels] : labels);
  }
  if (sets.notResumed) out.push([t('tabs.action.retry'), t('tabs.action.remove'), '⋯']);
  if (sets.archived) out.push([t('tabs.action.start_again'), t('tabs.action.remove_confirm'), '⋯', '⚙']);
  return out;
}

export function actionsWidth(sets: ActionSets, textWidth: (text: string) => number): number {
  let widest = 0;
  for (const labels of labelSets(sets)) {
    const buttons = labels.reduce((sum, label) => sum + Math.ceil(textWidth(label)) + BUTTON_EXTRA, 0);
    widest = Math.max(widest, buttons + GAP * (labels.length - 1));
  }
  return widest + CELL_PADDING;
}

// A label's width in the buttons' font, read from the page's own font; where
// there is no canvas (unit tests), a generous width per character.
let context: CanvasRenderingContext2D | null | undefined;
export function buttonTextWidth(text: string): number {
  if (context === undefined) {
    context = typeof document === 'undefined' ? null : (document.createElement('canvas').getContext('2d') ?? null);
    if (context) context.font = `12px ${getComputedStyle(document.body).fontFamily}`;
  }
  return context ? context.measureText(text).width : text.length * 8;
}
