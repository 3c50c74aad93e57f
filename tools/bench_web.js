// The browser game's figures, printed one a line for tools/bench.py, each
// beside js-dos (a DOS emulator in the same browser, at a bare DOS prompt)
// where the two compare: the bytes a first visit downloads (as the server
// sent them, counted gzipped), the time from navigation to the title (to
// the prompt), the CPU every process of the browser uses while the page
// waits, beside about:blank's; then key to canvas and the page's memory.
// Uses the browser tests' chromium (tests/platform/web/harness.js) and
// serves the bundle with tools/serve_web.py. With --ways, only the CPU at
// a question beside the other ways of turning a cursor that were tried,
// each on a bare page (WAYS_PAGE).
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const zlib = require('node:zlib');
const { Game, program } = require(path.join(__dirname, '..', 'tests', 'platform', 'web', 'harness'));
const { chromium } = require(path.join(__dirname, '..', 'tests', 'platform', 'web', 'node_modules', 'playwright-core'));

// As the tests launch it, but with the sound on (playwright mutes it), so
// that the audio service does what it does for a player.
const launch = () => chromium.launch({
  executablePath: program('chromium', 'CHROMIUM'),
  args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--autoplay-policy=no-user-gesture-required'],
  ignoreDefaultArgs: ['--mute-audio'],
});

const repo = path.resolve(__dirname, '..');
const dist = process.env.VALTAKOURA_WEB_DIST || path.join(repo, 'build-web', 'dist');
const jsdos = path.join(__dirname, 'bench-web', 'node_modules', 'js-dos', 'dist');
const QUERY = 'clock=43200&nofoto';
const ROUNDS = 10;
const IDLE_MS = 10000;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};
const kib = (bytes) => (bytes / 1024).toFixed(0);

// A zip of stored files, which is all a js-dos bundle needs to be.
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => {
  let c = 0xFFFFFFFF;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
};
const zip = (files) => {
  const locals = [];
  const central = [];
  let offset = 0;
  for (const [name, text] of Object.entries(files)) {
    const data = Buffer.from(text);
    const nameBytes = Buffer.from(name);
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034B50, 0);
    head.writeUInt16LE(10, 4);
    head.writeUInt32LE(crc32(data), 14);
    head.writeUInt32LE(data.length, 18);
    head.writeUInt32LE(data.length, 22);
    head.writeUInt16LE(nameBytes.length, 26);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014B50, 0);
    entry.writeUInt16LE(10, 4);
    entry.writeUInt16LE(10, 6);
    head.copy(entry, 10, 8, 30);  // the same flags, method, time, sizes and name length
    entry.writeUInt32LE(offset, 42);
    locals.push(head, nameBytes, data);
    central.push(entry, nameBytes);
    offset += head.length + nameBytes.length + data.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054B50, 0);
  end.writeUInt16LE(central.length / 2, 8);
  end.writeUInt16LE(central.length / 2, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
};

