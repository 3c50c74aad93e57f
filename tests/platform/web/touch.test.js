// The page on a phone and from the keyboard alone: every key by touch, the
// menu rows tapped, the phone's own keyboard, the screen in device pixels,
// full screen with its keys, the bar held sideways, Tab through the page's
// controls, and what the page tells an installer and a link preview.
'use strict';

const assert = require('node:assert/strict');
const { after, before, describe, test } = require('node:test');
const {
  Game, QUIET, start, stop, inContext,
} = require('./harness');

let browser;
let server;
before(async () => ({ browser, server } = await start()));
after(() => stop(browser, server));
const withContext = (options, body) => inContext(browser, options, body);

const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
const SIDEWAYS = { ...PHONE, viewport: { width: 844, height: 390 } };

// A finger on the text cell at row, column of the screen.
const tapCell = async (game, row, column) => {
  const box = await game.page.locator('#screen').boundingBox();
  await game.page.touchscreen.tap(box.x + ((column - 0.5) / 80) * box.width, box.y + ((row - 0.5) / 25) * box.height);
};
const tapKey = (game, key) => game.page.tap(`#touch button[data-key="${key}"]`);
const offered = (game) => game.page.$$eval('#offered button', (keys) => keys.map((b) => b.dataset.key).join(''));

// The save's items, line by line.
const saveItems = (bytes) => bytes.toString('latin1').split('\r\n').slice(0, 3).map((line) => line.split(','));
const MP_COUNT = 19; // of the second line
const CAMP_BOOKED = 22;
const SOLDIERS = 24;
const TRAINEES = 1; // of the third

// Each language's letters and the texts that show they worked.
const LANGUAGES = [
  {
    lang: 'fi',
    hire: 'p', member: 'o', camp: 'k', auto: 'a', yes: 'k', letters: { soldiers: 'kp', army: 'ka', question: 'ke' },
    hiring: 'P : Palkkaa sotilaita', howMany: 'Kuinka monta? ', training: 'Koulutus on kesken...',
    members: 'O : Osta', oneMember: 'Kansanedustajia on  1 ', army: '          ARMEIJA',
    campOn: 'Automaattisesti kuntoilu päällä: ON', sure: 'Oletko varma ? (k/e)', load: 'LATAA PELI',
    war: 'Sivunuolet valitsevat kohdemaan.', attackHowMany: 'Kunka monella hyökätään?', attacked: 'Hyökkäät 5 sotilaalla...',
    strength: 'Sotilaiden lukumäärä   1000 ', ended: 'Peli on päättynyt.',
  },
  {
    lang: 'en',
    hire: 'h', member: 'b', camp: 'c', auto: 'a', yes: 'y', letters: { soldiers: 'dh', army: 'ca', question: 'yn' },
    hiring: 'H : Hire soldiers', howMany: 'How many? ', training: 'Training under way...',
    members: 'B : Buy', oneMember: 'You have  1 ', army: '          ARMY',
    campOn: 'Automatic fitness camp: ON', sure: 'Are you sure? (y/n)', load: 'LOAD GAME',
    war: 'Left and right arrows choose the target.', attackHowMany: 'How many will attack?',
    attacked: 'You attack with 5 soldiers...', strength: 'Army strength          1000 ', ended: 'The game has ended.',
  },
];

