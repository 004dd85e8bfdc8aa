// A stand-in for the webview's message handler in unit tests: it records every
// call the page makes and lets the test answer each one when it likes, in any
// order, or answer a command at once.

import { beforeEach } from 'vitest';

export interface BridgeCall {
  id: number;
  cmd: string;
  args: Record<string, unknown>;
}

type Answer = (args: Record<string, unknown>) => unknown;

export interface TestBridge {
  calls: BridgeCall[];
  // Calls of one command, oldest first.
  of(cmd: string): BridgeCall[];
  // Answers later calls of `cmd` at once with what `answer` gives (or throws).
  answer(cmd: string, answer: Answer): void;
  resolve(call: BridgeCall, value: unknown): Promise<void>;
  reject(call: BridgeCall, error: unknown): Promise<void>;
  emit(event: string, payload: unknown): void;
}

// Lets settled promises and the code awaiting them run.
export function settle(): Promise<void> {
  return new Promise((done) => setTimeout(done, 0));
}

export function installBridge(): TestBridge {
  const calls: BridgeCall[] = [];
  const answers = new Map<string, Answer>();
  const receiver = () => window.__TALVOR__!;
  window.__TALVOR_TEST_BRIDGE__ = {
    postMessage(text: string) {
      const call = JSON.parse(text) as BridgeCall;
      calls.push(call);
      const answer = answers.get(call.cmd);
      if (!answer) return;
      queueMicrotask(() => {
        try {
          receiver().settle(call.id, true, answer(call.args));
        } catch (error) {
          receiver().settle(call.id, false, error);
        }
      });
    },
  };
  return {
    calls,
    of: (cmd) => calls.filter((c) => c.cmd === cmd),
    answer: (cmd, answer) => answers.set(cmd, answer),
    async resolve(call, value) {
      receiver().settle(call.id, true, value);
      await settle();
    },
    async reject(call, error) {
      receiver().settle(call.id, false, error);
      await settle();
    },
    emit: (event, payload) => receiver().emit(event, payload),
  };
}

// A fresh bridge before each test of the file.
export function useBridge(): { current: TestBridge } {
  const holder = {} as { current: TestBridge };
  beforeEach(() => {
    holder.current = installBridge();
  });
  return holder;
}