// js-dos's player with a bundle that only starts DOSBox: its prompt is
// reached when the screen is the one it settles on (the cursor's cell
// aside). The reference screen is learnt from a first visit.
const JSDOS_PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><link rel="stylesheet" href="js-dos.css"><script src="js-dos.js"></script></head>
<body style="margin:0"><div id="dos" style="width:640px;height:400px"></div>
<script>
window.dosFrames = 0;
const atPrompt = (frame) => {
  const ref = window.reference;
  if (!ref || frame.length !== ref.screen.length) return false;
  for (let i = 0; i < frame.length; i++) if (!ref.mask[i] && frame[i] !== ref.screen[i]) return false;
  return true;
};
Dos(document.getElementById('dos'), {
  url: 'bare.jsdos', pathPrefix: 'emulators/', autoStart: true, kiosk: true, noCloud: true,
  onEvent: (event, ci) => {
    if (event !== 'ci-ready') return;
    window.ci = ci;
    ci.events().onFrame((rgb, rgba) => {
      const frame = rgb || rgba;
      window.dosFrames++;
      window.lastFrame = frame.slice();
      if (window.promptAt === undefined && atPrompt(frame)) {
        window.promptAt = performance.now();
        console.log('shown at ' + window.promptAt);
      }
    });
  },
});
</script></body></html>
`;

// A bare page that turns an 8 x 2 rectangle of a black 640 x 400 canvas
// where a cursor would be, as often as the game's cursor turns, one way
// or another (?way=).
const WAYS = {
  'a timer alone, drawing nothing': 'timer',
  'the 2D canvas as the game has it, pixels put': 'canvas',
  'the same, the rectangle filled': 'filled',
  'the same, not desynchronized': 'synchronized',
  'the same, willReadFrequently': 'frequently',
  'willReadFrequently, not desynchronized': 'frequently synchronized',
  'a small canvas of its own over the cell': 'small',
  'the small canvas, not desynchronized': 'small synchronized',
  'the canvas turned in a worker (transferControlToOffscreen)': 'worker',
  'WebGL, the cell cleared (scissored)': 'webgl',
  'WebGL, the whole canvas cleared (no preserveDrawingBuffer)': 'webgl unpreserved',
  'WebGL, desynchronized': 'webgl desynchronized',
};
const WAYS_PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><style>
html, body { margin: 0; height: 100%; background: #000; }
canvas { position: absolute; left: 0; top: 0; width: 640px; height: 400px; }
#small { left: 320px; top: 206px; width: 8px; height: 2px; }
</style></head>
<body><canvas width="640" height="400"></canvas>
<script>
const way = new URLSearchParams(location.search).get('way').split(' ');
const has = (word) => way.includes(word);
const canvas = document.querySelector('canvas');
// Turns at the cursor's phases (8.75 a second), as the game's do.
const PHASE = 8 / 70;
function untilTurn() {
  const s = performance.now() / 1000;
  return Math.ceil(((Math.floor(s / PHASE) + 1) * PHASE - s) * 1000);
}
function turn(draw) {
  let on = false;
  const tick = () => { on = !on; draw(on); setTimeout(tick, untilTurn()); };
  setTimeout(tick, untilTurn());
}
function grey(on) {
  const image = new ImageData(8, 2);
  for (let i = 0; i < image.data.length; i += 4) image.data.set([on ? 170 : 0, on ? 170 : 0, on ? 170 : 0, 255], i);
  return image;
}
if (way[0] === 'webgl') {
  const gl = canvas.getContext('webgl', { alpha: false, antialias: false, depth: false, stencil: false,
    preserveDrawingBuffer: !has('unpreserved'), desynchronized: has('desynchronized') });
  gl.clearColor(0, 0, 0, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  turn((on) => {
    if (has('unpreserved')) { gl.disable(gl.SCISSOR_TEST); gl.clearColor(0, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT); }
    gl.enable(gl.SCISSOR_TEST);
    gl.scissor(320, 400 - 208, 8, 2);
    gl.clearColor(on ? 170 / 255 : 0, on ? 170 / 255 : 0, on ? 170 / 255 : 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
  });
} else if (way[0] === 'worker') {
  const offscreen = canvas.transferControlToOffscreen();
  const worker = new Worker(URL.createObjectURL(new Blob([\`const PHASE = \${PHASE}; \${untilTurn} \${turn} \${grey}
    onmessage = ({ data }) => {
      const context = data.getContext('2d', { alpha: false, desynchronized: true });
      context.fillRect(0, 0, 640, 400);
      turn((on) => context.putImageData(grey(on), 320, 206));
    };\`], { type: 'text/javascript' })));
  worker.postMessage(offscreen, [offscreen]);
} else {
  const options = { alpha: false, desynchronized: !has('synchronized'), willReadFrequently: has('frequently') };
  let context = canvas.getContext('2d', options);
  context.fillRect(0, 0, 640, 400);
  let at = [320, 206];
  if (way[0] === 'small') {
    const small = document.body.appendChild(document.createElement('canvas'));
    small.id = 'small';
    small.width = 8;
    small.height = 2;
    context = small.getContext('2d', options);
    at = [0, 0];
  }
  if (way[0] === 'timer') turn(() => {});
  else if (way[0] === 'filled') turn((on) => { context.fillStyle = on ? '#aaa' : '#000'; context.fillRect(...at, 8, 2); });
  else turn((on) => context.putImageData(grey(on), ...at));
}
</script></body></html>
`;

