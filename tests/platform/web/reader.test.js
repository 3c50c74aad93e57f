// The page for every player: the game through a screen reader (Chromium's
// accessibility tree), the replay's controls, a game shared as a link,
// the page's words in each language and its contrast.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { after, before, describe, test } = require('node:test');
const {
  Game, QUIET, start, stop, inContext, desktopReplay, repo, slowdown,
} = require('./harness');

let browser;
let server;
before(async () => ({ browser, server } = await start()));
after(() => stop(browser, server));
const withContext = (options, body) => inContext(browser, options, body);

// The page as Chromium's accessibility tree has it (CDP
// Accessibility.getFullAXTree): what a screen reader is given.
class Accessible {
  constructor(cdp) { this.cdp = cdp; }

  static async of(page) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('DOM.enable');
    await cdp.send('Accessibility.enable');
    return new Accessible(cdp);
  }

  async tree() {
    const { nodes } = await this.cdp.send('Accessibility.getFullAXTree');
    return { byId: new Map(nodes.map((n) => [n.nodeId, n])), nodes };
  }

  async backendId(selector) {
    const { root } = await this.cdp.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await this.cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    if (!nodeId) return null;
    return (await this.cdp.send('DOM.describeNode', { nodeId })).node.backendNodeId;
  }

  // The accessible node of a DOM element, with the tree it is in.
  async node(selector) {
    const id = await this.backendId(selector);
    const tree = await this.tree();
    return { tree, node: id === null ? null : tree.nodes.find((n) => n.backendDOMNodeId === id) };
  }

  // The text a screen reader reads under a node: its StaticText in order.
  static text(tree, node) {
    if (!node) return '';
    if (node.role?.value === 'StaticText') return node.name?.value ?? '';
    return (node.childIds || []).map((id) => Accessible.text(tree, tree.byId.get(id))).join('');
  }

  // The texts of an element's children, one a child (a row, a line said).
  async lines(selector) {
    const { tree, node } = await this.node(selector);
    assert.ok(node, `${selector} is not in the accessibility tree`);
    return (node.childIds || []).map((id) => Accessible.text(tree, tree.byId.get(id)).trim());
  }

  // The highlighted row a screen reader calls current: the text of the
  // element marked aria-current, an exposed node of the tree.
  async current() {
    const { tree, node } = await this.node('#screen-text [aria-current="true"]');
    if (!node) return null;
    assert.equal(node.ignored, false, 'the current row is left out of the accessibility tree');
    return Accessible.text(tree, node);
  }

  async properties(selector) {
    const { node } = await this.node(selector);
    return Object.fromEntries((node?.properties || []).map((p) => [p.name, p.value.value]));
  }
}

// The screen's 25 rows as the reader has them, blanks collapsed, and what
// the live region said last, line by line.
const readerView = async (reader) => ({
  rows: (await reader.lines('#screen-text')).map((row) => row.replace(/\s+/g, ' ')),
  said: await reader.lines('#said'),
  current: await reader.current(),
});

