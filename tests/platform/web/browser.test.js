// The game in a real browser: Debian's chromium, the bundle on localhost.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');
const {
  Game, QUIET, PANEL_MEMBERS, serve, start, stop, inContext, desktopReplay, saveLines, referenceScreen, referencePicture,
  referenceTune, pixelDifference, repo,
} = require('./harness');

let browser;
let server;
before(async () => ({ browser, server } = await start()));
after(() => stop(browser, server));
const withContext = (options, body) => inContext(browser, options, body);

describe('the page', { concurrency: Number(process.env.VALTAKOURA_WEB_JOBS || 2) }, () => {
  test('the title and the game screen are the window back end\'s pixels', () => withContext({}, async (context) => {
    // ?still holds the blink and the cursor where the reference has them.
    const game = await Game.open(context, server.url, `${QUIET}&still`);
    await game.waitFor('UUSI PELI');
    assert.equal(pixelDifference(await game.canvasRgb(), referenceScreen()), '', 'the title screen');
    await game.keys('Enter');
    await game.waitRow(22, 'NUOLET | ENTER | ESC');
    assert.equal(pixelDifference(await game.canvasRgb(), referenceScreen('Enter')), '', 'the game screen');
  }));

  test('the start-up pictures, the second after its colour shift, are the window back end\'s pixels', () =>
    withContext({}, async (context) => {
      const game = await Game.open(context, server.url, 'clock=43200&nosw&still');
      await game.waitStill();
      assert.equal(pixelDifference(await game.canvasRgb(), referencePicture()), '', 'the first picture');
      await game.keys('x');
      await game.waitStill();
      assert.equal(pixelDifference(await game.canvasRgb(), referencePicture('x')), '', 'the second picture');
    }));

  test('a whole week through the keyboard, its report, its questions and the panel after it', () =>
    withContext({}, async (context) => {
      const game = await Game.open(context, server.url);
      await game.waitFor('UUSI PELI');
      // With nothing focused, as after a click beside the screen, keys still play.
      await game.page.evaluate(() => document.activeElement.blur());
      await game.playFirstWeek();
      assert.deepEqual(game.errors, []);
    }));

  test('a save survives a reload, downloads as the desktop game writes it, and a damaged one is refused', () =>
    withContext({}, async (context) => {
      const game = await Game.open(context, server.url);
      await game.waitFor('UUSI PELI');
      await game.keys('Enter');
      await game.waitFor('Eduskuntatalo');
      await game.keys('ArrowUp', 'Enter');
      await game.waitFor('Veroja kertyi');
      await game.throughWeekEnd('Viikko  2', 'k');
      const panel = (await game.lines()).slice(5, 20);
      await game.keys('ArrowUp', 'Enter'); // from Seuraava viikko up to Tallenna peli
      await game.waitUntil(async () => (await game.stored()) === 1, 'the save in IndexedDB');
      const saved = await game.download('#save-download');
      const recording = await game.download('#recording-download');

      // The desktop game playing the same keys ends on the same save.
      assert.deepEqual(saveLines(saved), desktopReplay(recording).trimEnd().split('\n').slice(25));

      // A reload, LATAA PELI: the stored fields come back (a loaded game
      // starts again from week 1), and saving again writes the same file.
      await game.reloadAndLoad(panel);
      await game.keys(...Array(10).fill('ArrowDown'), 'Enter');
      await game.waitUntil(async () => (await game.stored()) === 1, 'the save in IndexedDB');
      assert.ok(saved.equals(await game.download('#save-download')), 'the loaded game saves differently');

      // Half a save is refused with the reader's reason; the stored one stays.
      await game.page.setInputFiles('#save-upload',
        { name: 'save1.tlk', mimeType: 'application/octet-stream', buffer: saved.subarray(0, saved.length >> 1) });
      await game.page.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.equal(await game.page.textContent('#status'), 'save1.tlk: Input past end of file');
      await game.page.reload();
      await game.waitFor('UUSI PELI');
      assert.ok(saved.equals(await game.download('#save-download')), 'the refused file touched the stored save');

      // The desktop game's save, loaded on the page, is the one LATAA PELI loads.
      const other = fs.readFileSync(path.join(repo, 'tests', 'replays', 'overthrown.save1.tlk'));
      await game.page.setInputFiles('#save-upload', { name: 'other.tlk', mimeType: 'application/octet-stream', buffer: other });
      await game.page.waitForFunction(() => document.getElementById('status').textContent.startsWith('other.tlk on nyt'));
      await game.page.reload();
      await game.waitFor('UUSI PELI');
      assert.ok(other.equals(await game.download('#save-download')), 'the uploaded save was not kept');
    }));

  test('a browser that keeps no save has the game say it could not save, and the game goes on', () =>
    withContext({}, async (context) => {
      // As in a private window that refuses storage.
      await context.addInitScript(() => Object.defineProperty(window, 'indexedDB', { value: undefined }));
      const game = await Game.open(context, server.url);
      await game.waitFor('UUSI PELI');
      assert.match(await game.page.textContent('#status'), /ei säilytä tallennusta/);
      await game.keys('Enter');
      await game.waitFor('Eduskuntatalo');
      await game.keys(...Array(10).fill('ArrowDown'), 'Enter');
      await game.waitFor('Peliä ei voitu tallentaa!');
      await game.keys('x');
      await game.waitRow(22, 'NUOLET | ENTER | ESC');
      assert.match((await game.lines())[0], /^Viikko  1 /);
      // A save file loaded there is refused with a reason.
      const other = fs.readFileSync(path.join(repo, 'tests', 'replays', 'overthrown.save1.tlk'));
      await game.page.setInputFiles('#save-upload', { name: 'other.tlk', mimeType: 'application/octet-stream', buffer: other });
      await game.waitUntil(async () => /other\.tlk: tämä selain ei säilytä tallennusta/.test(await game.page.textContent('#status')),
        'the refused upload said on the status line');
      assert.deepEqual(game.errors, []);
    }));

  test('a save the browser refuses to keep fails as on a full disk, the stored save kept whole', async () => {
    const other = fs.readFileSync(path.join(repo, 'tests', 'replays', 'overthrown.save1.tlk'));
    const ways = [
      {
        what: 'a full quota',
        reason: 'Levytilan kiintiö on täynnä',
        // Chromium holds to the quota an origin had when its storage was first used.
        before: (cdp) => cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(server.url).origin, quotaSize: 1 }),
        refuse: async () => {},
        mend: (game, cdp) => cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(server.url).origin }),
      },
      {
        what: 'IndexedDB failing the transaction after the new save went in',
        old: other,
        reason: 'Selain ei suostunut säilyttämään sitä (UnknownError)',
        before: async () => {},
        refuse: (game) => game.page.evaluate(() => {
          window.realGetAllKeys = IDBObjectStore.prototype.getAllKeys;
          IDBObjectStore.prototype.getAllKeys = () => { throw new DOMException('refused', 'UnknownError'); };
        }),
        mend: (game) => game.page.evaluate(() => { IDBObjectStore.prototype.getAllKeys = window.realGetAllKeys; }),
      },
    ];
    for (const way of ways) {
      await withContext({}, async (context) => {
        const cdp = await context.newCDPSession(await context.newPage());
        await way.before(cdp);
        const game = await Game.open(context, server.url);
        // The save as IndexedDB holds it and as the page's memory does: bytes or null.
        const kept = async () => game.page.evaluate(() => new Promise((resolve, reject) => {
          const { IDBFS } = window.valtakoura.game;
          const request = IDBFS.dbs['/save'].transaction([IDBFS.DB_STORE_NAME]).objectStore(IDBFS.DB_STORE_NAME)
            .get('/save/save1.tlk');
          request.onsuccess = () => resolve(request.result ? [...request.result.contents] : null);
          request.onerror = () => reject(request.error);
        }));
        const inMemory = async () => game.page.evaluate(() => {
          const { FS } = window.valtakoura.game;
          return FS.analyzePath('/save/save1.tlk').exists ? [...FS.readFile('/save/save1.tlk')] : null;
        });
        const old = way.old ? [...way.old] : null;
        await game.waitFor('UUSI PELI');
        if (way.old) {
          await game.page.setInputFiles('#save-upload', { name: 'old.tlk', mimeType: 'application/octet-stream', buffer: way.old });
          await game.waitUntil(async () => (await game.stored()) === 1, 'the uploaded save in IndexedDB');
        }
        const storedBefore = await game.stored();

        await way.refuse(game, cdp);
        await game.keys('Enter');
        await game.waitFor('Eduskuntatalo');
        await game.keys(...Array(10).fill('ArrowDown'), 'Enter');
        await game.waitFor('Peliä ei voitu tallentaa!');
        const notice = await game.lines();
        assert.ok(notice[1].startsWith(way.reason), `${way.what}: ${notice[1]}`);
        assert.ok(notice[2].startsWith('Vanha tallennus on ennallaan.'), `${way.what}: ${notice[2]}`);
        assert.deepEqual(await kept(), old, `${way.what}: the stored save changed`);
        assert.deepEqual(await inMemory(), old, `${way.what}: the page's save is not the stored one`);
        assert.match(await game.page.textContent('#status'), /Selain ei suostunut säilyttämään tallennusta/);
        await game.keys('x');
        await game.waitRow(22, 'NUOLET | ENTER | ESC');
        assert.match((await game.lines())[0], /^Viikko  1 /, way.what);

        // With the storage back the same save goes through.
        await way.mend(game, cdp);
        await game.keys('Enter');
        await game.waitUntil(async () => (await game.stored()) === storedBefore + 1, 'the save in IndexedDB');
        const saved = await inMemory();
        assert.notDeepEqual(saved, old, way.what);
        assert.deepEqual(await kept(), saved, `${way.what}: the new save is not the stored one`);
        assert.equal(await game.page.textContent('#status'), '', way.what);
        assert.deepEqual(game.errors, [], way.what);
      });
    }
  });

  test('?replay= ends on the screen and the save of the desktop game\'s replay', () => withContext({}, async (context) => {
    const recording = fs.readFileSync(path.join(repo, 'tests', 'replays', 'invasion.rec'));
    const game = await Game.open(context, server.url, 'replay=invasion.rec&speed=max&nosw');
    await game.page.waitForFunction(() => window.valtakoura?.page.endSave !== undefined, null, { timeout: 20000 });
    const lines = (text) => text.split(/\r?\n/).filter((line, i, all) => i < all.length - 1 || line !== '');
    const ended = async () => [...(await game.lines()), ...lines(await game.page.evaluate(() => window.valtakoura.page.endSave))];
    const desktop = lines(desktopReplay(recording));
    assert.deepEqual(await ended(), desktop);

    // The same recording dropped on a page replays the same.
    await game.page.goto(`${server.url}?${QUIET}&speed=max`);
    await game.waitFor('UUSI PELI');
    await game.page.evaluate((text) => {
      const data = new DataTransfer();
      data.items.add(new File([text], 'invasion.rec'));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    }, recording.toString('utf8'));
    await game.page.waitForURL(/replay=dropped/);
    await game.page.waitForFunction(() => window.valtakoura?.page.endSave !== undefined, null, { timeout: 20000 });
    assert.deepEqual(await ended(), desktop);
  }));

  test('?lang=en plays in English and the page remembers it', () => withContext({}, async (context) => {
    const game = await Game.open(context, server.url, 'lang=en&args=NOFOTO&nosw');
    await game.waitFor('NEW GAME');
    assert.equal(await game.page.textContent('#save-download'), 'Download the save');
    await game.page.goto(`${server.url}?args=NOFOTO&nosw`);
    await game.waitFor('NEW GAME');
    await game.page.selectOption('#language', 'fi');
    await game.page.waitForURL(/lang=fi/);
    await game.waitFor('UUSI PELI');
  }));

  test('the victory tune is sixteen WebAudio square waves at the game\'s notes, end to end', () =>
    withContext({}, async (context) => {
      await context.addInitScript(() => {
        window.tones = [];
        const create = AudioContext.prototype.createOscillator;
        AudioContext.prototype.createOscillator = function createOscillator() {
          const node = create.call(this);
          const tone = { type: '', hz: 0, start: null, stop: null };
          const start = node.start;
          const stop = node.stop;
          node.start = function (when) {
            Object.assign(tone, { type: node.type, hz: node.frequency.value, start: when });
            window.tones.push(tone);
            return start.call(this, when);
          };
          node.stop = function (when) {
            tone.stop = when;
            return stop.call(this, when);
          };
          return node;
        };
      });
      // The recorded game at its pace, so that the tones come at theirs.
      const game = await Game.open(context, server.url, 'replay=won.rec&nosw');
      // The tab's title says that a recording plays.
      await game.page.waitForFunction(() => document.title === 'Valtakoura II — toistetaan');
      await game.waitUntil(async () => (await game.page.evaluate(() => window.tones.length)) >= 16, 'sixteen tones', 30);
      await game.page.waitForTimeout(1000);
      const tones = await game.page.evaluate(() => window.tones);
      const want = referenceTune();
      assert.equal(tones.length, want.length, JSON.stringify(tones));
      tones.forEach((tone, i) => {
        assert.equal(tone.type, 'square');
        assert.equal(tone.hz, Math.fround(want[i].hz), `tone ${i + 1}'s frequency`);
        assert.ok(Math.abs(tone.stop - tone.start - want[i].seconds) < 1e-9, `tone ${i + 1} lasts ${tone.stop - tone.start}`);
        if (i > 0) assert.ok(Math.abs(tone.start - tones[i - 1].stop) < 1e-9, `tone ${i + 1} does not start as ${i} stops`);
      });
    }));

  test('with the server stopped, a reload starts the game and finds its save', async () => {
    const own = await serve();
    try {
      await withContext({}, async (context) => {
        const game = await Game.open(context, own.url, 'clock=43200&args=NOFOTO');
        await game.waitFor('UUSI PELI');
        await game.page.evaluate(() => navigator.serviceWorker.ready);
        // What a browser needs to install it as an app: the manifest and its icons.
        const manifest = await game.page.evaluate(async () => {
          const m = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
          const icons = await Promise.all(m.icons.map(async (icon) => (await fetch(icon.src)).ok && icon.sizes));
          return { ...m, icons };
        });
        assert.equal(manifest.display, 'standalone');
        assert.equal(manifest.background_color, '#000000');
        assert.ok(manifest.icons.includes('256x256'), JSON.stringify(manifest.icons));
        await game.keys('Enter');
        await game.waitFor('Eduskuntatalo');
        await game.keys(...Array(10).fill('ArrowDown'), 'Enter');
        await game.waitUntil(async () => (await game.stored()) === 1, 'the save in IndexedDB');
        await own.stop();
        await game.page.reload();
        await game.waitFor('UUSI PELI');
        await game.keys('ArrowDown', 'Enter');
        await game.waitRow(22, 'NUOLET | ENTER | ESC');
      });
    } finally {
      await own.stop().catch(() => {});
    }
  });

  test('on a touch screen the on-screen keys play a week, held either way', () =>
    withContext({ viewport: { width: 390, height: 800 }, hasTouch: true, isMobile: true }, async (context) => {
      const game = await Game.open(context, server.url);
      await game.waitFor('UUSI PELI');
      const fits = async () => {
        const view = game.page.viewportSize();
        for (const selector of ['#screen', '#touch']) {
          const box = await game.page.locator(selector).boundingBox();
          assert.ok(box && box.x >= 0 && box.y >= 0 && box.x + box.width <= view.width + 0.5 &&
            box.y + box.height <= view.height + 0.5, `${selector} ${JSON.stringify(box)} in ${JSON.stringify(view)}`);
        }
      };
      await fits();
      const tap = (key) => game.page.tap(`#touch button[data-key="${key}"]`);
      await tap('Enter');
      await game.waitFor('Eduskuntatalo');
      await tap('ArrowUp');
      await tap('Enter');
      await game.waitFor('Veroja kertyi');
      const offered = [];
      await game.throughWeekEnd('Viikko  2', 'k', {
        key: () => tap('Enter'),
        type: async (answer) => {
          // The keys follow the screen a moment after it is drawn.
          await game.page.waitForFunction(() => document.getElementById('letters').textContent !== '', null,
            { timeout: 2000 }).catch(() => {});
          offered.push(await game.page.textContent('#letters'));
          await game.page.fill('#answer', answer);
          await game.page.tap('#typed button[type="submit"]');
        },
      });
      await game.waitRow(7, PANEL_MEMBERS);
      assert.ok(offered.includes('KE'), `the letters at the questions: ${JSON.stringify(offered)}`);
      await game.page.setViewportSize({ width: 800, height: 390 });
      await game.page.waitForTimeout(200);
      await fits();
    }));
});

