// The browser game's figures, printed one a line for tools/bench.py: time
// from navigation to the title, idle CPU, key to canvas, peak memory. Uses
// the browser tests' server and chromium (tests/platform/web/harness.js).
'use strict';

const path = require('node:path');
const { Game, launch, serve } = require(path.join(__dirname, '..', 'tests', 'platform', 'web', 'harness'));

const QUERY = 'clock=43200&nofoto&nosw';

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};

const main = async () => {
  const browser = await launch();
  const server = await serve();
  try {
    // Each in a fresh profile: nothing cached, as on a first visit.
    const startups = [];
    for (let i = 0; i < 10; i++) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(`${server.url}?${QUERY}`, { waitUntil: 'commit' });
      const at = await page.waitForFunction(
        () => window.valtakoura && window.valtakoura.screenText().includes('UUSI PELI') && performance.now(),
        null, { polling: 2, timeout: 20000 });
      startups.push(await at.jsonValue());
      await context.close();
    }
    console.log(`navigation to the title, median of 10: ${percentile(startups, 50).toFixed(0)} ms`);

    const context = await browser.newContext();
    const game = await Game.open(context, server.url, QUERY);
    await game.waitFor('UUSI PELI');
    const cdp = await context.newCDPSession(game.page);
    await cdp.send('Performance.enable');
    const metric = async (name) => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
    const idle = async () => {
      await game.page.waitForTimeout(500);
      const before = await metric('TaskDuration');
      await game.page.waitForTimeout(10000);
      return ((await metric('TaskDuration')) - before) * 1000;
    };
    const atTitle = await idle();

    // From the key event to the end of the canvas's update.
    await game.page.evaluate(() => {
      const page = window.valtakoura.page;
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
      const count = await game.page.evaluate(() => window.latencies.length);
      await game.keys(i % 2 ? 'ArrowUp' : 'ArrowDown');
      await game.page.waitForFunction((n) => window.latencies.length > n, count, { polling: 1 });
      if (i % 50 === 0) heap = Math.max(heap, await metric('JSHeapTotalSize'));
    }
    const latencies = await game.page.evaluate(() => window.latencies);
    console.log(`key to canvas updated, ${latencies.length} keys: median ${percentile(latencies, 50).toFixed(2)} ms, ` +
      `p99 ${percentile(latencies, 99).toFixed(2)} ms, worst ${Math.max(...latencies).toFixed(2)} ms`);

    await game.keys('Enter');
    await game.waitFor('Eduskuntatalo');
    await game.keys('Escape');
    await game.waitRow(1, 'Oletko varma ? (k/e)');
    const atQuestion = await idle();
    console.log(`CPU while idle 10 s: ${atTitle.toFixed(1)} ms at the title, ${atQuestion.toFixed(1)} ms at a question` +
      ' (its cursor turns 8.75 times a second)');
    heap = Math.max(heap, await metric('JSHeapTotalSize'));
    const wasm = await game.page.evaluate(() => window.valtakoura.game.HEAPU8.buffer.byteLength);
    const mib = (bytes) => (bytes / 1048576).toFixed(1);
    console.log(`peak memory of the page: ${mib(heap + wasm)} MiB (JS heap ${mib(heap)} MiB, wasm memory ${mib(wasm)} MiB)`);
    await context.close();
  } finally {
    await server.stop();
    await browser.close();
  }
};

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
