// The page's content security policy, as the desktop window serves it
// (app/platform/src/app_context.cpp builds the same text): scripts only from
// the application's own origin, no inline script, connections only to the
// bridge and the account site. The development server adds its own origins.
export interface PolicyOrigins {
  app: string;
  accountSite: string;
  devServer?: string; // "localhost:1421" while developing
}

export function contentSecurityPolicy({ app, accountSite, devServer }: PolicyOrigins): string {
  const connect = ["'self'", 'ipc:', app, accountSite];
  if (devServer) connect.push(`ws://${devServer}`, `http://${devServer}`);
  return [
    "default-src 'self'",
    `img-src 'self' data: asset: ${app}`,
    "font-src 'self' data:",
    "style-src 'self' 'unsafe-inline'",
    "script-src 'self'",
    `connect-src ${connect.join(' ')}`,
  ].join('; ');
}
