// Replies the journeys share.
export const SIGNED_OUT = { logged_in: false, vps_connected: false, vps_host: null, locale: null };
export const SIGNED_IN = { logged_in: true, vps_connected: false, vps_host: null, locale: null };
export const PAIRED = { logged_in: true, vps_connected: true, vps_host: '203.0.113.10', locale: null };

export const DEVICE_CODE = {
  device_code: 'dev-code-1',
  user_code: 'WDJB-MJHT',
  verification_uri: 'https://ostel.test/device',
  verification_uri_complete: 'https://ostel.test/device?user_code=WDJB-MJHT',
  interval: 5,
  expires_in: 600,
};
