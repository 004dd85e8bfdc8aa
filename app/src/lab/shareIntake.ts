// Share links that the operating system hands the application: the shell
// keeps the newest code and says so with the `share-link` event; the page
// takes it (which clears it) and opens it. A link that started the
// application before the page listened is taken once right after subscribing.
import { invoke, listen } from '../ipc';

export function watchShareLinks(open: (code: string) => void): () => void {
  let stopped = false;
  const take = async () => {
    try {
      const code = await invoke<string | null>('share_link_take');
      if (!stopped && typeof code === 'string' && code !== '') open(code);
    } catch {
      // Nothing pending can be read; the next event tries again.
    }
  };
  const unlisten = listen('share-link', () => void take());
  void take();
  return () => {
    stopped = true;
    unlisten();
  };
}
