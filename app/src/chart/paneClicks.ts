// Clicks on the chart's plot, whichever way they come. The chart library
// holds a second mouse click within half a second as a possible double click
// and reports no click for it, even one far from the first: the second end of
// a trend line placed briskly was lost. Mouse and pen clicks are therefore
// read from the page's own click events; touch taps, whose page clicks the
// library suppresses, still come through the library's click.
import type { IChartApi, Time } from 'lightweight-charts';

export interface PaneClick {
  x: number;
  y: number;
  time: Time | undefined;
}

// A press that travelled this far (in either direction, summed) was a drag.
const MOVED_PX = 5;

function pressMoved(down: { x: number; y: number }, up: { x: number; y: number }): boolean {
  return Math.abs(up.x - down.x) + Math.abs(up.y - down.y) >= MOVED_PX;
}

function insidePane(x: number, y: number, pane: { width: number; height: number }): boolean {
  return x >= 0 && y >= 0 && x < pane.width && y < pane.height;
}

export function listenPaneClicks(host: HTMLElement, chart: IChartApi, onClick: (click: PaneClick) => void): () => void {
  let pointer = 'mouse';
  let down = { x: 0, y: 0 };
  const onPointerDown = (event: PointerEvent) => {
    pointer = event.pointerType;
    down = { x: event.clientX, y: event.clientY };
  };
  const onPageClick = (event: MouseEvent) => {
    if (pointer === 'touch' || event.button !== 0 || pressMoved(down, { x: event.clientX, y: event.clientY })) return;
    const box = host.getBoundingClientRect();
    const x = event.clientX - box.left;
    const y = event.clientY - box.top;
    if (!insidePane(x, y, chart.paneSize())) return;
    onClick({ x, y, time: chart.timeScale().coordinateToTime(x) ?? undefined });
  };
  const onTap = (param: { point?: { x: number; y: number }; time?: Time }) => {
    if (pointer === 'touch' && param.point) onClick({ x: param.point.x, y: param.point.y, time: param.time });
  };
  host.addEventListener('pointerdown', onPointerDown, true);
  host.addEventListener('click', onPageClick);
  chart.subscribeClick(onTap);
  return () => {
    host.removeEventListener('pointerdown', onPointerDown, true);
    host.removeEventListener('click', onPageClick);
    chart.unsubscribeClick(onTap);
  };
}