const serveAll = async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'valtakoura-bench-'));
  for (const name of fs.readdirSync(dist)) fs.symlinkSync(path.join(dist, name), path.join(dir, name));
  const haveJsdos = fs.existsSync(jsdos);
  if (haveJsdos) {
    fs.mkdirSync(path.join(dir, 'js-dos'));
    for (const name of ['js-dos.js', 'js-dos.css', 'emulators']) fs.symlinkSync(path.join(jsdos, name), path.join(dir, 'js-dos', name));
    fs.writeFileSync(path.join(dir, 'js-dos', 'index.html'), JSDOS_PAGE);
    fs.writeFileSync(path.join(dir, 'js-dos', 'bare.jsdos'),
      zip({ '.jsdos/dosbox.conf': '[sdl]\nautolock=false\n[dosbox]\nmachine=svga_s3\n[cpu]\ncycles=auto\n[autoexec]\n' }));
  }
  fs.writeFileSync(path.join(dir, 'ways.html'), WAYS_PAGE);
  const log = path.join(dir, '.requests');
  const server = spawn('python3', [path.join(repo, 'tools', 'serve_web.py'), dir, '--log', log], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    readline.createInterface({ input: server.stdout }).once('line', resolve);
    server.once('exit', (code) => reject(new Error(`serve_web.py ended with ${code}`)));
  });
  const gzipped = new Map();
  const sizeOf = (file) => {
    if (!gzipped.has(file)) gzipped.set(file, zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length);
    return gzipped.get(file);
  };
  return {
    url,
    haveJsdos,
    // What the server sent since `mark` (a mark of the log): the count and
    // gzipped bytes of each file sent whole.
    mark: () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').length : 0),
    sentSince(mark) {
      const sent = new Map();
      for (const line of (fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '').slice(mark).split('\n')) {
        const [code, where] = line.split(' ');
        if (code === '304') sent.revalidated = (sent.revalidated || 0) + 1;
        if (code !== '200') continue;
        let name = decodeURIComponent(new URL(where, url).pathname).slice(1) || 'index.html';
        if (name.endsWith('/')) name += 'index.html';
        const file = path.join(dir, name);
        const entry = sent.get(name) || { count: 0, bytes: 0 };
        entry.count++;
        entry.bytes += fs.existsSync(file) ? sizeOf(file) : 0;
        sent.set(name, entry);
      }
      return sent;
    },
    async stop() {
      server.kill('SIGTERM');
      await new Promise((resolve) => server.once('exit', resolve));
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
};

// CPU of every process of the browser, from /proc: the time each of their
// threads has run (schedstat, in ns), by the kind of process.
const browserProcesses = () => {
  const parent = new Map();
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parent.set(Number(pid), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone */ }
  }
  const ours = (pid) => {
    for (let p = pid; p > 1; p = parent.get(p)) if (p === process.pid) return true;
    return false;
  };
  const found = [];
  for (const pid of parent.keys()) {
    if (pid === process.pid || !ours(pid)) continue;
    // Chromium sets its processes' titles: the arguments, one string.
    let cmdline;
    try { cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' '); } catch { continue; }
    if (!/chrom/.test(path.basename(cmdline.split(' ')[0]))) continue;
    const type = (cmdline.match(/--type=(\S+)/) || [null, 'browser'])[1];
    const sub = (cmdline.match(/--utility-sub-type=(\w+)\./) || [])[1];
    found.push({ pid, kind: type === 'utility' && sub ? `${sub} service` : type });
  }
  return found;
};
const cpuNs = (pid) => {
  let total = 0;
  try {
    for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
      try { total += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]); } catch { /* ended */ }
    }
  } catch { /* ended */ }
  return total;
};
// CPU each kind of process used while `page` waited ms: { kind: ms };
// with count (an async function, asked outside the window), also how far
// it went meanwhile, as used.counted.
const idleCpu = async (page, count = null, ms = IDLE_MS) => {
  // Time for the browser to settle after what came before (a context
  // closed, a screen drawn, the sound's rest).
  await page.waitForTimeout(2000);
  const counted = count && await count();
  const before = new Map(browserProcesses().map((p) => [p.pid, { ...p, ns: cpuNs(p.pid) }]));
  await page.waitForTimeout(ms);
  const used = {};
  for (const p of browserProcesses()) {
    const start = before.get(p.pid)?.ns ?? 0;
    used[p.kind] = (used[p.kind] || 0) + (cpuNs(p.pid) - start) / 1e6;
  }
  if (count) Object.defineProperty(used, 'counted', { value: (await count()) - counted });
  return used;
};
const total = (used) => Object.values(used).reduce((a, b) => a + b, 0);
const describe = (used, blank) => {
  const kinds = [...new Set([...Object.keys(used), ...Object.keys(blank || {})])].sort();
  return kinds.map((k) => `${k} ${(used[k] || 0).toFixed(0)}${blank ? ` (blank ${(blank[k] || 0).toFixed(0)})` : ''}`).join(', ');
};

