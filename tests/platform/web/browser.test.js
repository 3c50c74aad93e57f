// The game in a real browser: Debian's chromium, the bundle on localhost.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { after, before, describe, test } = require('node:test');
const {
  Game, QUIET, serve, start, stop, inContext, writeBuild, desktopReplay, saveLines, referenceScreen,
  referencePicture, referenceTune, pixelDifference, repo,
} = require('./harness');

let browser;
let server;
before(async () => ({ browser, server } = await start()));
after(() => stop(browser, server));
const withContext = (options, body) => inContext(browser, options, body);

// The files IndexedDB holds for the page: { path: bytes }.
const storedFiles = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const open = indexedDB.open('/save');
  // None there: none is made.
  open.onupgradeneeded = () => open.transaction.abort();
  open.onerror = () => (open.error.name === 'AbortError' ? resolve({}) : reject(open.error));
  open.onsuccess = () => {
    const files = {};
    const t = open.result.transaction(['FILE_DATA']);
    t.objectStore('FILE_DATA').openCursor().onsuccess = (e) => {
      const cursor = e.target.result;
      if (!cursor) return;
      files[cursor.key] = [...cursor.value.contents];
      cursor.continue();
    };
    t.oncomplete = () => {
      open.result.close();
      resolve(files);
    };
    t.onabort = () => reject(t.error);
  };
}));
// The save as IndexedDB holds it, as bytes, or null.
const storedSave = async (page) => (await storedFiles(page))['/save/save1.tlk'] ?? null;

