// Serves the built interface on a loopback port with the application's content
// security policy; a path it does not hold gets the page, as in the window.
import { createServer, type Server } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import type { AddressInfo } from 'node:net';
import { contentSecurityPolicy } from '../content-policy';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

export const ACCOUNT_SITE = 'https://ostel.test';

export interface StaticSite {
  origin: string;
  close(): Promise<void>;
}

export async function serveBundle(dist: string): Promise<StaticSite> {
  let origin = '';
  const server: Server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname));
    let file = join(dist, path);
    let body: Buffer;
    try {
      if (!file.startsWith(dist + '/')) throw new Error('outside the bundle');
      body = await readFile(file);
    } catch {
      file = join(dist, 'index.html');
      body = await readFile(file);
    }
    response.writeHead(200, {
      'Content-Type': TYPES[extname(file)] ?? 'text/html; charset=utf-8',
      'Content-Security-Policy': contentSecurityPolicy({ app: origin, accountSite: ACCOUNT_SITE }),
      'X-Content-Type-Options': 'nosniff',
      'Cache-Control': 'no-store',
    });
    response.end(body);
  });
  await new Promise<void>((ready) => server.listen(0, '127.0.0.1', ready));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    origin,
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
}