// From the title to a typed-line question: a new game, and Esc at its
// first screen asks whether to quit.
const toQuestion = async (play) => {
  await play.keys('Enter');
  await play.waitFor('Eduskuntatalo');
  await play.keys('Escape');
  await play.waitRow(1, 'Oletko varma ? (k/e)');
};

// The game's page at a question, and the bare page each way, in turn
// after about:blank in each round, so that they share the machine's load:
// the CPU of each over that round's about:blank, as ranges over rounds.
const WAY_ROUNDS = Number(process.env.WAY_ROUNDS || 3);
const waysTried = async (browser, server) => {
  const atQuestion = async (context, query = '', style = '') => {
    const play = await Game.open(context, server.url, `${QUERY}&nosw${query}`);
    await play.waitFor('UUSI PELI');
    await toQuestion(play);
    if (style) await play.page.addStyleTag({ content: style });
    return play.page;
  };
  const bare = async (context, url) => {
    const page = await context.newPage();
    await page.goto(url);
    return page;
  };
  const pages = {
    'about:blank': (context) => bare(context, 'about:blank'),
    'the game at a question': (context) => atQuestion(context),
    'the game held still (?still: it wakes at each turn, draws nothing)': (context) => atQuestion(context, '&still'),
    'the game, contain: strict on the stage, will-change on the canvas':
      (context) => atQuestion(context, '', '#stage { contain: strict; } #screen { will-change: transform; }'),
  };
  for (const [name, way] of Object.entries(WAYS)) {
    pages[`bare page: ${name}`] = (context) => bare(context, `${server.url}ways.html?way=${encodeURIComponent(way)}`);
  }
  const load = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ')[0];
  const loads = [load()];
  const results = new Map(Object.keys(pages).map((name) => [name, []]));
  for (let round = 0; round < WAY_ROUNDS; round++) {
    for (const [name, open] of Object.entries(pages)) {
      const context = await browser.newContext();
      results.get(name).push(await idleCpu(await open(context)));
      await context.close();
    }
    loads.push(load());
  }
  const range = (values) => {
    const [low, high] = [Math.min(...values), Math.max(...values)].map((v) => v.toFixed(0));
    return low === high ? low : `${low} to ${high}`;
  };
  const blank = results.get('about:blank');
  console.log(`CPU of the browser's processes in ${IDLE_MS / 1000} s over about:blank's (${range(blank.map(total))} ms), ` +
    `${WAY_ROUNDS} rounds, the load average ${loads.join(', ')}:`);
  for (const [name, used] of results) {
    if (name === 'about:blank') continue;
    console.log(`  ${name}: ${range(used.map((u, i) => total(u) - total(blank[i])))} ms ` +
      `(renderer ${range(used.map((u) => u.renderer || 0))}, GPU process ${range(used.map((u) => u['gpu-process'] || 0))})`);
  }
};

