// The Telegram link of the notifications: exactly a bot link with a start
// code, matched on the text itself so that nothing a URL parser would tidy up
// slips through. (Every address also passes openUrl's https check.)
// Telegram's public short-link host, a bot name of 5 to 32 characters and a start code.
const TELEGRAM_BOT_LINK = /^https:\/\/t\.me\/[A-Za-z0-9_]{5,32}\?start=[A-Za-z0-9_-]{1,64}$/;

export function isTelegramBotLink(text: string): boolean {
  return TELEGRAM_BOT_LINK.test(text);
}
