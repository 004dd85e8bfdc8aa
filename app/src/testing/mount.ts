// Mounts a component into the test document with Vue's own createApp, and
// runs a composable inside a component so that its lifecycle hooks take part.

import { createApp, defineComponent, h, type App, type Component } from 'vue';
import { i18n } from '../i18n';

export interface Mounted {
  app: App;
  el: HTMLElement;
  unmount(): void;
}

export function mount(component: Component, props: Record<string, unknown> = {}): Mounted {
  const el = document.createElement('div');
  document.body.appendChild(el);
  const app = createApp(component, props);
  app.use(i18n);
  app.mount(el);
  return {
    app,
    el,
    unmount() {
      app.unmount();
      el.remove();
    },
  };
}

// Calls `setup` inside a mounted component and gives back its result.
export function withSetup<T>(setup: () => T, render: () => unknown = () => h('div')): { result: T } & Mounted {
  let result!: T;
  const mounted = mount(
    defineComponent({
      setup() {
        result = setup();
        return render;
      },
    }),
  );
  return { result, ...mounted };
}