// The title is timed in the page, as js-dos's prompt is: when the screen
// reader's copy of the screen first shows it, in the same task that puts
// it on the canvas. Each page says the time on its console, so that no
// script of the benchmark runs in it meanwhile: asking the game for its
// screen's text every 2 ms instead took the page's thread from the game
// as it started (by about 10 ms, the driver's own script included).
const timeTitle = () => {
  new MutationObserver((records, observer) => {
    const layer = document.getElementById('screen-text');
    if (layer && layer.textContent.includes('UUSI PELI')) {
      console.log(`shown at ${performance.now()}`);
      observer.disconnect();
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
};
// Navigation to what the page says it has shown, in ms.
const shownAfter = async (page, url) => {
  const shown = page.waitForEvent('console', { predicate: (m) => m.text().startsWith('shown at '), timeout: 30000 });
  await page.goto(url, { waitUntil: 'commit' });
  return Number((await shown).text().slice('shown at '.length));
};

const main = async () => {
  const browser = await launch();
  const server = await serveAll();
  try {
    if (process.argv.includes('--ways')) {
      await waysTried(browser, server);
      return;
    }
    // A first visit, at the game's own address: every byte the server
    // sends until the game has started and the service worker has
    // installed (it keeps the bundle for the visits after).
    {
      const context = await browser.newContext();
      const page = await context.newPage();
      const mark = server.mark();
      await page.goto(server.url);
      await page.waitForFunction(() => window.valtakoura && window.valtakoura.page.frames > 0, null, { polling: 5, timeout: 20000 });
      await page.evaluate(async () => {
        const registration = await navigator.serviceWorker.ready;
        return registration.active.state;
      });
      await page.waitForTimeout(500);
      const sent = server.sentSince(mark);
      let bytes = 0;
      const parts = [];
      for (const [name, { count, bytes: b }] of [...sent].sort((x, y) => y[1].bytes - x[1].bytes)) {
        bytes += b;
        parts.push(`${name} ${(b / 1024).toFixed(1)}${count > 1 ? ` (${count} times)` : ''}`);
      }
      console.log(`first visit, service worker installed: ${kib(bytes)} KiB gzipped in ${[...sent.values()].reduce((a, e) => a + e.count, 0)} downloads` +
        ` and ${sent.revalidated || 0} revalidations`);
      console.log(`  ${parts.join(', ')}`);
      server.firstVisit = bytes;
      await context.close();
    }
    let reference = null;
    if (server.haveJsdos) {
      const context = await browser.newContext();
      const page = await context.newPage();
      const mark = server.mark();
      await page.goto(`${server.url}js-dos/`);
      await page.waitForFunction(() => window.dosFrames > 0, null, { timeout: 30000 });
      await page.waitForTimeout(4000);
      // The screen it settles on, and what the cursor changes of it.
      const frames = [];
      for (let i = 0; i < 12; i++) {
        frames.push(await page.evaluate(() => Array.from(window.lastFrame)));
        await page.waitForTimeout(100);
      }
      const mask = frames[0].map((v, i) => (frames.some((f) => f[i] !== v) ? 1 : 0));
      reference = { screen: frames[0], mask };
      const sent = server.sentSince(mark);
      const bytes = [...sent.values()].reduce((a, e) => a + e.bytes, 0);
      console.log(`js-dos's first visit to its prompt: ${kib(bytes)} KiB gzipped in ${[...sent.values()].reduce((a, e) => a + e.count, 0)} downloads ` +
        `(the game's is ${(server.firstVisit / bytes).toFixed(2)} x)`);
      console.log(`  ${[...sent].sort((x, y) => y[1].bytes - x[1].bytes).map(([n, e]) => `${n} ${(e.bytes / 1024).toFixed(1)}${e.count > 1 ? ` (${e.count} times)` : ''}`).join(', ')}`);
      await context.close();
    }

    // Navigation to the title, each in a fresh profile as a first visit,
    // in turn with js-dos to its prompt; then the game on a second visit,
    // its bundle kept by the service worker.
    const game = [];
    const again = [];
    const dos = [];
    for (let i = 0; i < ROUNDS; i++) {
      {
        const context = await browser.newContext();
        await context.addInitScript(timeTitle);
        const page = await context.newPage();
        game.push(await shownAfter(page, `${server.url}?${QUERY}`));
        await page.evaluate(async () => { await navigator.serviceWorker.ready; });
        again.push(await shownAfter(page, `${server.url}?${QUERY}`));
        await context.close();
      }
      if (reference) {
        const context = await browser.newContext();
        await context.addInitScript((ref) => { window.reference = { screen: Uint8Array.from(ref.screen), mask: Uint8Array.from(ref.mask) }; }, reference);
        const page = await context.newPage();
        dos.push(await shownAfter(page, `${server.url}js-dos/`));
        await context.close();
      }
    }
    console.log(`navigation to the title, median of ${ROUNDS} first visits: ${median(game).toFixed(0)} ms` +
      (dos.length ? ` (js-dos to its prompt ${median(dos).toFixed(0)} ms: ${(median(game) / median(dos)).toFixed(2)} x)` : '') +
      `; on a second visit ${median(again).toFixed(0)} ms`);

    // Idle: every process of the browser, at about:blank (before the game
    // and after it; the lower counts) and at the game's title and
    // question, one page at a time.
    const blankCpu = async () => {
      const blankContext = await browser.newContext();
      const blankPage = await blankContext.newPage();
      await blankPage.goto('about:blank');
      const used = await idleCpu(blankPage);
      await blankContext.close();
      return used;
    };
    const blankBefore = await blankCpu();

    const context = await browser.newContext();
    const play = await Game.open(context, server.url, `${QUERY}&nosw`);
    await play.waitFor('UUSI PELI');
    // The metrics are collected only while read: nothing of the bench's
    // own runs in the page while it waits.
    const cdp = await context.newCDPSession(play.page);
    const metric = async (name) => {
      await cdp.send('Performance.enable');
      const { metrics } = await cdp.send('Performance.getMetrics');
      await cdp.send('Performance.disable');
      return metrics.find((m) => m.name === name).value;
    };

    // From the key event to the end of the canvas's update (a key also
    // starts the sound, as a player's first key does).
    await play.page.evaluate(() => {
      const { page } = window.valtakoura;
      window.latencies = [];
      let pressed = null;
      document.getElementById('screen').addEventListener('keydown', (e) => { pressed = e.timeStamp; }, true);
      const show = page.showRows;
      page.showRows = (...args) => {
        show(...args);
        if (pressed !== null) window.latencies.push(performance.now() - pressed);
        pressed = null;
      };
    });
    let heap = 0;
    for (let i = 0; i < 300; i++) {
      const count = await play.page.evaluate(() => window.latencies.length);
      await play.keys(i % 2 ? 'ArrowUp' : 'ArrowDown');
      await play.page.waitForFunction((n) => window.latencies.length > n, count, { polling: 1 });
      if (i % 50 === 0) heap = Math.max(heap, await metric('JSHeapTotalSize'));
    }
    const latencies = await play.page.evaluate(() => window.latencies);
    console.log(`key to canvas updated, ${latencies.length} keys: median ${percentile(latencies, 50).toFixed(2)} ms, ` +
      `p99 ${percentile(latencies, 99).toFixed(2)} ms, worst ${Math.max(...latencies).toFixed(2)} ms`);

    const atTitle = await idleCpu(play.page);
    await toQuestion(play);
    const atQuestion = await idleCpu(play.page, () => play.page.evaluate(() => window.valtakoura.page.frames));
    heap = Math.max(heap, await metric('JSHeapTotalSize'));
    const wasm = await play.page.evaluate(() => window.valtakoura.game.HEAPU8.buffer.byteLength);
    await context.close();
    const blankAfter = await blankCpu();
    const blank = total(blankAfter) < total(blankBefore) ? blankAfter : blankBefore;
    const over = (used) => (total(used) - total(blank)).toFixed(0);
    console.log(`CPU of the browser's processes in ${IDLE_MS / 1000} s: about:blank ${total(blank).toFixed(0)} ms ` +
      `(${describe(blank)}; the lower of before the game, ${total(blankBefore).toFixed(0)} ms, and after it, ${total(blankAfter).toFixed(0)} ms)`);
    console.log(`  at the title, once a key has sounded: ${total(atTitle).toFixed(0)} ms, ${over(atTitle)} ms over about:blank (${describe(atTitle)})`);
    console.log(`  at a question, its cursor turning 8.75 times a second: ${total(atQuestion).toFixed(0)} ms, ` +
      `${over(atQuestion)} ms over about:blank (${describe(atQuestion)}); ${atQuestion.counted} turns drawn, ` +
      `${(over(atQuestion) / atQuestion.counted).toFixed(2)} ms each`);

    const mib = (bytes) => (bytes / 1048576).toFixed(1);
    console.log(`peak memory of the page: ${mib(heap + wasm)} MiB (JS heap ${mib(heap)} MiB, wasm memory ${mib(wasm)} MiB)`);
  } finally {
    await server.stop();
    await browser.close();
  }
};

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
