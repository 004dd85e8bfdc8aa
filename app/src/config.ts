// Addresses that are settings of the build (VITE_* variables at build time).
export const ACCOUNT_SITE_ORIGIN: string = import.meta.env.VITE_ACCOUNT_SITE_ORIGIN || 'https://ostel.com';

// The account site's page that sends a user on to the VPS provider.
export const VPS_PROVIDER_URL: string = import.meta.env.VITE_VPS_PROVIDER_URL || `${ACCOUNT_SITE_ORIGIN}/vps`;

export const DEVICES_URL = `${ACCOUNT_SITE_ORIGIN}/settings/devices`;
