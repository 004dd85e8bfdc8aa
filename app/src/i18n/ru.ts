export default {
  app: {
    title: 'OSTEL Talvor',
    alive: 'Приложение запущено',
    version: 'Версия {version}',
    platform: 'Платформа: {platform}',
    starting: 'Запуск…',
    failed: 'Не удалось связаться с приложением: {reason}',
  },
};
