// Keyboard walks for the journeys: Tab from the top of the page, and what each
// step reaches, named as a person reads it.
import type { App } from './harness';

// Puts the start of Tab's walk at the top of the page, as on a fresh load.
export async function fromTop(app: App) {
  await app.page.evaluate(() => {
    document.body.tabIndex = -1;
    document.body.focus();
    document.body.removeAttribute('tabindex');
  });
}

// The focused control's name: a field's label, else its aria-label, else its text.
export function focusedName(app: App): Promise<string> {
  return app.page.evaluate(() => {
    const el = document.activeElement as HTMLElement;
    const field = el.matches('input, select, textarea') ? el.closest('label')?.querySelector('span')?.textContent : null;
    const name = field ?? el.getAttribute('aria-label') ?? el.textContent ?? el.tagName;
    return name.replace(/\s+/g, ' ').trim();
  });
}

// What Tab reaches, in order, from the top of the page: a name per control.
export async function tabOrder(app: App, steps: number): Promise<string[]> {
  await fromTop(app);
  const seen: string[] = [];
  for (let i = 0; i < steps; i++) {
    await app.page.keyboard.press('Tab');
    seen.push(await focusedName(app));
  }
  return seen;
}

// Tabs on from where the focus is until it reaches the control of that name.
export async function focusOn(app: App, name: string) {
  for (let i = 0; i < 40; i++) {
    await app.page.keyboard.press('Tab');
    if ((await focusedName(app)) === name) return;
  }
  throw new Error(`Tab never reached ${name}`);
}

// Replaces what the focused field holds with text typed key by key.
export async function retype(app: App, text: string) {
  await app.page.keyboard.press('Control+A');
  await app.page.keyboard.type(text);
}
