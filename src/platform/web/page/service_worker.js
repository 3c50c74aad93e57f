// The service worker's registration (the worker is sw.js), and the notice
// that a new build is ready: the page runs the build it started with
// until its player reloads it.
import { params } from './address.js';
import { notify } from './bar.js';
import { leave, mayLeave } from './leaving.js';
import { tr } from './words.js';

let reloading = false;

const offerReload = (worker) => {
  notify(tr('Pelistä on uusi versio.'), tr('Käynnistä uusi versio'), () => {
    if (!mayLeave(tr('Peli on tallentamatta, ja se menetetään, jos sivu ladataan uudelleen. Ladataanko silti?'))) return;
    reloading = true;
    // Taken over already (by another tab): the page has only to reload.
    if (worker.state === 'activated' || worker.state === 'redundant') leave(() => location.reload());
    else worker.postMessage('take over');
  });
};

export const registerServiceWorker = () => {
  if (!('serviceWorker' in navigator) || location.protocol === 'file:' || params.has('nosw')) return;
  const container = navigator.serviceWorker;
  container.addEventListener('controllerchange', () => { if (reloading) leave(() => location.reload()); });
  // The worker's own file is always asked of the server, so that a new
  // build is found on the next visit.
  container.register('sw.js', { updateViaCache: 'none' }).then((registration) => {
    // A new build is offered only to a page some build controls: on a
    // first visit the page is the newest there is.
    const waitFor = (worker) => {
      if (!worker || !container.controller) return;
      if (worker.state === 'installed') offerReload(worker);
      else worker.addEventListener('statechange', () => { if (worker.state === 'installed') offerReload(worker); });
    };
    waitFor(registration.waiting || registration.installing);
    registration.addEventListener('updatefound', () => waitFor(registration.installing));
    // A page left open is asked again when its player comes back to it.
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState === 'visible') registration.update().catch(() => {});
    });
  }).catch(() => {});
};