describe('the page for screen readers', { concurrency: Number(process.env.VALTAKOURA_WEB_JOBS || 2) }, () => {
  test('a screen reader reads the title, the highlighted row after Down, the question after Esc and a week\'s report',
    () => withContext({}, async (context) => {
      const game = await Game.open(context, server.url);
      await game.waitFor('UUSI PELI');
      const reader = await Accessible.of(game.page);
      const waitSaid = async (what, test) => {
        await game.waitUntil(async () => test(await readerView(reader)), what);
        return readerView(reader);
      };

      // The screen is an application that takes its own keys; its text is
      // in the page, in the game's language.
      const { node: screen } = await reader.node('#screen');
      assert.equal(screen.role.value, 'application');
      assert.equal(screen.name.value, 'Valtakoura II');
      assert.equal((await reader.properties('#said')).live, 'polite');
      assert.deepEqual(await game.page.evaluate(() => ['#screen-text', '#said'].map((s) => document.querySelector(s).lang)),
        ['fi', 'fi']);

      let view = await waitSaid('the title', (v) => v.current === 'UUSI PELI');
      assert.equal(view.rows.length, 25);
      const menu = ['UUSI PELI', 'LATAA PELI', 'STORY', 'INFO', 'EXIT'];
      for (let k = 0; k < 5; k++) assert.match(view.rows[12 + k], new RegExp(`║ ${menu[k]} ║`), `row ${13 + k}`);
      // Heard first: the highlighted row, then the screen without its frames.
      assert.equal(view.said[0], 'UUSI PELI');
      assert.ok(view.said.includes('Kaikki oikeudet pidätetään.'), JSON.stringify(view.said));
      assert.ok(view.said.every((line) => !/[\u2500-\u259f]/.test(line)), JSON.stringify(view.said));

      // Down: only the highlight moved, and only it is said.
      await game.keys('ArrowDown');
      view = await waitSaid('the second row', (v) => v.current === 'LATAA PELI');
      assert.deepEqual(view.said, ['LATAA PELI']);
      await game.keys('ArrowUp');
      await waitSaid('the first row again', (v) => v.current === 'UUSI PELI');

      await game.keys('Enter');
      view = await waitSaid('the game screen', (v) => v.current === 'Eduskuntatalo');
      assert.match(view.rows[0], /^Viikko 1 /);
      assert.ok(view.said.some((line) => line.endsWith('Saldo 1000000 euroa')), JSON.stringify(view.said));

      // Esc asks a question: the question is said, not the whole screen.
      await game.keys('Escape');
      view = await waitSaid('the question', (v) => v.said.some((line) => line.startsWith('Oletko varma ? (k/e)')));
      assert.ok(view.said.length <= 3, `the question came with ${JSON.stringify(view.said)}`);
      // What is typed is said as it is typed.
      await game.keys('e');
      view = await waitSaid('the letter typed', (v) => v.said[0] === 'e');
      assert.deepEqual(view.said, ['e']);
      await game.keys('Enter');
      await waitSaid('the game screen again', (v) => v.current === 'Eduskuntatalo' && v.said.length > 10);

      // A week played by what is heard: each line of the report on its
      // own, and every question answered as it is said.
      await game.keys('ArrowUp');
      await waitSaid('the last row', (v) => v.current === 'Seuraava viikko');
      await game.keys('Enter');
      view = await waitSaid('the report', (v) => v.said.some((line) => line.startsWith('Veroja kertyi')));
      for (const line of ['Tulli tuloja 500 euroa', 'Lapsilisiin 10400 euroa']) assert.ok(view.said.includes(line), line);
      assert.equal(view.current, null, 'the report has no menu');
      const heard = [...view.said];
      const deadline = Date.now() + 30000 * slowdown;
      while (!view.said.some((line) => line.startsWith('Viikko 2 '))) {
        assert.ok(Date.now() < deadline, `the week did not end; heard ${JSON.stringify(heard)}`);
        if (view.said[view.said.length - 1].endsWith('???')) await game.typeLine('k');
        else await game.keys('x');
        const was = JSON.stringify(view.said);
        try {
          await game.waitUntil(async () => JSON.stringify(await reader.lines('#said')) !== was, 'the next words', 2);
        } catch { /* the same words again: the next pass goes on */ }
        view = await readerView(reader);
        heard.push(...view.said);
      }
      assert.ok(heard.some((line) => line.includes('Sinulla ei ole kansanedustajia!')), JSON.stringify(heard));
      assert.equal(view.current, 'Seuraava viikko');
      assert.deepEqual(game.errors, []);
    }));

  test('the reader speaks the game\'s language: English, and a replay\'s recorded one', () =>
    withContext({}, async (context) => {
      const game = await Game.open(context, server.url, `lang=en&${QUIET}`);
      await game.waitFor('NEW GAME');
      const reader = await Accessible.of(game.page);
      await game.waitUntil(async () => (await reader.current()) === 'NEW GAME', 'NEW GAME current');
      const langs = () => game.page.evaluate(() => ['html', '#screen-text', '#said'].map((s) => document.querySelector(s).lang));
      assert.deepEqual(await langs(), ['en', 'en', 'en']);
      // A Finnish recording on an English page.
      await game.page.goto(`${server.url}?lang=en&replay=invasion.rec&speed=max&nosw`);
      await game.page.waitForFunction(() => window.valtakoura?.page.endSave !== undefined, null, { timeout: 20000 });
      await game.waitUntil(async () => (await reader.lines('#said')).length > 0, 'the last screen said');
      assert.deepEqual(await langs(), ['en', 'fi', 'fi']);
      // The game ended in the replay: no controls are left for it.
      assert.equal(await game.page.isHidden('#replay'), true);
    }));

  test('a replay says so and shows its controls, each beside the key that does the same', () =>
    withContext({}, async (context) => {
      const game = await Game.open(context, server.url, 'replay=won.rec&nosw');
      const state = () => game.page.textContent('#replay-state');
      await game.page.waitForSelector('#replay:not([hidden])');
      assert.equal(await state(), 'Toistetaan nauhoitusta, nopeus 1.');
      const beside = await game.page.$$eval('#replay button', (buttons) => buttons.map((b) =>
        [b.textContent, b.getAttribute('aria-keyshortcuts'), b.nextElementSibling?.tagName, b.nextElementSibling?.textContent]));
      assert.deepEqual(beside, [['Tauko', 'Space', 'KBD', 'välilyönti'], ['Nopeammin', '+', 'KBD', '+'],
        ['Ota peli', 'Escape', 'KBD', 'Esc']]);

      // The buttons and the keys do the same, and the page follows either.
      await game.page.click('#replay-pause');
      await game.page.waitForFunction(() => document.getElementById('replay-state').textContent === 'Toisto on tauolla.');
      assert.match(await game.page.title(), /tauolla$/);
      assert.equal(await game.page.textContent('#replay-pause'), 'Jatka');
      const frozen = await game.text();
      await game.page.waitForTimeout(500);
      assert.equal(await game.text(), frozen, 'the paused replay went on');
      await game.keys('x');
      await game.page.waitForFunction(() => document.getElementById('replay-pause').textContent === 'Tauko');
      await game.page.click('#replay-faster');
      await game.page.waitForFunction(() => document.getElementById('replay-state').textContent.endsWith('nopeus 2.'));
      await game.keys('+');
      await game.page.waitForFunction(() => document.getElementById('replay-state').textContent.endsWith('nopeus 4.'));
      // The keys go back to the game after a button.
      assert.equal(await game.page.evaluate(() => document.activeElement.id), 'screen');

      await game.page.click('#replay-take-over');
      await game.page.waitForSelector('#replay', { state: 'hidden' });
      assert.equal(await game.page.textContent('#status'), 'Toisto on ohi: peli on nyt sinun.');
      assert.equal(await game.page.title(), 'Valtakoura II');
      assert.deepEqual(game.errors, []);
    }));

  test('a ten-week game shared as a link of under 8 kB replays to the desktop game\'s screen and save', () =>
    withContext({}, async (context) => {
      const game = await Game.open(context, server.url);
      await game.waitFor('UUSI PELI');
      await game.keys('Enter');
      await game.waitFor('Eduskuntatalo');
      // A few screens, soldiers hired and a member bought on the way.
      await game.keys('ArrowDown', 'Enter');
      await game.waitRow(22, 'O | ESC');
      await game.keys('o', 'Escape');
      await game.waitRow(22, 'NUOLET | ENTER | ESC');
      await game.keys('ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter');
      await game.waitFor('P : Palkkaa sotilaita');
      await game.keys('p');
      await game.waitFor('Kuinka monta?');
      await game.typeLine('100');
      await game.waitFor('Koulutus on kesken');
      await game.keys('Escape');
      await game.waitRow(22, 'NUOLET | ENTER | ESC');
      await game.keys(...Array(7).fill('ArrowDown'));
      for (let week = 2; week <= 11; week++) {
        await game.keys('Enter');
        await game.throughWeekEnd(`Viikko  ${week}`, 'k');
      }
      await game.keys('Escape');
      await game.waitRow(1, 'Oletko varma ? (k/e)');
      await game.typeLine('k');
      await game.page.waitForFunction(() => window.valtakoura.page.endSave !== undefined);

      await game.page.click('#share');
      await game.page.waitForSelector('#shared:not([hidden])');
      const link = await game.page.inputValue('#shared-link');
      assert.ok(link.length < 8192, `a link of ${link.length} characters`);
      const url = new URL(link);
      assert.equal(url.origin + url.pathname, new URL(server.url).href);
      const data = new URLSearchParams(url.hash.slice(1)).get('replay');
      const recording = zlib.inflateRawSync(Buffer.from(data, 'base64url'));
      assert.ok(recording.equals(await game.download('#recording-download')), 'the link holds another recording');

      const desktop = desktopReplay(recording).split('\n').slice(0, -1);
      const shown = await context.newPage();
      await shown.goto(`${server.url}?speed=max&nosw#replay=${data}`);
      await shown.waitForFunction(() => window.valtakoura?.page.endSave !== undefined, null, { timeout: 20000 });
      const replayed = await shown.evaluate(() => [
        ...window.valtakoura.screenText().split('\n').slice(0, 25), ...window.valtakoura.page.endSave.split(/\r?\n/)]);
      assert.deepEqual(replayed.filter((line, i) => i < 25 || line !== ''), desktop);
    }));

  test('a damaged or over-large link is refused with a message, the game never started', () =>
    withContext({}, async (context) => {
      const base64url = (bytes) => Buffer.from(bytes).toString('base64url');
      const recording = fs.readFileSync(path.join(repo, 'tests', 'replays', 'invasion.rec'));
      const whole = base64url(zlib.deflateRawSync(recording));
      const damaged = 'Linkin peli on vioittunut, eikä sitä toisteta.';
      const cases = [
        ['not base64url', '!!!!', damaged],
        ['not deflated', base64url(Buffer.from('valtakoura-recording 2')), damaged],
        ['cut short', whole.slice(0, whole.length >> 1), damaged],
        ['not a recording', base64url(zlib.deflateRawSync(Buffer.from('hello, world\n'))), damaged],
        ['empty', '', damaged],
        // 17 MiB of blanks in 17 kB: refused while it is inflated.
        ['inflating past any recording', base64url(zlib.deflateRawSync(Buffer.alloc(17 << 20, 0x20))),
          'Linkin peli on suurempi kuin yksikään peli (16 MiB), eikä sitä toisteta.'],
        ['longer than any link', 'A'.repeat((1 << 20) + 4),
          'Linkin peli on suurempi kuin yksikään peli (16 MiB), eikä sitä toisteta.'],
      ];
      const page = await context.newPage();
      for (const [what, data, message] of cases) {
        await page.goto(`${server.url}?nosw#replay=${data}`);
        await page.waitForFunction(() => document.getElementById('status').textContent !== '', null, { timeout: 10000 })
          .catch(() => {});
        assert.equal(await page.textContent('#status'), message, what);
        assert.equal(await page.evaluate(() => window.valtakoura.screenText().trim()), '', `${what}: the game started`);
      }
    }));

  test('the page\'s own controls and words have the contrast WCAG 2.2 AA asks, in every state they show in', () =>
    withContext({}, async (context) => {
      // The touch keys, the replay's controls, the language hint and a
      // shared link all on show.
      const game = await Game.open(context, server.url, 'replay=won.rec&touch&nosw');
      await game.page.waitForSelector('#replay:not([hidden])');
      await game.page.waitForSelector('#hint:not([hidden])');
      await game.page.click('#share');
      await game.page.waitForSelector('#shared:not([hidden])');
      const failures = await game.page.evaluate(() => {
        const rgba = (text) => {
          const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
          return { r, g, b, a };
        };
        const over = (top, under) => ({
          r: top.r * top.a + under.r * (1 - top.a),
          g: top.g * top.a + under.g * (1 - top.a),
          b: top.b * top.a + under.b * (1 - top.a),
          a: 1,
        });
        // What shows behind an element: the backgrounds of it and its
        // ancestors, the nearest on top.
        const behind = (element) => {
          const layers = [];
          for (let e = element; e; e = e.parentElement) {
            const colour = rgba(getComputedStyle(e).backgroundColor);
            if (colour.a > 0) layers.push(colour);
            if (colour.a === 1) break;
          }
          return layers.reduceRight((under, top) => over(top, under), { r: 255, g: 255, b: 255, a: 1 });
        };
        const luminance = ({ r, g, b }) => {
          const linear = (v) => (v / 255 <= 0.04045 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4);
          return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
        };
        const ratio = (x, y) => {
          const [light, dark] = [luminance(x), luminance(y)].sort((p, q) => q - p);
          return (light + 0.05) / (dark + 0.05);
        };
        const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility === 'visible' &&
          !e.closest('.unseen, #stage canvas');
        const name = (e) => `${e.tagName.toLowerCase()}${e.id ? `#${e.id}` : ''} "${(e.textContent || e.value || e.getAttribute('aria-label') || '').trim()}"`;
        const found = [];
        let controls = 0;
        for (const e of document.body.querySelectorAll('*')) {
          if (!shown(e) || e.disabled) continue;
          const style = getComputedStyle(e);
          const ownText = [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim()) ||
            (e.tagName === 'INPUT' && e.value) || e.tagName === 'SELECT';
          const back = behind(e);
          if (ownText) {
            const text = ratio(over(rgba(style.color), back), back);
            if (text < 4.5) found.push(`${name(e)}: text ${text.toFixed(2)}:1`);
          }
          if (parseFloat(style.borderTopWidth) > 0 && style.borderTopStyle !== 'none') {
            controls++;
            const border = over(rgba(style.borderTopColor), back);
            const outside = behind(e.parentElement);
            for (const [against, colour] of [['outside', outside], ['inside', back]]) {
              const r = ratio(border, colour);
              if (r < 3) found.push(`${name(e)}: border ${r.toFixed(2)}:1 ${against}`);
            }
          }
        }
        return { found, controls };
      });
      assert.ok(failures.controls >= 15, `only ${failures.controls} controls with borders were checked`);
      assert.deepEqual(failures.found, []);
    }));

  test('every word of the page is in English on an English page, a server\'s 404 and the aria-labels too', () =>
    withContext({}, async (context) => {
      // The page's texts and what en.po makes of them.
      const page = new Map();
      for (const entry of fs.readFileSync(path.join(repo, 'po', 'en.po'), 'utf8').split(/\n\n/)) {
        const id = /^msgid "(.*)"$/m.exec(entry)?.[1];
        const str = /^msgstr "(.*)"$/m.exec(entry)?.[1];
        if (id && str && id !== str && /^#: src\/platform\/web\/page\//m.test(entry)) page.set(id, str);
      }
      const patterns = [...page.keys()].map((id) =>
        new RegExp(`^${id.split(/\{\w+\}/).map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('.*')}$`));
      const finnish = (texts) => texts.filter((text) => patterns.some((p) => p.test(text)));
      // Each element's own words: its text, its name for screen readers,
      // its title; but for the game's, and those in a language of their
      // own (each language's name in itself).
      const words = (tab) => tab.evaluate(() => {
        const out = [];
        for (const e of document.body.querySelectorAll('*')) {
          if (e.closest('#screen-text, #said') || e.closest('[lang]') !== document.documentElement) continue;
          const own = [...e.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent).join('').trim();
          for (const text of [own, e.getAttribute('aria-label'), e.getAttribute('title')]) if (text) out.push(text.trim());
        }
        return out;
      });
      const show = async (tab, query) => {
        await tab.goto(`${server.url}?${query}`);
        await tab.waitForSelector('#replay:not([hidden])');
        await tab.waitForSelector('#bar:not(.unlabelled)');
        await tab.click('#share');
        await tab.waitForSelector('#shared:not([hidden])');
        await tab.click('#replay-pause');
        await tab.waitForFunction(() => document.getElementById('replay-pause').textContent !== 'Tauko');
      };
      const tab = await context.newPage();
      // The check finds the Finnish where it is.
      await show(tab, 'replay=won.rec&touch&nosw');
      const inFinnish = finnish(await words(tab));
      for (const text of ['Jaa peli linkkinä', 'Jatka', 'Ylös', 'Linkki peliin', 'Toisto on tauolla.']) {
        assert.ok(inFinnish.includes(text), `${text} not found in ${JSON.stringify(inFinnish)}`);
      }
      await show(tab, 'lang=en&replay=won.rec&touch&nosw');
      assert.deepEqual(finnish(await words(tab)), []);
      assert.equal(await tab.getAttribute('#touch [data-key="ArrowUp"]', 'aria-label'), 'Up');

      for (const [query, said] of [
        ['lang=fi&replay=missing.rec&nosw', 'Nauhoitusta missing.rec ei saatu: palvelin vastasi 404 (tiedostoa ei ole).'],
        ['lang=en&replay=missing.rec&nosw', 'The recording missing.rec could not be fetched: the server answered 404 (file not found).'],
      ]) {
        await tab.goto(`${server.url}?${query}`);
        await tab.waitForFunction(() => document.getElementById('status').textContent !== '');
        assert.equal(await tab.textContent('#status'), said);
      }
    }));

  test('the English offer on a Finnish page can be put away, and is not made once Finnish is chosen', () =>
    withContext({ locale: 'en-GB' }, async (context) => {
      const game = await Game.open(context, server.url);
      await game.waitFor('UUSI PELI');
      await game.page.waitForSelector('#hint:not([hidden])');
      assert.equal(await game.page.getAttribute('#hint-dismiss', 'aria-label'), 'Dismiss');
      assert.equal(await game.page.getAttribute('#hint-dismiss', 'lang'), 'en');
      await game.page.click('#hint-dismiss');
      assert.equal(await game.page.isHidden('#hint'), true);
      await game.page.reload();
      await game.waitFor('UUSI PELI');
      await game.page.waitForSelector('#bar:not(.unlabelled)');
      assert.equal(await game.page.isHidden('#hint'), true, 'the hint came back after a reload');

      // In a browser that never put it away: Finnish chosen from English.
      await withContext({ locale: 'en-GB' }, async (other) => {
        const page = await other.newPage();
        await page.goto(`${server.url}?lang=en&${QUIET}`);
        await page.waitForSelector('#bar:not(.unlabelled)');
        await page.selectOption('#language', 'fi');
        await page.waitForURL(/lang=fi/);
        await page.waitForSelector('#bar:not(.unlabelled)');
        assert.equal(await page.isHidden('#hint'), true, 'offered English to a player who chose Finnish');
        await page.goto(`${server.url}?${QUIET}`);
        await page.waitForSelector('#bar:not(.unlabelled)');
        assert.equal(await page.isHidden('#hint'), true, 'offered English on the next visit');
      });
    }));
});