describe('the page by touch', { concurrency: Number(process.env.VALTAKOURA_WEB_JOBS || 2) }, () => {
  for (const t of LANGUAGES) {
    test(`a game played by touch alone, in ${t.lang}`, () => withContext(PHONE, async (context) => {
      const game = await Game.open(context, server.url, `${QUIET}&lang=${t.lang}`);
      const panelRow = async (text) => game.waitUntil(async () => (await game.lines()).some((l) => l.includes(text)), text);
      await game.waitRow(13, '                               ║  ');
      await tapCell(game, 13, 37); // the new game
      await game.waitRow(22, t.lang === 'fi' ? 'NUOLET | ENTER | ESC' : 'ARROWS | ENTER | ESC');

      // Soldiers: the screen's two letters, then the digits of how many.
      await tapCell(game, 10, 3);
      await game.waitFor(t.hiring);
      assert.equal(await offered(game), t.letters.soldiers);
      await tapKey(game, t.hire);
      await game.waitFor(t.howMany);
      assert.equal(await offered(game), '1234567890');
      for (const digit of '100') await tapKey(game, digit);
      await game.waitFor(`${t.howMany}100`);
      await tapKey(game, 'Enter');
      await game.waitFor(t.training);
      await tapKey(game, 'Escape');

      // A member of parliament.
      await game.waitRow(22, t.lang === 'fi' ? 'NUOLET' : 'ARROWS');
      await tapCell(game, 7, 3);
      await game.waitFor(t.members);
      await tapKey(game, t.member);
      await game.waitFor(t.oneMember);
      await tapKey(game, 'Escape');

      // The army: the fitness camp booked with the question's yes, and the
      // automatic camp switched on.
      await game.waitRow(22, t.lang === 'fi' ? 'NUOLET' : 'ARROWS');
      await tapCell(game, 14, 3);
      await game.waitFor(t.army);
      assert.equal(await offered(game), t.letters.army);
      await tapKey(game, t.camp);
      await game.waitFor('???');
      assert.equal(await offered(game), t.letters.question);
      await tapKey(game, t.yes);
      await tapKey(game, 'Enter');
      await game.waitUntil(async () => !(await game.text()).includes('???'), 'the question to go');
      await tapKey(game, t.auto);
      await game.waitFor(t.campOn);
      await tapKey(game, 'Escape');

      // Saved, and the save downloaded from the bar, all by touch.
      await game.waitRow(22, t.lang === 'fi' ? 'NUOLET' : 'ARROWS');
      const stored = await game.stored();
      await tapCell(game, 16, 3);
      await game.waitUntil(async () => (await game.stored()) > stored, 'the save to be stored');
      const [download] = await Promise.all([game.page.waitForEvent('download'), game.page.tap('#save-download')]);
      const items = saveItems(require('node:fs').readFileSync(await download.path()));
      assert.equal(items[1][MP_COUNT], '1');
      assert.equal(items[1][CAMP_BOOKED], '"on"');
      assert.equal(items[2][TRAINEES], '100');

      // The same save with a thousand soldiers, loaded from the bar.
      items[1][SOLDIERS] = '1000';
      const [chooser] = await Promise.all([game.page.waitForEvent('filechooser'), game.page.tap('#save-upload-label')]);
      await chooser.setFiles({
        name: 'save1.tlk', mimeType: 'application/octet-stream', buffer: Buffer.from(`${items.map((l) => l.join(',')).join('\r\n')}\r\n`, 'latin1'),
      });
      await game.waitUntil(async () => (await game.page.textContent('#status')).includes('save1.tlk'), 'the save to be taken');

      // The game ended, and started again with a button.
      await tapKey(game, 'Escape');
      await game.waitFor(t.sure);
      await tapKey(game, t.yes);
      await tapKey(game, 'Enter');
      await game.waitUntil(async () => (await game.page.textContent('#status')) === t.ended, 'the end');
      await game.page.tap('#again');
      await game.waitFor(t.load);
      await tapCell(game, 14, 37);
      await panelRow(t.strength);

      // War on the second country, then an attack typed on the phone's
      // keyboard, which types as Android's does: the text, without key names.
      await tapCell(game, 13, 3);
      await game.waitFor(t.war);
      await tapCell(game, 2, 10);
      await game.waitUntil(async () => (await game.lines())[1][4] === '■', 'the marker on the second country');
      await tapCell(game, 5, 62);
      await game.waitUntil(async () => (await game.page.evaluate(() => window.valtakoura.keys.length)) === 0, 'war');
      await tapCell(game, 8, 62);
      await game.waitFor(t.attackHowMany);
      await game.page.tap('#keyboard');
      assert.equal(await game.page.evaluate(() => document.activeElement.id), 'typing');
      await game.page.keyboard.insertText('5');
      await game.waitFor(`${t.attackHowMany}5`);
      await game.page.keyboard.press('Enter');
      await game.waitFor(t.attacked);
      assert.deepEqual(game.errors, []);
    }));
  }

  // Records the keys pushed for the game from now on.
  const recordKeys = (game) => game.page.evaluate(() => {
    window.pressed = [];
    window.valtakoura.keys.push = function push(k) {
      window.pressed.push(k.key);
      return Array.prototype.push.call(this, k);
    };
  });
  const pressed = (game) => game.page.evaluate(() => window.pressed);

  test('every on-screen key names the DOM key it sends', () => withContext(PHONE, async (context) => {
    const game = await Game.open(context, server.url);
    await game.waitFor('UUSI PELI');
    const keys = await game.page.$$eval('#touch button[data-key]', (b) => b.map((k) => k.dataset.key).sort());
    assert.deepEqual(keys, ['ArrowDown', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'Backspace', 'Enter', 'Escape']);
    await recordKeys(game);
    for (const key of keys) await tapKey(game, key);
    assert.deepEqual(await pressed(game), keys);
  }));

  test('the phone\'s keyboard gives each key once, named or only typed', () => withContext(PHONE, async (context) => {
    const game = await Game.open(context, server.url);
    await game.waitFor('UUSI PELI');
    await game.page.tap('#keyboard');
    await recordKeys(game);
    await game.page.evaluate(() => {
      const typing = document.getElementById('typing');
      const type = (key, value, inputType) => {
        typing.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
        if (value === null) return;
        typing.value = value;
        typing.dispatchEvent(new InputEvent('input', { inputType, bubbles: true }));
      };
      type('Unidentified', ' 7', 'insertText'); // Android: only what was typed
      type('8', null); // a named key the field did not take
      type('9', ' 9', 'insertText'); // a named key the field took as well
      type('Unidentified', '', 'deleteContentBackward');
      type('Backspace', '', 'deleteContentBackward');
    });
    assert.deepEqual(await pressed(game), ['7', '8', '9', 'Backspace', 'Backspace']);
  }));
});

