// The page plays the same in Chromium, Firefox and WebKit: the same
// pixels, the same week, the same save, offline, and the same replay.
// Chromium goes first; every other engine's canvas must equal its.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');
const {
  Game, QUIET, serve, desktopReplay, saveLines, referenceScreen, referencePicture, pixelDifference, repo, slowdown,
} = require('./harness');
const { ENGINES, start } = require('./engines');

const SAVE = '/save/save1.tlk';
const replays = path.join(repo, 'tests', 'replays');
// As QUIET, with the service worker.
const CACHED = QUIET.split('&').filter((part) => part !== 'nosw').join('&');
// A hung browser fails its test instead of the whole run's time.
const within = { timeout: 120000 * slowdown };

// Chromium's canvas at each point of the scenarios.
const chromiumCanvas = new Map();

// The colours of a box of a PNG, the most common first, as #rrggbb.
const coloursIn = (png, { x, y, width, height }) => {
  const rgb = execFileSync('convert', ['png:-', '-crop', `${width}x${height}+${x}+${y}`, '+repage', '-depth', '8', 'rgb:-'],
    { input: png, maxBuffer: 64 << 20 });
  const counts = new Map();
  for (let i = 0; i < rgb.length; i += 3) {
    const colour = `#${rgb.subarray(i, i + 3).toString('hex')}`;
    counts.set(colour, (counts.get(colour) || 0) + 1);
  }
  return [...counts].sort((a, b) => b[1] - a[1]).map(([colour]) => colour);
};

