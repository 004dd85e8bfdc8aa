// Local storage that may be missing or refuse: every failure reads as "nothing
// stored" and a failed write is dropped, as the callers want.
export function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // the choice then lives only for this page
  }
}