// The screen's size in device pixels, for each kind of screen.
describe('the screen in device pixels', () => {
  const cases = [
    // A laptop: whole pixels, 1x, however much wider the window.
    { what: 'a laptop at 1366 x 768', options: { viewport: { width: 1366, height: 768 } }, device: [640, 400] },
    { what: 'a laptop at 2x', options: { viewport: { width: 1366, height: 768 }, deviceScaleFactor: 2 }, device: [1920, 1200] },
    // A phone held sideways: 2 x 3 = 6 CSS pixels would not fit 390; 2 device pixels do.
    { what: 'a phone held sideways at 3x', options: SIDEWAYS, device: [1280, 800] },
    // Upright: the whole width but the focus ring, 384 CSS pixels.
    { what: 'a phone held upright at 3x', options: PHONE, device: [1152, 720] },
  ];
  for (const c of cases) {
    test(c.what, () => withContext(c.options, async (context) => {
      const game = await Game.open(context, server.url);
      await game.waitFor('UUSI PELI');
      // Device pixels, to the 1/64 of a CSS pixel the browser lays out in.
      const box = await game.page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        return [r.width, r.height, r.x, r.y].map((v) => v * devicePixelRatio);
      });
      const near = (a, b) => Math.abs(a - b) < 0.1;
      assert.ok(near(box[0], c.device[0]) && near(box[1], c.device[1]), `${JSON.stringify(box)} for ${c.device}`);
      // On a device pixel, so that no pixel of the image is wider than the next.
      const at = box.slice(2);
      for (const v of at) assert.ok(near(v, Math.round(v)), JSON.stringify(box));
    }));
  }
});

