// The text the user reads for a failed command: the catalogue's text for its
// code filled from its params, else the backend's message; any other failure
// shows its own message.

import { i18n } from '../i18n';
import { isCommandError } from '../ipc';

export function errorText(error: unknown): string {
  if (isCommandError(error)) {
    const key = `errors.${error.code}`;
    const { t, te } = i18n.global;
    if (te(key)) {
      const text = t(key, (error.params ?? {}) as Record<string, unknown>);
      if (text !== '') return text;
    }
    return error.message;
  }
  if (error instanceof Error) return error.message;
  return String(error);
}
