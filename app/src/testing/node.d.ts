// The one Node.js interface the cross-check with the backend uses; the
// interface's own code runs in the webview and has no Node.js types.
declare module 'node:child_process' {
  export function spawnSync(
    command: string,
    options: { input: string; encoding: 'utf8' },
  ): { status: number | null; stdout: string; stderr: string };
}
