// The one module that knows how calls travel between the interface and the
// backend. The page posts {id, cmd, args} as JSON text; the backend answers by
// calling answer(id, ok, text) with the answer's JSON text, and delivers
// events with emit(event, payload) as JSON values.

// Reads a command's answer from its JSON text, for the few whose answers are
// too large to be read as plain JSON values.
export type ReadAnswer<T> = (text: string) => T;

type Settle = { resolve: (value: unknown) => void; reject: (reason: unknown) => void; read?: ReadAnswer<unknown> };
type Handler = (payload: unknown) => void;

interface Receiver {
  answer(id: number, ok: boolean, text: string): void;
  // The same with the value already read (the unit tests' bridge).
  settle(id: number, ok: boolean, value: unknown): void;
  emit(event: string, payload: unknown): void;
  // The same calls as the exports below, for the window's own tests.
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: Handler): () => void;
}

interface Channel {
  postMessage(message: string): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { talvor?: Channel } };
    __TALVOR__?: Receiver;
    // Browser tests put a stand-in for the webview's message handler here.
    __TALVOR_TEST_BRIDGE__?: Channel;
  }
}

const pending = new Map<number, Settle>();
const listeners = new Map<string, Set<Handler>>();
let nextId = 1;

function channel(): Channel {
  const native = window.webkit?.messageHandlers?.talvor;
  if (native) return native;
  if (window.__TALVOR_TEST_BRIDGE__) return window.__TALVOR_TEST_BRIDGE__;
  throw new Error('no IPC bridge');
}

// Ends a pending call with its answer; an unknown or finished one is ignored.
function finish(id: number, ok: boolean, value: unknown): void {
  const call = pending.get(id);
  if (!call) return;
  pending.delete(id);
  if (ok) call.resolve(value);
  else call.reject(value);
}

const receiver: Receiver = Object.freeze({
  invoke: (cmd: string, args?: Record<string, unknown>) => invoke(cmd, args),
  listen: (event: string, handler: Handler) => listen(event, handler),
  answer(id: number, ok: boolean, text: string) {
    const call = pending.get(id);
    if (!call) return;
    let value: unknown;
    try {
      value = ok && call.read ? call.read(text) : JSON.parse(text);
    } catch {
      // Not JSON at all: the call fails rather than waits for ever. The
      // parser's own message is left out, as it quotes the answer's text.
      finish(id, false, 'unreadable answer: not JSON');
      return;
    }
    finish(id, ok, value);
  },
  settle(id: number, ok: boolean, value: unknown) {
    finish(id, ok, value);
  },
  emit(event: string, payload: unknown) {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(`listener of ${event} failed`, error);
      }
    }
  },
});

// Installed once and fixed, so no other script of the page can take the answers.
if (!window.__TALVOR__) {
  Object.defineProperty(window, '__TALVOR__', { value: receiver, writable: false, configurable: false });
}

// Calls an IPC command. Resolves with its JSON result (read by `read` when
// given); rejects with a plain text (unknown command, unreadable argument) or
// a CommandError object.
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}, read?: ReadAnswer<T>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve: resolve as (value: unknown) => void, reject, read });
    try {
      channel().postMessage(JSON.stringify({ id, cmd, args }));
    } catch (error) {
      pending.delete(id);
      reject(error instanceof Error ? error.message : String(error));
    }
  });
}

// Subscribes to a backend event; the returned function unsubscribes.
export function listen<T>(event: string, handler: (payload: T) => void): () => void {
  let handlers = listeners.get(event);
  if (!handlers) {
    handlers = new Set();
    listeners.set(event, handlers);
  }
  const h = handler as Handler;
  handlers.add(h);
  return () => {
    handlers.delete(h);
  };
}

// The desktop's own services, called like commands under plugin names.
// Only a secure web address goes to the system browser: whatever the page was
// handed (a download, a site's page), nothing else leaves through here.
export function openUrl(url: string): Promise<void> {
  if (!isHttps(url)) return Promise.reject(`refused to open an address that is not https: ${url}`);
  return invoke('plugin:opener|open_url', { url });
}

function isHttps(text: string): boolean {
  try {
    return new URL(text).protocol === 'https:';
  } catch {
    return false;
  }
}

// Shows a file in the system's file manager, selected in its folder.
export function revealItemInDir(path: string): Promise<void> {
  return invoke('plugin:opener|reveal_item_in_dir', { path });
}

export function copyText(text: string, label?: string): Promise<void> {
  return invoke('plugin:clipboard-manager|write_text', { label, text });
}
