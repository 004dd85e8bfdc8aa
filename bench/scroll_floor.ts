// The floor under the sweep results' scroll figures: a bare page in the same
// chromium (software compositing) with a scrolling box of the results table's
// size, as tall as 100,000 rows of 28 px, scrolled at 2,000 px a frame as the
// results benchmark scrolls it, with none of the interface in it. Four
// rounds: the page standing still, the scroll moving a block of 25 plain rows
// along, the same with a canvas of the rows' texts redrawn every frame, and
// that once more with the box's corners rounded inside a dialog that clips
// its content to rounded corners of its own (nested rounded clips, which
// chromium's software compositor draws through a masked layer every frame).
// What the bare page misses, no table can win back. Run with bench/scroll_floor;
// TRACE=file keeps the chromium trace of the canvas round without rounded clips.
import { writeFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { launchChromium } from '../app/browser/harness';
import { TRACE_CATEGORIES } from './chromeTrace';

const FRAME_MS = 16.7;
const MISSED_MS = 25;

// The page: the results dialog's scroll box (1212 × 622 at a 1280 × 820
// view) in a dialog's place, a sticky head, 25 rows of 21 cells and a pinned actions cell each,
// and a canvas over them, moved as one block to where the view is.
const PAGE = `<!doctype html><meta charset="utf-8"><style>
  body { margin: 0; background: #1c1d21; color: #e6e6e6; font: 12px sans-serif; font-variant-numeric: tabular-nums; }
  #dlg { position: absolute; left: 17px; top: 24px; width: 1246px; height: 772px; background: #24262b; }
  #box { position: absolute; left: 17px; top: 134px; width: 1212px; height: 622px; overflow: auto; border: 1px solid #333; }
  .rounded#dlg { border-radius: 12px; overflow: hidden; }
  .rounded #box { border-radius: 8px; }
  #head { position: sticky; top: 0; z-index: 2; height: 24px; background: #24262b; border-bottom: 1px solid #333; }
  #body { position: relative; contain: size layout style; }
  #drawn { will-change: transform; }
  canvas { position: absolute; top: 0; left: 0; z-index: 1; pointer-events: none; }
  .row { display: flex; box-sizing: border-box; height: 28px; border-bottom: 1px solid #333; }
  .cell { flex: none; width: 60px; }
  .act { flex: none; width: 52px; position: sticky; right: 0; z-index: 2; background: #24262b; }
</style>
<div id="dlg"><div id="box"><div id="grid" style="width: 1404px"><div id="head"></div>
<div id="body" style="height: ${100_000 * 28}px"><div id="drawn"><canvas width="1212" height="700" style="width:1212px;height:700px"></canvas><div id="rows"></div></div></div>
</div></div></div>`;

interface Gaps {
  gaps: number[];
}

// Lays out the rows and times `frames` animation frames: standing still, or
// scrolled 2,000 px each, with or without the canvas redrawn on each scroll.
async function round(page: Page, mode: 'still' | 'move' | 'canvas'): Promise<Gaps> {
  return page.evaluate(
    (how) =>
      new Promise<Gaps>((done) => {
        const box = document.getElementById('box')!;
        const drawn = document.getElementById('drawn')!;
        const rows = document.getElementById('rows')!;
        const canvas = document.querySelector('canvas')!;
        const ctx = canvas.getContext('2d')!;
        if (!rows.firstChild) {
          const cells = '<div class="cell"></div>'.repeat(21) + '<div class="act"><button>☆</button></div>';
          rows.innerHTML = `<div class="row">${cells}</div>`.repeat(25);
        }
        box.scrollTop = 0;
        const texts = Array.from({ length: 20 }, (_, i) => `${(i * 7.3).toFixed(1)}%`);
        const draw = () => {
          const first = Math.floor(box.scrollTop / 28);
          drawn.style.transform = `translateY(${first * 28}px)`;
          if (how !== 'canvas') return;
          ctx.clearRect(0, 0, 1212, 700);
          ctx.font = '12px sans-serif';
          ctx.textAlign = 'right';
          ctx.fillStyle = '#e6e6e6';
          for (let k = 0; k < 23; k++) for (let i = 0; i < 20; i++) ctx.fillText(`${texts[(i + first + k) % 20]}`, 60 * (i + 1) - 6, k * 28 + 18);
        };
        box.onscroll = draw;
        const gaps: number[] = [];
        let last = performance.now();
        const step = () => {
          const now = performance.now();
          gaps.push(now - last);
          last = now;
          const atEnd = box.scrollTop + box.clientHeight >= box.scrollHeight - 1;
          if (how === 'still' ? gaps.length === 120 : atEnd) return done({ gaps: gaps.slice(1) });
          if (how !== 'still') box.scrollTop += 2_000;
          requestAnimationFrame(step);
        };
        requestAnimationFrame(step);
      }),
    mode,
  );
}

function describe(name: string, { gaps }: Gaps): string {
  const sorted = [...gaps].sort((a, b) => a - b);
  const over = (ms: number) => gaps.filter((g) => g > ms).length;
  const p99 = sorted[Math.floor(sorted.length * 0.99)]!;
  return (
    `${name}: ${gaps.length} frames, over ${FRAME_MS} ms ${over(FRAME_MS)}, missed (over ${MISSED_MS} ms) ${over(MISSED_MS)}, ` +
    `gap median ${sorted[sorted.length >> 1]!.toFixed(1)} ms, p99 ${p99.toFixed(1)} ms, longest ${sorted.at(-1)!.toFixed(1)} ms`
  );
}

const browser = await launchChromium();
const page = await browser.newPage({ viewport: { width: 1280, height: 820 } });
await page.setContent(PAGE);
console.log(describe('standing still', await round(page, 'still')));
console.log(describe('scrolled, rows moved', await round(page, 'move')));
if (process.env.TRACE) await browser.startTracing(page, { categories: TRACE_CATEGORIES });
console.log(describe('scrolled, rows moved and the canvas redrawn', await round(page, 'canvas')));
if (process.env.TRACE) writeFileSync(process.env.TRACE, await browser.stopTracing());
await page.evaluate(() => document.getElementById('dlg')!.classList.add('rounded'));
console.log(describe('the same inside nested rounded clips', await round(page, 'canvas')));
await browser.close();
