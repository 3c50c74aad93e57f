// The browser tests' one way into three engines: Debian's chromium
// (playwright-core), firefox-esr (puppeteer-core over WebDriver BiDi) and
// WebKitGTK's MiniBrowser (selenium-webdriver over WebDriver classic to
// WebKitWebDriver, under an Xvfb of its own). start(name) starts the
// browser once; its pages are what Game (harness.js) plays:
//
//   page.goto(url), page.reload()
//   page.evaluate(fn, arg)           fn runs in the page; its result, awaited
//   page.keyboard.press(key)         a DOM key value: 'Enter', 'ArrowUp', 'k'
//   page.keyboard.type(text)
//   page.upload(selector, file)      a file from this machine into an <input type=file>
//   page.screenshot()                the viewport as PNG (WebKitWebDriver's of one element come out black)
//   page.errors                      the page's uncaught errors, or null where the engine does not tell
//   page.close()
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { Builder, By, Key } = require('selenium-webdriver');
const { launch, program, slowdown } = require('./harness');

const VIEWPORT = { width: 1280, height: 720 };

// A Playwright or Puppeteer page: the two speak alike but for files and
// screenshots. close ends the profile the page was opened in.
const likePlaywright = (page, close, { upload, screenshot }) => {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  return {
    errors,
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    keyboard: page.keyboard,
    upload,
    screenshot,
    close,
  };
};

const chromium = async () => {
  const browser = await launch();
  return {
    async newPage() {
      const context = await browser.newContext({ viewport: VIEWPORT });
      const page = await context.newPage();
      return likePlaywright(page, () => context.close(), {
        upload: (selector, file) => page.setInputFiles(selector, file),
        screenshot: () => page.screenshot(),
      });
    },
    close: () => browser.close(),
  };
};

const firefox = async () => {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: program('firefox-esr', 'FIREFOX'),
    headless: true,
    defaultViewport: VIEWPORT,
  });
  return {
    async newPage() {
      // A profile of its own for each page, as a Chromium context is.
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      return likePlaywright(page, () => context.close(), {
        upload: async (selector, file) => (await page.$(selector)).uploadFile(file),
        screenshot: async () => Buffer.from(await page.screenshot()),
      });
    },
    close: () => browser.close(),
  };
};

// A process that must be running for the engine, stopped with it.
// ended() says why it is not running, once it is not: what it said last.
const started = (command, args, options) => {
  const child = spawn(command, args, options);
  let said = '';
  let why = null;
  child.stderr?.on('data', (data) => { said = (said + data).slice(-2000); });
  const exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => resolve(why ??= `ended with ${signal || code}`));
    // It could not be started at all: no exit follows.
    child.once('error', (err) => resolve(why ??= err.message));
  });
  // Not left running when the tests end without stopping it.
  const orphaned = () => child.kill('SIGKILL');
  process.once('exit', orphaned);
  return {
    child,
    exited,
    ended: () => why && `${path.basename(command)} ${why}${said ? `: ${said.trim()}` : ''}`,
    async stop() {
      process.off('exit', orphaned);
      if (!why) child.kill('SIGTERM');
      await exited;
    },
  };
};

// An X server of its own for MiniBrowser, at a display it picks itself.
const xvfb = async () => {
  const server = started('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', '1600x1000x24'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let number = '';
    server.child.stdio[3].on('data', (data) => {
      number += data;
      if (number.includes('\n')) resolve(`:${number.trim()}`);
    });
    server.exited.then(() => reject(new Error(server.ended())));
  });
  return { display, stop: server.stop };
};

const freePort = () => new Promise((resolve, reject) => {
  const probe = net.createServer();
  probe.once('error', reject);
  probe.listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

// Debian keeps MiniBrowser beside the library, under the machine's triplet.
const miniBrowser = () => {
  if (process.env.MINIBROWSER) return process.env.MINIBROWSER;
  const found = fs.readdirSync('/usr/lib')
    .map((dir) => path.join('/usr/lib', dir, 'webkit2gtk-4.1', 'MiniBrowser'))
    .find((candidate) => fs.existsSync(candidate));
  if (!found) throw new Error('no MiniBrowser in /usr/lib/*/webkit2gtk-4.1 (tools/install-deps.sh --with-web installs it)');
  return found;
};

const webkit = async () => {
  const binary = miniBrowser();
  const driverProgram = program('WebKitWebDriver', 'WEBKITWEBDRIVER');
  const x = await xvfb();
  const port = await freePort();
  // No accessibility bus to wait for under Xvfb.
  const env = { ...process.env, DISPLAY: x.display, NO_AT_BRIDGE: '1' };
  const server = started(driverProgram, [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  const stop = async () => {
    await server.stop();
    await x.stop();
  };
  let driver;
  try {
    const url = `http://127.0.0.1:${port}`;
    const deadline = Date.now() + 10000 * slowdown;
    for (;;) {
      if (server.ended()) throw new Error(server.ended());
      if (await fetch(`${url}/status`).then((r) => r.ok, () => false)) break;
      if (Date.now() > deadline) throw new Error(`WebKitWebDriver did not answer at ${url}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    // WebKitWebDriver waits for ever for a browser that never comes.
    const seconds = 30 * slowdown;
    driver = await Promise.race([
      new Builder().usingServer(url).withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary, args: ['--automation'] },
      }).build(),
      new Promise((resolve, reject) => {
        setTimeout(() => reject(new Error(`${binary} opened no session in ${seconds} s`)), seconds * 1000).unref();
      }),
    ]);
    await driver.manage().window().setRect(VIEWPORT);
  } catch (err) {
    await stop();
    throw err;
  }
  // WebDriver's own code points for the keys that are not characters.
  const keys = {
    Enter: Key.ENTER, Escape: Key.ESCAPE, Backspace: Key.BACK_SPACE, Tab: Key.TAB,
    ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
  };
  const key = (name) => {
    if (keys[name]) return keys[name];
    if ([...name].length === 1) return name;
    throw new Error(`no WebDriver key for ${JSON.stringify(name)}`);
  };
  // A session is one window: its pages come one after another.
  let open = false;
  return {
    async newPage() {
      if (open) throw new Error('WebKit plays one page at a time');
      open = true;
      return {
        // WebDriver classic does not pass them on; a page that fails to
        // start shows it in a screen that never comes.
        errors: null,
        goto: (url) => driver.get(url),
        reload: () => driver.navigate().refresh(),
        evaluate: (fn, arg) => driver.executeScript(`return (${fn}).apply(null, arguments);`, arg),
        keyboard: {
          press: (name) => driver.actions().sendKeys(key(name)).perform(),
          type: (text) => driver.actions().sendKeys(text).perform(),
        },
        upload: async (selector, file) => (await driver.findElement(By.css(selector))).sendKeys(file),
        screenshot: async () => Buffer.from(await driver.takeScreenshot(), 'base64'),
        async close() {
          try {
            await driver.get('about:blank');
          } finally {
            open = false;
          }
        },
      };
    },
    async close() {
      await driver.quit().catch(() => {});
      await stop();
    },
  };
};

const engines = { chromium, firefox, webkit };

// The engine's browser, started; fails with the reason where it cannot start.
const start = async (name) => {
  if (!engines[name]) throw new Error(`no engine ${name}: ${Object.keys(engines).join(', ')}`);
  try {
    return await engines[name]();
  } catch (err) {
    throw new Error(`${name} did not start: ${err.message}`, { cause: err });
  }
};

module.exports = { ENGINES: Object.keys(engines), start };
