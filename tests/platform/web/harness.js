// What the browser tests stand on: the bundle served on localhost by the
// same server ./play --web uses, Debian's chromium driven by
// playwright-core, and the game's screen read as text from the page.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { chromium } = require('playwright-core');

const repo = path.resolve(__dirname, '..', '..', '..');
const dist = process.env.VALTAKOURA_WEB_DIST || path.join(repo, 'build-web', 'dist');
const nativeBuild = process.env.VALTAKOURA_NATIVE_BUILD || path.join(repo, 'build');
const nativeGame = path.join(nativeBuild, 'src', 'valtakoura');
const reference = path.join(nativeBuild, 'tests', 'platform', 'web_reference');
// A test machine is often slower than this one.
const slowdown = Number(process.env.VALTAKOURA_TEST_SLOWDOWN || 1);

// Most tests fix the clock, skip the pictures and leave the service worker
// out, so that every run sees the same game and only the offline test
// caches anything.
const QUIET = 'clock=43200&nofoto&nosw';

// A browser's program: the one the variable names, else the first on PATH.
const program = (name, variable) => {
  if (process.env[variable]) return process.env[variable];
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, name);
    if (fs.existsSync(candidate)) return candidate;
  }
  throw new Error(`no ${name} on PATH (tools/install-deps.sh --with-web installs it)`);
};

const launch = () => chromium.launch({
  executablePath: program('chromium', 'CHROMIUM'),
  // Root has no sandbox to give; sound plays without a gesture so that a
  // replay's tones can be heard by the tests.
  args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--autoplay-policy=no-user-gesture-required'],
});

// Serves the bundle, and any extra files beside it, from a folder of its
// own. With plain, by Python's own static server, which sends only
// Last-Modified (as many servers do) and no Cache-Control; with log, by
// ours, which then tells what it answered: sent() is a list of
// [status, path]. Returns { url, dir, sent(), stop(), stall() }; stall()
// stops the server and takes its port with one that takes connections but
// never answers.
const serve = async (extra = {}, { plain = false, log = false } = {}) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'valtakoura-web-'));
  for (const name of fs.readdirSync(dist)) fs.symlinkSync(path.join(dist, name), path.join(dir, name));
  for (const [name, content] of Object.entries(extra)) fs.writeFileSync(path.join(dir, name), content);
  const requests = path.join(dir, '.requests');
  const command = plain ? ['-u', '-m', 'http.server', '--bind', '127.0.0.1', '0']
    : [path.join(repo, 'tools', 'serve_web.py'), dir, ...(log ? ['--log', requests] : [])];
  // Python's own server logs every request on stderr.
  const server = spawn('python3', command, { cwd: dir, stdio: ['ignore', 'pipe', plain ? 'ignore' : 'inherit'] });
  const exited = new Promise((resolve) => server.once('exit', resolve));
  const url = await new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: server.stdout });
    lines.on('line', (line) => {
      const port = /^Serving HTTP on \S+ port (\d+)/.exec(line);
      if (!plain) resolve(line);
      else if (port) resolve(`http://127.0.0.1:${port[1]}/`);
    });
    server.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
  });
  let stalled = null;
  const stopServer = async () => {
    server.kill('SIGTERM');
    await exited;
  };
  return {
    url,
    dir,
    sent: () => (fs.existsSync(requests) ? fs.readFileSync(requests, 'utf8') : '').split('\n').filter(Boolean)
      .map((line) => line.split(' ')),
    async stop() {
      await stopServer();
      if (stalled) await new Promise((resolve) => stalled.close(resolve));
      stalled = null;
      fs.rmSync(dir, { recursive: true, force: true });
    },
    async stall() {
      await stopServer();
      const held = [];
      stalled = net.createServer((socket) => held.push(socket));
      const { port } = new URL(url);
      await new Promise((resolve, reject) => stalled.once('error', reject).listen(Number(port), '127.0.0.1', resolve));
      const close = stalled.close.bind(stalled);
      stalled.close = (done) => {
        held.forEach((socket) => socket.destroy());
        close(done);
      };
    },
  };
};

// Puts another build of the bundle in dir: the built one with its
// index.html marked `build`, valtakoura.js with a comment saying so, and
// its own service worker written by the build's own script. Returns the
// marked files' bytes.
const writeBuild = (dir, build) => {
  const worker = fs.readFileSync(path.join(dist, 'sw.js'), 'utf8');
  const listed = (list) => Object.keys(JSON.parse(new RegExp(`${list}: ?(\\{[^}]*\\})`).exec(worker)[1]));
  const names = listed('files');
  const later = listed('later');
  for (const name of [...names, ...later]) {
    fs.rmSync(path.join(dir, name), { force: true });
    fs.copyFileSync(path.join(dist, name), path.join(dir, name));
  }
  const index = fs.readFileSync(path.join(dir, 'index.html'), 'utf8')
    .replace('<head>', `<head>\n<meta name="build" content="${build}">`);
  fs.writeFileSync(path.join(dir, 'index.html'), index);
  fs.appendFileSync(path.join(dir, 'valtakoura.js'), `\n// build ${build}\n`);
  fs.rmSync(path.join(dir, 'sw.js'), { force: true });
  execFileSync('cmake', [`-DDIR=${dir}`, `-DTEMPLATE=${path.join(repo, 'src', 'platform', 'web', 'page', 'sw.js')}`,
    `-DFILES=${names.join(';')}`, `-DLATER=${later.join(';')}`, '-P', path.join(repo, 'src', 'platform', 'web', 'service_worker.cmake')]);
  return { names, index: Buffer.from(index), script: fs.readFileSync(path.join(dir, 'valtakoura.js')) };
};

