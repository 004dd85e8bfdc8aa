// A JSON object kept in local storage, or null when the text does not read as one.
export function storedObject(text: string | null): Record<string, unknown> | null {
  if (text === null) return null;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return null;
  }
  return typeof stored === 'object' && stored !== null && !Array.isArray(stored) ? (stored as Record<string, unknown>) : null;
}