describe('the play area on a phone', () => {
  // Inside the view, and not under anything else.
  const reachable = async (game, selector) => {
    const view = game.page.viewportSize();
    const box = await game.page.locator(selector).boundingBox();
    assert.ok(box && box.x >= 0 && box.y >= 0 && box.x + box.width <= view.width + 0.5 &&
      box.y + box.height <= view.height + 0.5, `${selector} ${JSON.stringify(box)} in ${JSON.stringify(view)}`);
    const hit = await game.page.evaluate(([s, x, y]) => document.elementFromPoint(x, y)?.closest(s) !== null,
      [selector, box.x + box.width / 2, box.y + box.height / 2]);
    assert.ok(hit, `${selector} is covered`);
  };
  const BAR = ['#fullscreen', '#mute', '#save-download', '#save-upload-label', '#recording-download', '#share', '#language'];
  const KEYS = ['[data-key="Escape"]', '[data-key="ArrowUp"]', '[data-key="Enter"]', '#keyboard'];

  for (const [what, options, shots] of [['upright', PHONE, 'phone-upright'], ['sideways', SIDEWAYS, 'phone-sideways']]) {
    test(`held ${what}: the screen, its keys and the bar`, () => withContext(options, async (context) => {
      const game = await Game.open(context, server.url);
      await game.waitFor('UUSI PELI');
      await tapCell(game, 13, 37);
      await game.waitFor('Eduskuntatalo');
      const width = async () => (await game.page.locator('#screen').boundingBox()).width;
      const before = await width();
      // The screen keeps its size when the keys change: the digits of how many soldiers.
      await tapCell(game, 10, 3);
      await tapKey(game, 'p');
      await game.waitFor('Kuinka monta?');
      await game.page.waitForTimeout(100);
      assert.equal(await width(), before);
      await reachable(game, '#screen');
      for (const key of [...KEYS, '[data-key="1"]', '[data-key="0"]']) await reachable(game, `#touch ${key}`);
      if (process.env.VALTAKOURA_SHOTS) await game.page.screenshot({ path: `${process.env.VALTAKOURA_SHOTS}/${shots}.png` });
      if (what === 'sideways') {
        // Behind the menu button, over the screen.
        assert.equal(await game.page.isVisible('#save-download'), false);
        await game.page.tap('#menu');
        assert.equal(await game.page.getAttribute('#menu', 'aria-expanded'), 'true');
        if (process.env.VALTAKOURA_SHOTS) await game.page.screenshot({ path: `${process.env.VALTAKOURA_SHOTS}/${shots}-menu.png` });
      }
      for (const control of BAR) await reachable(game, control);
      // Nothing pulls to refresh or zooms on a double tap.
      const style = await game.page.evaluate(() => [getComputedStyle(document.documentElement).overscrollBehaviorY,
        getComputedStyle(document.body).touchAction]);
      assert.deepEqual(style, ['none', 'manipulation']);
    }));
  }

  test('a tap on the screen goes on where any key does: past the start-up pictures',
    () => withContext(PHONE, async (context) => {
      const game = await Game.open(context, server.url, 'clock=43200&nosw');
      // Each picture waits for any key once its colours have come up.
      for (let i = 0; i < 40 && !(await game.text()).includes('UUSI PELI'); i++) {
        await tapCell(game, 12, 40);
        await game.page.waitForTimeout(250);
      }
      await game.waitFor('UUSI PELI');
      await tapCell(game, 13, 37);
      await game.waitFor('Eduskuntatalo');
    }));

  for (const [what, options] of [['upright', PHONE], ['sideways', SIDEWAYS]]) {
    test(`held ${what}, a replay's controls are in view beside a screen of the same size`, () =>
      withContext(options, async (context) => {
        const game = await Game.open(context, server.url);
        await game.waitFor('UUSI PELI');
        const width = async () => (await game.page.locator('#screen').boundingBox()).width;
        const playing = await width();
        await game.page.goto(`${server.url}?replay=won.rec&nosw`);
        await game.page.waitForSelector('#replay:not([hidden])');
        await game.page.waitForTimeout(100);
        assert.equal(await width(), playing);
        for (const control of ['#screen', '#replay-pause', '#replay-faster', '#replay-take-over']) await reachable(game, control);
      }));
  }

  test('full screen takes the screen with its keys', () => withContext(SIDEWAYS, async (context) => {
    const game = await Game.open(context, server.url);
    await game.waitFor('UUSI PELI');
    await game.page.tap('#menu');
    await game.page.tap('#fullscreen');
    await game.page.waitForFunction(() => document.fullscreenElement !== null);
    assert.ok(await game.page.evaluate(() => ['#screen', '#touch', '#menu'].every((s) => document.fullscreenElement.contains(document.querySelector(s)))));
    await tapKey(game, 'Enter');
    await game.waitFor('Eduskuntatalo');
  }));
});

