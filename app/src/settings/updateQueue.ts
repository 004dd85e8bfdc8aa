// Changes sent strictly one after another in the order they were made. A
// reply counts only when no later change is waiting, so a quick run of ticks
// shows the last one's answer and never flickers back through the others.
export interface QueueHandlers<R> {
  applied(reply: R): void;
  failed(error: unknown): void;
}

export function serialQueue<C, R>(send: (change: C) => Promise<R>, handlers: QueueHandlers<R>) {
  let waiting = 0;
  let tail: Promise<void> = Promise.resolve();

  function push(change: C): Promise<void> {
    waiting++;
    tail = tail.then(async () => {
      try {
        const reply = await send(change);
        waiting--;
        if (waiting === 0) handlers.applied(reply);
      } catch (error) {
        waiting--;
        handlers.failed(error);
      }
    });
    return tail;
  }

  return { push, pending: () => waiting };
}
