// Runs `work` once the page has painted its next frame: set-up that can wait
// a frame lets what the user sees first reach the screen before it. Answers a
// function that drops the work if it has not run yet.
export function afterNextPaint(work: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  // A task queued from inside the frame's own callback runs after that frame
  // has been painted.
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(() => {
      timer = null;
      work();
    }, 0);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== null) clearTimeout(timer);
  };
}