// Says no to every question the page asks (confirm, beforeunload): the
// kinds asked, in turn.
const refuseDialogs = (page) => {
  const asked = [];
  page.on('dialog', (dialog) => {
    asked.push(dialog.type());
    dialog.dismiss().catch(() => {});
  });
  return asked;
};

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
      const panel = await game.saveSecondWeek();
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

      // Half a save is refused in plain words; the stored one stays.
      await game.page.setInputFiles('#save-upload',
        { name: 'save1.tlk', mimeType: 'application/octet-stream', buffer: saved.subarray(0, saved.length >> 1) });
      await game.page.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.equal(await game.page.textContent('#status'),
        'save1.tlk on vioittunut rivillä 2. Tallennettu peli säilyy ennallaan.');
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
        const kept = () => storedSave(game.page);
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

    // Played again, the game is the player's own, and so is the recording downloaded.
    await game.page.click('#again');
    await game.waitFor('UUSI PELI');
    await game.keys('Enter');
    await game.waitFor('Eduskuntatalo');
    const own = await game.download('#recording-download');
    assert.match(own.toString('utf8'), /^valtakoura-recording /);
    assert.ok(!own.equals(recording), 'the recording downloaded is the one replayed');
  }));

  test('?lang=en plays in English and the page remembers it', () => withContext({}, async (context) => {
    const game = await Game.open(context, server.url, 'lang=en&nofoto&nosw');
    await game.waitFor('NEW GAME');
    assert.equal(await game.page.textContent('#save-download'), 'Download the save');
    await game.page.goto(`${server.url}?nofoto&nosw`);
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

  test('the sound rests while nothing sounds and wakes for the next tone, which sounds whole from then', () =>
    withContext({}, async (context) => {
      await context.addInitScript(() => {
        window.contexts = [];
        window.tones = [];
        const Original = window.AudioContext;
        window.AudioContext = class extends Original {
          constructor(...args) {
            super(...args);
            window.contexts.push(this);
          }
          createOscillator() {
            const node = super.createOscillator();
            const start = node.start;
            const stop = node.stop;
            const tone = { at: this.currentTime, state: this.state };
            node.start = function (when) { tone.start = when; window.tones.push(tone); return start.call(this, when); };
            node.stop = function (when) { tone.stop = when; return stop.call(this, when); };
            return node;
          }
        };
      });
      const game = await Game.open(context, server.url);
      await game.waitFor('UUSI PELI');
      const state = () => game.page.evaluate(() => window.contexts.map((c) => c.state).join());
      await game.keys('ArrowDown');  // the first key makes the sound's context
      await game.waitUntil(async () => (await state()) === 'suspended', 'the silent context to rest', 5);
      await game.page.evaluate(() => window.valtakoura.page.tone(440, 0.25));
      await game.waitUntil(async () => (await state()) === 'running', 'the context to wake for a tone', 5);
      const [tone] = await game.page.evaluate(() => window.tones);
      // Set once the context runs (its clock jumps as it wakes), at its
      // clock's time then: it starts as the context wakes and sounds whole.
      assert.equal(tone.state, 'running');
      assert.ok(Math.abs(tone.start - tone.at) < 0.05, JSON.stringify(tone));
      assert.ok(Math.abs(tone.stop - tone.start - 0.25) < 1e-9, JSON.stringify(tone));
      await game.waitUntil(async () => (await state()) === 'suspended', 'the context to rest after the tone', 5);
      assert.equal(await game.page.evaluate(() => window.contexts.length), 1);
    }));

  test('a first visit downloads each file once: the service worker keeps what the page loaded', async () => {
    const own = await serve({}, { log: true });
    try {
      await withContext({}, async (context) => {
        const page = await context.newPage();
        await page.goto(own.url);
        await page.evaluate(async () => {
          const registration = await navigator.serviceWorker.ready;
          return registration.active.state;
        });
        const sent = own.sent();
        const twice = sent.map(([, where]) => where).filter((where, i, all) => all.indexOf(where) !== i);
        assert.deepEqual(twice, [], 'asked for again');
        assert.deepEqual(sent.filter(([code]) => code !== '200'), [], 'not answered whole');
        assert.ok(sent.some(([, where]) => where === '/valtakoura.wasm'), JSON.stringify(sent));
        // Nor what only some players need: another language, the icons of an installed app.
        assert.deepEqual(sent.filter(([, where]) => /\.mo$|valtakoura-(?!48)[^.]*\.png$/.test(where)), []);
      });
    } finally {
      await own.stop();
    }
  });

  test('with the network stalled or gone, a reload starts the game and finds its save', async () => {
    const own = await serve();
    try {
      await withContext({}, async (context) => {
        const game = await Game.open(context, own.url, 'clock=43200&nofoto');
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
        // A network that takes the connection and never answers, then none.
        await own.stall();
        await game.page.reload();
        await game.waitFor('UUSI PELI');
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

  test('another language and the app\'s icons are downloaded when asked for, then play offline', async () => {
    const own = await serve({}, { log: true });
    try {
      await withContext({}, async (context) => {
        const game = await Game.open(context, own.url, 'lang=en&clock=43200&nofoto');
        await game.waitFor('NEW GAME');
        await game.page.evaluate(() => navigator.serviceWorker.ready);
        const icons = () => game.page.evaluate(async () => {
          const m = await (await fetch('manifest.webmanifest')).json();
          return Promise.all(m.icons.map(async (icon) => (await fetch(icon.src)).status));
        });
        // The browser asks for the icons of a page it installs; a page the
        // worker controls is answered from its cache from then on.
        await game.page.reload();
        await game.waitFor('NEW GAME');
        assert.ok((await icons()).every((status) => status === 200));
        assert.deepEqual(own.sent().map(([, where]) => where).filter((where, i, all) => all.indexOf(where) !== i), [],
          'asked for again');
        await own.stop();
        await game.page.reload();
        await game.waitFor('NEW GAME');
        assert.ok((await icons()).every((status) => status === 200));
        assert.equal(await game.page.evaluate(() => document.documentElement.lang), 'en');
      });
      // Offline before it was ever fetched: the game is in Finnish, and says so in English.
      await withContext({}, async (context) => {
        await context.route('**/en.mo', (route) => route.abort());
        const game = await Game.open(context, server.url, 'lang=en&clock=43200&nofoto&nosw');
        await game.waitFor('UUSI PELI');
        assert.equal(await game.page.textContent('#status'),
          'This language\'s words could not be fetched, so the game is in Finnish.');
        assert.equal(await game.page.evaluate(() => document.documentElement.lang), 'fi');
      });
    } finally {
      await own.stop().catch(() => {});
    }
  });

  test('two tabs share the stored save: each loads and downloads the latest one', () => withContext({}, async (context) => {
    // B is opened before any save, A plays a week and saves it.
    const b = await Game.open(context, server.url);
    await b.waitFor('UUSI PELI');
    const a = await Game.open(context, server.url);
    await a.waitFor('UUSI PELI');
    const panel = await a.saveSecondWeek();
    const first = await a.download('#save-download');

    // B's LATAA PELI loads it, and B's download is it.
    await b.page.bringToFront();
    await b.keys('ArrowDown', 'Enter');
    await b.waitRow(22, 'NUOLET | ENTER | ESC');
    const economy = (rows) => rows.filter((line) => !line.includes('Talouden kunto'));
    assert.deepEqual(economy((await b.lines()).slice(5, 20)), economy(panel), "B did not load A's save");
    assert.ok(first.equals(await b.download('#save-download')), "B's download is not A's save");

    // A saves another week: B, which has not touched it, downloads that one.
    await a.page.bringToFront();
    await a.keys('ArrowDown', 'Enter'); // from Tallenna peli down to Seuraava viikko
    await a.waitFor('Veroja kertyi');
    await a.throughWeekEnd('Viikko  3', 'k');
    await a.keys('ArrowUp', 'Enter');
    await a.waitUntil(async () => (await a.stored()) === 2, "A's second save in IndexedDB");
    const second = await a.download('#save-download');
    assert.ok(!second.equals(first));
    assert.ok(second.equals(await b.download('#save-download')), "B's download is not A's latest save");
    assert.deepEqual([...a.errors, ...b.errors], []);
  }));

  test('the language list gives keys back to the game, and leaving an unsaved game asks first', () =>
    withContext({}, async (context) => {
      const game = await Game.open(context, server.url);
      const asked = refuseDialogs(game.page);
      await game.waitFor('UUSI PELI');
      // Clicked and closed, the list takes no keys: they play, and the
      // screen has its focus back.
      await game.page.click('#language');
      await game.keys('Escape', 'ArrowDown', 'ArrowUp', 'Enter');
      await game.waitFor('Eduskuntatalo');
      assert.equal(await game.page.evaluate(() => document.activeElement.id), 'screen');
      assert.doesNotMatch(game.page.url(), /lang=/);

      // With a game played, another language, a dropped recording, a
      // shared link pasted into the address and closing the page each
      // ask; told no, the game goes on.
      await game.page.selectOption('#language', 'en');
      await game.page.waitForTimeout(300);
      assert.deepEqual(asked, ['confirm']);
      assert.equal(await game.page.inputValue('#language'), 'fi');
      assert.equal(await game.page.evaluate(() => document.activeElement.id), 'screen');
      const recording = fs.readFileSync(path.join(repo, 'tests', 'replays', 'invasion.rec'), 'utf8');
      await game.page.evaluate((text) => {
        const data = new DataTransfer();
        data.items.add(new File([text], 'invasion.rec'));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
      }, recording);
      await game.page.waitForTimeout(300);
      await game.page.evaluate(() => {
        window.stayed = true;
        location.hash = 'replay=AAAA';
      });
      await game.page.waitForTimeout(300);
      assert.equal(await game.page.evaluate(() => window.stayed), true, 'the pasted link reloaded the page');
      await game.page.close({ runBeforeUnload: true });
      await game.page.waitForTimeout(500);
      assert.deepEqual(asked, ['confirm', 'confirm', 'confirm', 'beforeunload']);
      assert.ok(!game.page.isClosed(), 'the page closed with its game unsaved');
      assert.doesNotMatch(new URL(game.page.url()).search, /lang=|replay=/);

      // Saved, the page closes without a word.
      await game.keys(...Array(10).fill('ArrowDown'), 'Enter');
      await game.waitUntil(async () => (await game.stored()) === 1, 'the save in IndexedDB');
      await game.page.close({ runBeforeUnload: true });
      await game.page.waitForEvent('close', { timeout: 5000 });
      assert.deepEqual(asked, ['confirm', 'confirm', 'confirm', 'beforeunload']);
    }));

  test('the address takes only what the README lists', () => withContext({}, async (context) => {
    // An old link's command line would record over the save, or put a
    // file beside it that every save then keeps.
    const game = await Game.open(context, server.url,
      `clock=43200&nosw&args=${encodeURIComponent('NOFOTO --record /save/extra.bin')}&x=1`);
    await game.page.waitForFunction(() => document.getElementById('status').textContent.includes('?args='));
    assert.equal(await game.page.textContent('#status'),
      'Sivun osoite ei ota vastaan näitä: ?args=, ?x=; ne jätettiin pois.');
    // Without NOFOTO the start-up pictures come first.
    await game.waitStill();
    assert.doesNotMatch(await game.text(), /UUSI PELI/);
    await game.keys('x');
    await game.waitStill();
    await game.keys('x');
    await game.waitFor('UUSI PELI');
    await game.keys('Enter');
    await game.waitFor('Eduskuntatalo');
    await game.keys(...Array(10).fill('ArrowDown'), 'Enter');
    await game.waitUntil(async () => (await game.stored()) === 1, 'the save in IndexedDB');
    assert.deepEqual(Object.keys(await storedFiles(game.page)), ['/save/save1.tlk']);
    assert.deepEqual(game.errors, []);
  }));

  test('a ?lang= without a catalogue is said, neither used nor remembered', () => withContext({}, async (context) => {
    const game = await Game.open(context, server.url, `lang=en&${QUIET}`);
    await game.waitFor('NEW GAME');
    const remembered = () => game.page.evaluate(() => localStorage.getItem('valtakoura-lang'));
    for (const code of ['xx', 'constructor', '__proto__', 'toString']) {
      await game.page.goto(`${server.url}?lang=${code}&${QUIET}`);
      // The language chosen before plays on.
      await game.waitFor('NEW GAME');
      assert.equal(await game.page.textContent('#status'), `There is no language '${code}'; the languages are fi, en.`);
      assert.equal(await game.page.textContent('#save-download'), 'Download the save', code);
      assert.equal(await game.page.textContent('#mute'), 'Sound on', code);
      assert.equal(await remembered(), 'en', code);
    }
    // A language remembered by another page before is dropped.
    await game.page.evaluate(() => localStorage.setItem('valtakoura-lang', 'xx'));
    await game.page.goto(`${server.url}?${QUIET}`);
    await game.waitFor('UUSI PELI');
    assert.equal(await game.page.textContent('#save-download'), 'Lataa tallennus');
    assert.equal(await remembered(), null);
    assert.deepEqual(game.errors, []);
  }));

  test('a save file handed over is refused in plain words, by its size before it is read', () =>
    withContext({}, async (context) => {
      await context.addInitScript(() => {
        window.readFiles = 0;
        for (const name of ['arrayBuffer', 'text', 'stream']) {
          const read = Blob.prototype[name];
          Blob.prototype[name] = function reading(...args) {
            window.readFiles++;
            return read.apply(this, args);
          };
        }
      });
      const game = await Game.open(context, server.url, `lang=en&${QUIET}`);
      await game.waitFor('NEW GAME');
      const hand = async (name, buffer) => {
        await game.page.evaluate(() => { document.getElementById('status').textContent = ''; });
        await game.page.setInputFiles('#save-upload', { name, mimeType: 'application/octet-stream', buffer });
        await game.page.waitForFunction(() => document.getElementById('status').textContent !== '');
        return game.page.textContent('#status');
      };
      const save = fs.readFileSync(path.join(repo, 'tests', 'replays', 'overthrown.save1.tlk'));
      const icon = fs.readFileSync(path.join(repo, 'assets', 'valtakoura-48.png'));
      const none = 'There is no stored save, and none was made.';
      assert.equal(await hand('big.tlk', Buffer.alloc(64 * 1024 + 1, '1')),
        `big.tlk is over 64 KiB, too large for a save of this game. ${none}`);
      assert.equal(await game.page.evaluate(() => window.readFiles), 0, 'the large file was read');
      assert.equal(await hand('icon.png', icon), `icon.png is not a save of this game. ${none}`);
      assert.equal(await hand('save1.tlk', save), 'save1.tlk is now the save: load it with LOAD GAME.');
      const cut = save.subarray(0, save.indexOf('\n') + 1 + 10);
      assert.equal(await hand('cut.tlk', cut), 'cut.tlk is damaged at line 2. The stored save is kept as it was.');
      assert.deepEqual(await storedSave(game.page), [...save]);
    }));

  test('storage that fails to open or never answers: the game starts without saves and says so', async () => {
    const ways = [
      {
        what: 'an open that fails',
        said: 'Selain ei avannut tallennustilaansa: peli alkaa ilman tallennusta eikä tallenna.',
        open: () => {
          const request = {};
          setTimeout(() => {
            request.error = new DOMException('Internal error opening backing store', 'UnknownError');
            request.onerror?.({ target: request, preventDefault() {} });
          }, 10);
          return request;
        },
      },
      {
        what: 'an open that never answers',
        said: 'Selaimen tallennustila ei vastaa: peli alkaa ilman tallennusta eikä tallenna.',
        open: () => ({}),
      },
    ];
    for (const way of ways) {
      await withContext({}, async (context) => {
        await context.addInitScript(`IDBFactory.prototype.open = ${way.open}`);
        const game = await Game.open(context, server.url);
        await game.waitFor('UUSI PELI', 10);
        assert.equal(await game.page.textContent('#status'), way.said, way.what);
        await game.keys('Enter');
        await game.waitFor('Eduskuntatalo');
        await game.keys(...Array(10).fill('ArrowDown'), 'Enter');
        await game.waitFor('Peliä ei voitu tallentaa!');
        assert.deepEqual(game.errors, [], way.what);
      });
    }
  });

  test('site data cleared during play: the next save opens the storage again and is kept', () =>
    withContext({}, async (context) => {
      await context.addInitScript(() => {
        window.persistence = 0;
        navigator.storage.persist = async () => { window.persistence++; return true; };
      });
      const game = await Game.open(context, server.url);
      await game.waitFor('UUSI PELI');
      await game.keys('Enter');
      await game.waitFor('Eduskuntatalo');
      await game.keys(...Array(10).fill('ArrowDown'), 'Enter');
      await game.waitUntil(async () => (await game.stored()) === 1, 'the save in IndexedDB');
      assert.equal(await game.page.evaluate(() => window.persistence), 1, 'persistent storage asked for');
      const cdp = await context.newCDPSession(game.page);
      await cdp.send('Storage.clearDataForOrigin', { origin: new URL(server.url).origin, storageTypes: 'indexeddb' });
      assert.deepEqual(await storedFiles(game.page), {});
      await game.keys('Enter');
      await game.waitUntil(async () => (await game.stored()) === 2, 'the save after the clearing in IndexedDB');
      assert.doesNotMatch(await game.text(), /Peliä ei voitu tallentaa/);
      assert.ok((await storedSave(game.page))?.length > 0, 'the save is not stored');
      assert.equal(await game.page.textContent('#status'), '');
    }));

  test('once the game has ended its keys are dropped, not queued, until it is played again', () =>
    withContext({}, async (context) => {
      const game = await Game.open(context, server.url);
      const asked = refuseDialogs(game.page);
      await game.waitFor('UUSI PELI');
      await game.keys('ArrowUp', 'Enter'); // EXIT
      await game.page.waitForFunction(() => window.valtakoura.page.endSave !== undefined);
      // Typed on the screen, not on the play-again button that has the focus.
      await game.page.focus('#screen');
      await game.keys(...Array(20).fill('x'));
      assert.equal(await game.page.evaluate(() => window.valtakoura.keys.length), 0);
      // Played again, the new game takes keys, and leaving it asks.
      await game.page.click('#again');
      await game.waitFor('UUSI PELI');
      await game.keys('Enter');
      await game.waitFor('Eduskuntatalo');
      await game.page.close({ runBeforeUnload: true });
      await game.page.waitForTimeout(500);
      assert.deepEqual(asked, ['beforeunload']);
      assert.deepEqual(game.errors, []);
    }));

  test('a ?replay= that trickles or has no end is given up with a message', async () => {
    // Another origin, as a shared recording's often is.
    const sockets = new Set();
    const far = http.createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*' });
      const chunk = Buffer.alloc(request.url === '/endless' ? 1 << 20 : 1, '1');
      const send = () => {
        if (response.destroyed) return;
        if (request.url === '/endless') response.write(chunk, send);
        else setTimeout(() => response.write(chunk, send), 200);
      };
      send();
    });
    far.on('connection', (socket) => sockets.add(socket));
    await new Promise((resolve) => far.listen(0, '127.0.0.1', resolve));
    const origin = `http://127.0.0.1:${far.address().port}`;
    try {
      const ways = [
        [`${origin}/endless`, `The recording ${origin}/endless is over 64 MiB, larger than any recording: not replayed.`],
        [`${origin}/trickle`, `The recording ${origin}/trickle did not arrive within 8 seconds: not replayed.`],
      ];
      await Promise.all(ways.map(([url, said]) => withContext({}, async (context) => {
        const game = await Game.open(context, server.url, `lang=en&nosw&replay=${encodeURIComponent(url)}`);
        await game.page.waitForFunction(() => document.getElementById('status').textContent !== '', null,
          { timeout: 15000 });
        assert.equal(await game.page.textContent('#status'), said);
      })));
    } finally {
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => far.close(resolve));
    }
  });

  test('a new build comes whole or not at all, and a running page offers it', async () => {
    // A server that sends only Last-Modified, with build A a year old.
    const own = await serve({}, { plain: true });
    const age = (build, days) => {
      const when = new Date(Date.now() - days * 86400000);
      for (const name of [...build.names, 'sw.js']) {
        if (fs.existsSync(path.join(own.dir, name))) fs.utimesSync(path.join(own.dir, name), when, when);
      }
    };
    try {
      const a = writeBuild(own.dir, 'A');
      age(a, 365);
      await withContext({}, async (context) => {
        const game = await Game.open(context, own.url, 'clock=43200&nofoto');
        await game.waitFor('UUSI PELI');
        await game.page.evaluate(() => navigator.serviceWorker.ready);
        const build = () => game.page.evaluate(async () => ({
          index: document.querySelector('meta[name=build]')?.content,
          script: (await (await fetch('valtakoura.js')).text()).match(/\/\/ build (\w)/)?.[1],
          caches: await caches.keys(),
          notice: !document.getElementById('notice').hidden,
        }));
        const settled = () => game.page.evaluate(async () => {
          const registration = await navigator.serviceWorker.getRegistration();
          await registration.update().catch(() => {});
          while (registration.installing) await new Promise((resolve) => setTimeout(resolve, 50));
        });

        // Half a deploy of B: its valtakoura.js is not there yet. The page
        // comes, and starts, whole from A.
        const b = writeBuild(own.dir, 'B');
        fs.rmSync(path.join(own.dir, 'valtakoura.js'));
        age(b, 180);
        await game.page.reload();
        await game.waitFor('UUSI PELI');
        await settled();
        const half = await build();
        assert.equal(half.index, 'A');
        assert.equal(half.script, 'A');
        assert.equal(half.caches.length, 1, JSON.stringify(half.caches));
        assert.equal(half.notice, false);

        // B whole: the returning page is offered it, and takes it.
        fs.writeFileSync(path.join(own.dir, 'valtakoura.js'), b.script);
        age(b, 180);
        await game.page.reload();
        await game.waitFor('UUSI PELI');
        await game.page.waitForSelector('#notice:not([hidden])', { timeout: 10000 });
        assert.equal(await game.page.textContent('#notice-text'), 'Pelistä on uusi versio.');
        await Promise.all([game.page.waitForEvent('load'), game.page.click('#notice-button')]);
        await game.waitFor('UUSI PELI');
        const whole = await build();
        assert.equal(whole.index, 'B');
        assert.equal(whole.script, 'B');
        assert.equal(whole.caches.length, 1, JSON.stringify(whole.caches));
        assert.deepEqual(game.errors, []);
      });
    } finally {
      await own.stop();
    }
  });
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
    await game.page.evaluate(() => {
      window.drawn = [];
      const { page } = window.valtakoura;
      const show = page.showRows;
      page.showRows = (memory, at, first, end, left, right) => {
        window.drawn.push([right - left, end - first]);
        show(memory, at, first, end, left, right);
      };
    });
    // The cursor blinks there: the canvas changes at its rate (a turn every
    // 8 frames of the text mode at 70 Hz), no faster, and each turn draws
    // the cursor's two lines of its cell alone.
    const blinks = await idle('a question');
    const turns = 5 / (8 / 70);
    assert.ok(blinks > turns / 2 && blinks <= turns + 1, `${blinks} updates in 5 s at a question`);
    const drawn = await game.page.evaluate(() => window.drawn);
    assert.deepEqual([...new Set(drawn.map(([w, h]) => `${w}x${h}`))], ['8x2'], 'the pixels each turn drew');
  }));
});