// The panel's row of members once the first week has hired one.
const PANEL_MEMBERS = 'Kansanedustajat                        Kansanedustajia        1 kpl';

// The browser and the server a test file's tests share: the bundle with
// the replay corpus's recordings beside it.
const start = async () => {
  const browser = await launch();
  const recording = (name) => fs.readFileSync(path.join(repo, 'tests', 'replays', name));
  const server = await serve({ 'invasion.rec': recording('invasion.rec'), 'won.rec': recording('won.rec') });
  return { browser, server };
};
const stop = async (browser, server) => {
  await server?.stop();
  await browser?.close();
};

// Runs a test in a browser profile of its own: its own IndexedDB.
const inContext = async (browser, options, body) => {
  const context = await browser.newContext(options);
  try {
    await body(context);
  } finally {
    await context.close();
  }
};

// One page of the game, read through the text of the screen the page
// exposes. Every wait fails with the screen as it was.
class Game {
  constructor(page) { this.page = page; }

  static async open(context, url, query = QUIET) {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    const game = new Game(page);
    game.errors = errors;
    await page.goto(`${url}?${query}`);
    return game;
  }

  async text() { return this.page.evaluate(() => window.valtakoura ? window.valtakoura.screenText() : ''); }
  async lines() { return (await this.text()).split('\n').slice(0, 25); }

  async failure(what) {
    return new Error(`${what}\n--- the screen:\n${await this.text()}---${this.errors.length ? `\npage errors: ${this.errors.join('; ')}` : ''}`);
  }