describe('the page from the keyboard', () => {
  test('Tab reaches the page\'s controls, the game keeps its keys, the browser the rest, with a ring on the focus', () =>
    withContext({ viewport: { width: 1366, height: 768 } }, async (context) => {
      const game = await Game.open(context, server.url);
      await game.waitFor('UUSI PELI');
      // Whether the page took each key from the browser.
      await game.page.evaluate(() => {
        window.taken = {};
        window.addEventListener('keydown', (e) => { window.taken[e.key] = e.defaultPrevented; });
      });
      const ring = () => game.page.evaluate(() => {
        const style = getComputedStyle(document.activeElement);
        return { id: document.activeElement.id, ring: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
      });
      const controls = ['fullscreen', 'mute', 'save-download', 'save-upload-label', 'recording-download', 'share', 'language'];
      const order = [];
      for (let i = 0; i < controls.length; i++) {
        await game.keys('Tab');
        order.push(await ring());
      }
      assert.deepEqual(order.map((f) => f.id), controls);
      assert.ok(order.every((f) => f.ring), JSON.stringify(order));
      for (let i = 0; i < controls.length; i++) await game.keys('Shift+Tab');
      assert.deepEqual(await ring(), { id: 'screen', ring: true });
      for (const key of ['F5', 'F12', 'Alt+ArrowLeft', 'Control+r', 'Control+ArrowDown']) {
        await game.page.evaluate(() => { window.taken = {}; });
        await game.page.keyboard.down(key.split('+')[0]);
        if (key.includes('+')) {
          await game.page.keyboard.down(key.split('+')[1]);
          await game.page.keyboard.up(key.split('+')[1]);
        }
        await game.page.keyboard.up(key.split('+')[0]);
        assert.ok(!Object.values(await game.page.evaluate(() => window.taken)).some(Boolean), `${key} was taken from the browser`);
      }
      // The game took none of them: the highlight is where it was.
      assert.equal(await game.page.evaluate(() => window.valtakoura.keys.length), 0);
      await game.keys('ArrowDown');
      assert.equal(await game.page.evaluate(() => window.taken.ArrowDown), true);
      await game.waitUntil(async () => (await game.lines())[13].includes('LATAA PELI'), 'the highlight');
      assert.deepEqual(game.errors, []);
    }));
});

describe('installing and sharing the page', () => {
  // A PNG's width and height.
  const pngSize = (bytes) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
  test('the manifest\'s icons and the link preview are there, at their sizes', async () => {
    const get = async (name) => {
      const response = await fetch(new URL(name, `${server.url}/`));
      assert.ok(response.ok, `${name}: ${response.status}`);
      return Buffer.from(await response.arrayBuffer());
    };
    const manifest = JSON.parse(await get('manifest.webmanifest'));
    assert.ok(manifest.id, 'no id');
    const sizes = new Map();
    for (const icon of manifest.icons) {
      const [w, h] = pngSize(await get(icon.src));
      assert.equal(icon.sizes, `${w}x${h}`, icon.src);
      for (const purpose of (icon.purpose || 'any').split(' ')) sizes.set(`${w} ${purpose}`, icon.src);
    }
    for (const wanted of ['192 any', '512 any', '512 maskable']) assert.ok(sizes.has(wanted), `no ${wanted} icon`);
    // The service worker knows them as the build's: kept once a browser asks for them.
    const worker = (await get('sw.js')).toString();
    const bundle = ['files', 'later'].flatMap((list) => Object.keys(JSON.parse(new RegExp(`${list}: ?(\\{[^}]*\\})`).exec(worker)[1])));
    for (const icon of manifest.icons) assert.ok(bundle.includes(icon.src), `${icon.src} is not in the worker's bundle`);
    const html = (await get('index.html')).toString();
    const meta = (attribute, name) => new RegExp(`<meta ${attribute}="${name}" content="([^"]+)"`).exec(html)?.[1];
    assert.ok(meta('name', 'description'));
    assert.equal(meta('property', 'og:title'), 'Valtakoura II');
    const image = await get(meta('property', 'og:image'));
    assert.deepEqual(pngSize(image), [Number(meta('property', 'og:image:width')), Number(meta('property', 'og:image:height'))]);
  });
});