for (const engine of ENGINES) {
  describe(`in ${engine}`, () => {
    let browser;
    before(async () => { browser = await start(engine); }, within);
    after(async () => { await browser?.close(); });

    // A page of the game on a server of its own: an origin of its own, so
    // that no test sees another's save, storage or service worker.
    const play = async (query, body, files = {}) => {
      const server = await serve(files);
      const page = await browser.newPage();
      try {
        const game = new Game(page);
        game.errors = page.errors ?? [];
        await page.goto(`${server.url}?${query}`);
        await body(game, page, server);
        if (page.errors) assert.deepEqual(page.errors, []);
      } finally {
        await page.close();
        await server.stop();
      }
    };

    // The canvas now: the window back end's where it has one, and Chromium's.
    const samePixels = async (game, point, reference) => {
      const rgb = await game.canvasRgb();
      if (reference) assert.equal(pixelDifference(rgb, reference), '', `${point}, against the window back end`);
      if (engine === 'chromium') {
        chromiumCanvas.set(point, rgb);
        return;
      }
      assert.ok(chromiumCanvas.has(point), `Chromium showed no ${point} to compare with`);
      assert.equal(pixelDifference(rgb, chromiumCanvas.get(point)), '', `${point}, against Chromium`);
    };

    const bytes = async (page, file) => Buffer.from(await page.evaluate(
      (at) => (window.valtakoura.game.FS.analyzePath(at).exists ? [...window.valtakoura.game.FS.readFile(at)] : []), file));

    test('the start-up pictures, the title and the game screen, pixel for pixel', within, () =>
      play('clock=43200&nosw&still', async (game, page) => {
        assert.equal(await page.evaluate(() => document.title), 'Valtakoura II');
        await game.waitStill();
        await samePixels(game, 'the first start-up picture', referencePicture());
        await game.keys('x');
        await game.waitStill();
        await samePixels(game, 'the second start-up picture', referencePicture('x'));
        await game.keys('x');
        await game.waitFor('UUSI PELI');
        await samePixels(game, 'the title', referenceScreen());
        await game.keys('Enter');
        await game.waitRow(22, 'NUOLET | ENTER | ESC');
        await samePixels(game, 'the game screen', referenceScreen('Enter'));
      }));

    test('the language list is drawn in the page\'s colours, not the engine\'s', within, () =>
      play(QUIET, async (game, page) => {
        await game.waitFor('UUSI PELI');
        const box = await page.evaluate(() => {
          const r = document.getElementById('language').getBoundingClientRect();
          return { x: r.x, y: r.y, width: r.width, height: r.height };
        });
        // Inside its border, mostly its background.
        const inside = {
          x: Math.ceil(box.x) + 2, y: Math.ceil(box.y) + 2, width: Math.floor(box.width) - 4, height: Math.floor(box.height) - 4,
        };
        const colours = coloursIn(await page.screenshot(), inside);
        assert.equal(colours[0], '#222222', `the list's colours: ${colours.slice(0, 4).join(' ')}`);
      }));

    test('a week, its report, its questions and the panel after it', within, () =>
      play(`${QUIET}&still`, async (game) => {
        await game.waitFor('UUSI PELI');
        await game.playFirstWeek();
        await samePixels(game, 'the panel after a week');
      }));

    test('a save is the desktop game\'s, survives a reload, loads, and a save file from the desktop replaces it', within, () =>
      play(QUIET, async (game, page) => {
        await game.waitFor('UUSI PELI');
        await game.playFirstWeek();
        const panel = (await game.lines()).slice(5, 20);
        await game.keys('ArrowUp', 'Enter'); // from Seuraava viikko up to Tallenna peli
        await game.waitUntil(async () => (await game.stored()) === 1, 'the save in IndexedDB');
        const saved = await bytes(page, SAVE);
        const recording = await bytes(page, '/tmp/valtakoura.rec');
        assert.deepEqual(saveLines(saved), desktopReplay(recording).trimEnd().split('\n').slice(25));

        await game.reloadAndLoad(panel);
        await game.keys(...Array(10).fill('ArrowDown'), 'Enter');
        await game.waitUntil(async () => (await game.stored()) === 1, 'the save in IndexedDB');
        assert.ok(saved.equals(await bytes(page, SAVE)), 'the loaded game saves differently');

        const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'valtakoura-upload-'));
        try {
          const other = fs.readFileSync(path.join(replays, 'overthrown.save1.tlk'));
          fs.writeFileSync(path.join(dir, 'other.tlk'), other);
          await page.upload('#save-upload', path.join(dir, 'other.tlk'));
          await game.waitUntil(async () => (await page.evaluate(() => document.getElementById('status').textContent))
            .startsWith('other.tlk on nyt'), 'the uploaded save taken');
          await page.reload();
          await game.waitFor('UUSI PELI');
          assert.ok(other.equals(await bytes(page, SAVE)), 'the uploaded save was not kept');
        } finally {
          fs.rmSync(dir, { recursive: true, force: true });
        }
      }));

    test('with the server stopped, a reload starts the game from the service worker and finds its save', within, () =>
      play(CACHED, async (game, page, server) => {
        await game.waitFor('UUSI PELI');
        // Once activated, it holds the whole bundle.
        assert.equal(await page.evaluate(async () => {
          const worker = (await navigator.serviceWorker.ready).active;
          while (worker.state === 'activating') await new Promise((resolve) => { worker.onstatechange = resolve; });
          return worker.state;
        }), 'activated');
        await game.keys('Enter');
        await game.waitFor('Eduskuntatalo');
        await game.keys(...Array(10).fill('ArrowDown'), 'Enter');
        await game.waitUntil(async () => (await game.stored()) === 1, 'the save in IndexedDB');
        await server.stop();
        await page.reload();
        await game.waitFor('UUSI PELI');
        await game.keys('ArrowDown', 'Enter');
        await game.waitRow(22, 'NUOLET | ENTER | ESC');
      }));

    test('?replay= ends on the screen and the save of the desktop game\'s replay', within, () => {
      const recording = fs.readFileSync(path.join(replays, 'invasion.rec'));
      return play('replay=invasion.rec&speed=max&nosw&still', async (game, page) => {
        await game.waitUntil(async () => page.evaluate(() => window.valtakoura?.page.endSave !== undefined),
          'the replay to end', 30);
        const lines = (text) => text.split(/\r?\n/).filter((line, i, all) => i < all.length - 1 || line !== '');
        const ended = [...(await game.lines()), ...lines(await page.evaluate(() => window.valtakoura.page.endSave))];
        assert.deepEqual(ended, lines(desktopReplay(recording)));
        await samePixels(game, 'the last screen of a replay');
      }, { 'invasion.rec': recording });
    });
  });
}