  async waitUntil(test, what, seconds = 10) {
    const deadline = Date.now() + seconds * 1000 * slowdown;
    for (;;) {
      if (await test()) return;
      if (Date.now() > deadline) throw await this.failure(`waited in vain for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }

  async waitFor(text, seconds) {
    await this.waitUntil(async () => (await this.text()).includes(text), JSON.stringify(text), seconds);
  }

  // Row n (from 1) begins with this text.
  async waitRow(n, text, seconds) {
    await this.waitUntil(async () => (await this.lines())[n - 1]?.startsWith(text), `row ${n} ${JSON.stringify(text)}`, seconds);
  }

  async keys(...keys) { for (const key of keys) await this.page.keyboard.press(key); }

  async typeLine(text) {
    await this.page.keyboard.type(text);
    await this.keys('Enter');
  }

  // Gives every wait of a week's end a key and every question (a last line
  // ending in "???") the answer, until the screen shows newWeek.
  async throughWeekEnd(newWeek, answer, { key = () => this.keys('x'), type = (a) => this.typeLine(a) } = {}) {
    const deadline = Date.now() + 30000 * slowdown;
    for (;;) {
      const before = await this.text();
      if (before.includes(newWeek)) return;
      if (Date.now() > deadline) throw await this.failure("the week's end did not come back to the game screen");
      const filled = before.split('\n').filter((line) => line.trim());
      if (filled.length && filled[filled.length - 1].trimEnd().endsWith('???')) await type(answer);
      else await key();
      try {
        await this.waitUntil(async () => (await this.text()) !== before, 'the screen to change', 2);
      } catch { /* a key the screen does not react to: the next pass tries again */ }
    }
  }

  // From the title, the first week by the keyboard, its report and its
  // first question checked, to week 2's panel.
  async playFirstWeek() {
    await this.keys('Enter');
    await this.waitFor('Eduskuntatalo');
    await this.keys('ArrowUp', 'Enter'); // the highlight wraps to "Seuraava viikko"
    await this.waitFor('Veroja kertyi');
    const report = await this.text();
    for (const line of ['Tulli tuloja                    500  euroa', 'Lapsilisiin                     10400  euroa'])
      assert.ok(report.includes(line), `no report line ${JSON.stringify(line)}\n${report}`);
    await this.keys('x');
    await this.waitRow(1, 'Sinulla ei ole kansanedustajia!');
    await this.typeLine('k');
    await this.waitFor('Eduskuntatalosi ei ole täynnä!');
    await this.throughWeekEnd('Viikko  2', 'k');
    await this.waitRow(7, PANEL_MEMBERS);
  }

  // From the title, the first week at once, then Tallenna peli on week
  // 2's panel until the save is in IndexedDB; returns that panel.
  async saveSecondWeek() {
    await this.keys('Enter');
    await this.waitFor('Eduskuntatalo');
    await this.keys('ArrowUp', 'Enter');
    await this.waitFor('Veroja kertyi');
    await this.throughWeekEnd('Viikko  2', 'k');
    const panel = (await this.lines()).slice(5, 20);
    await this.keys('ArrowUp', 'Enter'); // from Seuraava viikko up to Tallenna peli
    await this.waitUntil(async () => (await this.stored()) === 1, 'the save in IndexedDB');
    return panel;
  }

  // A reload, then LATAA PELI: the panel's stored fields come back as
  // they were (the game starts again from week 1, and the economy, which
  // the file does not keep, from 0).
  async reloadAndLoad(panel) {
    await this.page.reload();
    await this.waitFor('UUSI PELI');
    await this.keys('ArrowDown', 'Enter');
    await this.waitRow(22, 'NUOLET | ENTER | ESC');
    const screen = await this.lines();
    assert.match(screen[0], /^Viikko  1 /);
    const stored = (rows) => rows.filter((line) => !line.includes('Talouden kunto'));
    assert.deepEqual(stored(screen.slice(5, 20)), stored(panel));
  }

  // Until the canvas has not changed for a second.
  async waitStill(seconds = 15) {
    let frames = -1;
    let since = Date.now();
    await this.waitUntil(async () => {
      const now = await this.page.evaluate(() => window.valtakoura?.page.frames ?? 0);
      if (now !== frames) {
        frames = now;
        since = Date.now();
      }
      return frames > 0 && Date.now() - since >= 1000;
    }, 'the canvas to stand still', seconds);
  }

  // The canvas as 640 x 400 RGB bytes.
  async canvasRgb() {
    const base64 = await this.page.evaluate(() => {
      const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 400).data;
      let binary = '';
      for (let i = 0; i < data.length; i += 4) binary += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
      return btoa(binary);
    });
    return Buffer.from(base64, 'base64');
  }

  // Clicks a button that downloads a file; returns its bytes.
  async download(selector) {
    const [download] = await Promise.all([this.page.waitForEvent('download'), this.page.click(selector)]);
    return fs.readFileSync(await download.path());
  }

  // How many times the page has put the save into IndexedDB.
  async stored() { return this.page.evaluate(() => window.valtakoura.page.stored); }
}

// The same screen as the window back end draws it offscreen, after these
// DOM keys from the start.
const referenceScreen = (...keys) => execFileSync(reference, ['screen', ...keys], { maxBuffer: 4 << 20 });
const referencePicture = (...keys) => execFileSync(reference, ['picture', ...keys],
  { maxBuffer: 4 << 20, env: { ...process.env, VALTAKOURA_DATA_DIR: path.join(repo, 'assets') } });
const referenceTune = () => JSON.parse(execFileSync(reference, ['tune'], { encoding: 'utf8' }));

// The desktop game's replay of a recording: its --dump of the last screen
// and the lines of the save it would write then.
const desktopReplay = (recording) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'valtakoura-desktop-'));
  try {
    const file = path.join(dir, 'game.rec');
    fs.writeFileSync(file, recording);
    return execFileSync(nativeGame, ['--replay', file, '--headless', '--dump'], {
      cwd: dir, env: { ...process.env, VALTAKOURA_SAVE_DIR: dir, VALTAKOURA_LANG: 'fi' }, encoding: 'utf8',
    });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
};

// A save's lines as --dump prints them: code page 437 read as UTF-8.
const saveLines = (bytes) => {
  assert.ok(bytes.subarray(-2).equals(Buffer.from('\r\n')), 'the save does not end its last line');
  return execFileSync('iconv', ['-f', 'CP437', '-t', 'UTF-8'], { input: bytes, encoding: 'utf8' }).split('\r\n').slice(0, -1);
};

// Where two 640 x 400 RGB images first differ, and in how many pixels.
const pixelDifference = (got, want) => {
  if (got.length !== want.length) return `${got.length} bytes against ${want.length}`;
  let first = -1;
  let count = 0;
  for (let i = 0; i < got.length; i += 3) {
    if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) {
      if (first < 0) first = i / 3;
      count++;
    }
  }
  if (count === 0) return '';
  const at = (i) => `#${[...got.subarray(i * 3, i * 3 + 3)].map((b) => b.toString(16).padStart(2, '0')).join('')}`;
  const was = (i) => `#${[...want.subarray(i * 3, i * 3 + 3)].map((b) => b.toString(16).padStart(2, '0')).join('')}`;
  return `${count} pixels differ, the first at x ${first % 640}, y ${Math.floor(first / 640)}: ${at(first)} for ${was(first)}`;
};

module.exports = {
  Game, QUIET, PANEL_MEMBERS, launch, program, serve, start, stop, inContext, writeBuild, nativeGame, desktopReplay,
  saveLines,
  referenceScreen, referencePicture, referenceTune, pixelDifference, slowdown, repo,
};
