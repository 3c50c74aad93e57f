// The game so far shared as a link (link.js writes it): shown to be
// copied, and put on the clipboard where the browser lets the page.
import { say } from './bar.js';
import { LARGEST_LINK, linkData } from './link.js';
import { recordingOnShow } from './replay.js';
import { gameFile } from './saves.js';
import { showWords, tr } from './words.js';

const share = document.createElement('button');
share.id = 'share';
document.getElementById('recording-download').after(' ', share);
const shared = document.createElement('p');
shared.id = 'shared';
shared.hidden = true;
const sharedLink = document.createElement('input');
sharedLink.id = 'shared-link';
sharedLink.readOnly = true;
shared.append(sharedLink);
document.getElementById('status').before(shared);
showWords(() => {
  share.textContent = tr('Jaa peli linkkinä');
  // TRANSLATORS: the field that holds the link to a shared game.
  sharedLink.setAttribute('aria-label', tr('Linkki peliin'));
});

const shareLink = async () => {
  const recording = gameFile(recordingOnShow());
  if (!recording) {
    say(tr('Jaettavaa peliä ei vielä ole.'));
    return;
  }
  const data = await linkData(recording);
  if (data.length > LARGEST_LINK) {
    say(tr('Peli on liian pitkä linkiksi: lataa sen nauhoitus.'));
    return;
  }
  const link = new URL(location.pathname, location.href);
  link.hash = `replay=${data}`;
  sharedLink.value = link.href;
  shared.hidden = false;
  sharedLink.focus();
  sharedLink.select();
  const kilobytes = (link.href.length / 1024).toFixed(1);
  try {
    await navigator.clipboard.writeText(link.href);
    say(tr('Linkki peliin ({size} kt) on leikepöydällä.', { size: kilobytes }));
  } catch {
    say(tr('Linkki peliin ({size} kt) on alla: kopioi se.', { size: kilobytes }));
  }
};
share.addEventListener('click', () => {
  shareLink().catch((err) => say(String(err.message || err)));
});