// Alone, after the others: another page's work would be counted as its.
describe('the idle page', () => {
  test('an idle tab costs no CPU and asks for no animation frames', () => withContext({}, async (context) => {
    await context.addInitScript(() => {
      window.animationFrames = 0;
      const request = window.requestAnimationFrame;
      window.requestAnimationFrame = (f) => { window.animationFrames++; return request(f); };
    });
    const game = await Game.open(context, server.url);
    const cdp = await context.newCDPSession(game.page);
    await cdp.send('Performance.enable');
    const busy = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const idle = async (where) => {
      await game.page.waitForTimeout(500);
      const frames = await game.page.evaluate(() => window.valtakoura.page.frames);
      const cpu = await busy();
      await game.page.waitForTimeout(5000);
      const used = (await busy()) - cpu;
      assert.ok(used < 0.05, `${where}: ${(used * 1000).toFixed(1)} ms of CPU in 5 s`);
      assert.equal(await game.page.evaluate(() => window.animationFrames), 0, `${where}: animation frames`);
      return (await game.page.evaluate(() => window.valtakoura.page.frames)) - frames;
    };
    await game.waitFor('UUSI PELI');
    assert.equal(await idle('the title'), 0, 'the title, where nothing changes, was drawn again');
    await game.keys('Enter');
    await game.waitFor('Eduskuntatalo');
    await game.keys('Escape');
    await game.waitRow(1, 'Oletko varma ? (k/e)');
    // The cursor blinks there: the canvas changes at its rate (a turn every
    // 8 frames of the text mode at 70 Hz), no faster.
    const blinks = await idle('a question');
    const turns = 5 / (8 / 70);
    assert.ok(blinks > turns / 2 && blinks <= turns + 1, `${blinks} updates in 5 s at a question`);
  }));
});
