// Takes the README's picture of the browser game: the page in headless
// Chromium at 1400 x 900, on a new game's panel.
// Usage: node tools/web_screenshot.js OUT.png   (after ./play --web has built it)
'use strict';

const path = require('node:path');
const { Game, launch, serve } = require(path.join(__dirname, '..', 'tests', 'platform', 'web', 'harness'));

(async () => {
  const browser = await launch();
  const server = await serve();
  try {
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 }, locale: 'fi-FI' });
    const game = await Game.open(context, server.url, 'clock=43200&nofoto&nosw&still');
    await game.waitFor('UUSI PELI');
    await game.keys('Enter');
    await game.waitRow(22, 'NUOLET | ENTER | ESC');
    await game.page.screenshot({ path: process.argv[2] || 'web-page.png' });
  } finally {
    await server.stop();
    await browser.close();
  }
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
