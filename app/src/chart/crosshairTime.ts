// The crosshair's time on the time axis ("14 Dec '26   09:30"), the text the
// chart library writes by default. The library asks the platform for the
// month's name (twice) each time it draws the label, on every frame of a pan
// or a drag, which costs more than drawing the axis; here each month's name is
// looked up once and the last label is kept while the crosshair stays on a bar.
import type { Time } from 'lightweight-charts';

const pad2 = (n: number) => String(n).padStart(2, '0');

export function crosshairTimeFormatter(locale: string): (time: Time) => string {
  const monthNames = new Map<number, string>();
  let lastTime: Time | null = null;
  let lastText = '';
  const monthName = (year: number, month: number) => {
    const key = year * 12 + month;
    let name = monthNames.get(key);
    if (name === undefined) {
      // As the library asks: the first of the month as a local date.
      name = new Date(year, month, 1).toLocaleString(locale, { month: 'short' });
      monthNames.set(key, name);
    }
    return name;
  };
  return (time) => {
    if (time === lastTime) return lastText;
    const date = new Date(Number(time) * 1000);
    const year = date.getUTCFullYear();
    // The library's pattern "dd MMM 'yy", filled in its order.
    const day = "dd MMM 'yy"
      .replace(/yy/g, pad2(year % 100))
      .replace(/MMM/g, monthName(year, date.getUTCMonth()))
      .replace(/dd/g, pad2(date.getUTCDate()));
    lastTime = time;
    lastText = `${day}   ${pad2(date.getUTCHours())}:${pad2(date.getUTCMinutes())}`;
    return lastText;
  };
}
