// The service worker (sw.js) keeps the bundle for offline play.
import { params } from './address.js';

export const registerServiceWorker = () => {
  if ('serviceWorker' in navigator && location.protocol !== 'file:' && !params.has('nosw'))
    navigator.serviceWorker.register('sw.js').catch(() => {});
};
