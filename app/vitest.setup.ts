// Unit tests run as a Russian-speaking user of the desktop, the interface's
// default, unless a test chooses otherwise; jsdom alone reports English.
// (Tests in the node environment have no navigator.)
if (typeof navigator !== 'undefined') {
  Object.defineProperty(navigator, 'languages', { value: ['ru-RU'], configurable: true });
  Object.defineProperty(navigator, 'language', { value: 'ru-RU', configurable: true });
}
