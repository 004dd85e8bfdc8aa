export default {
  app: {
    title: 'OSTEL Talvor',
    alive: 'The application is running',
    version: 'Version {version}',
    platform: 'Platform: {platform}',
    starting: 'Starting…',
    failed: 'Could not reach the application: {reason}',
  },
};
