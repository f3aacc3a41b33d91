// Prints the figures of the web client: module size (raw and gzip), time from navigation to the
// first painted menu (the logo before it, when there is one) and to the first painted table, the first own move after it, and for each screen asked for, over a whole
// match played in the page: the engine's CPU time per frame, the time between frames and the paint
// work per frame (the canvas flushed, so the pixels count too).
//   node tests/web/measure.mjs [--seats 2] [--speed 1] [--loads 5] [--viewport dense,phone] [--menu-only]
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { gzipSync } from 'node:zlib';
import { VIEWPORTS, launchBrowser, openGame, startServer, webRoot } from './lib.mjs';
import { playMatch } from './player.mjs';

const args = process.argv.slice(2);
const opt = (name, dflt) => { const i = args.indexOf('--' + name); return i >= 0 ? args[i + 1] : dflt; };
const seats = Number(opt('seats', 2));
const speed = Number(opt('speed', 1));
const loads = Number(opt('loads', 5));
const viewports = opt('viewport', 'dense,phone').split(',');
const menuOnly = args.includes('--menu-only');
for (const v of viewports) if (!VIEWPORTS[v]) throw new Error(`unknown viewport "${v}" (${Object.keys(VIEWPORTS).join(', ')})`);

const pct = (sorted, p) => sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] : NaN;
const median = (xs) => pct([...xs].sort((a, b) => a - b), 50);
const screen = (v) => { const { viewport: { width, height }, deviceScaleFactor: dpr } = VIEWPORTS[v]; return `${v} ${width}x${height} x${dpr}`; };
function figures(xs) {
  const sorted = [...xs].sort((a, b) => a - b);
  const mean = xs.reduce((a, b) => a + b, 0) / Math.max(1, xs.length);
  return { sorted, text: `median ${pct(sorted, 50).toFixed(2)} ms, p99 ${pct(sorted, 99).toFixed(2)} ms, mean ${mean.toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms` };
}

// Pages that are not cross-origin isolated get a timer coarsened to 0.1 ms, too coarse for the
// engine's frames. The match is therefore timed on a page served here with the isolation
// headers; the load time is measured through vexolune-server as a player gets it.
function isolatedServer(dir) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
    '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
  const srv = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    let file = join(dir, path);
    if (file.endsWith('/')) file += 'index.html';
    if (!file.startsWith(dir)) { res.writeHead(403); res.end(); return; }
    try {
      const body = readFileSync(file);
      res.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream',
        'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' });
      res.end(body);
    } catch { res.writeHead(404); res.end(); }
  });
  return new Promise((resolve) => srv.listen(0, '127.0.0.1', () => resolve({ url: `http://127.0.0.1:${srv.address().port}/`, close: () => srv.close() })));
}

const root = webRoot();
const wasm = readFileSync(join(root, 'vexolune.wasm'));
console.log(`module: ${wasm.length} bytes raw, ${gzipSync(wasm, { level: 9 }).length} bytes gzip (level 9)`);

const server = await startServer(root);
const browser = await launchBrowser();
const timing = await isolatedServer(root);
try {
  // The first menu as a new player meets it: a fresh context (no store, no cache), no seats asked.
  const menus = [], starts = [];
  for (let i = 0; i < loads; i++) {
    const { context, page } = await openGame(browser, server.url, { viewport: viewports[0] });
    await page.waitForFunction(() => window.vexolune.firstMenuAt > 0, null, { timeout: 30000 });
    menus.push(await page.evaluate(() => window.vexolune.firstMenuAt));
    starts.push(await page.evaluate(() => window.vexolune.loadedAt));
    await context.close();
  }
  console.log(`game started (its first scene on screen) after navigation: median ${median(starts).toFixed(0)} ms, all ${starts.map((x) => x.toFixed(0)).join(' ')} ms`);
  console.log(`first painted menu after navigation (${screen(viewports[0])}, fresh context, no cache, ${loads} loads): median ${median(menus).toFixed(0)} ms, all ${menus.map((x) => x.toFixed(0)).join(' ')} ms`);
  match: {
  if (menuOnly) break match;

  const firsts = [];
  for (let i = 0; i < loads; i++) {
    const { context, page } = await openGame(browser, server.url, { viewport: viewports[0], query: `seats=${seats}` });
    await page.waitForFunction(() => window.vexolune.firstTableAt > 0, null, { timeout: 20000 });
    firsts.push(await page.evaluate(() => window.vexolune.firstTableAt));
    await context.close();
  }
  console.log(`first painted table after navigation (${screen(viewports[0])}, fresh context, no cache, ${loads} loads): median ${median(firsts).toFixed(0)} ms, all ${firsts.map((x) => x.toFixed(0)).join(' ')} ms`);

  // The opening as the player feels it: from the first painted table to the first moment a card
  // of the local hand takes a tap, over seeds where the local player leads (at speed 1).
  const openings = [];
  for (let seed = 1; seed <= 12 && openings.length < loads; seed++) {
    const { context, page } = await openGame(browser, server.url, { viewport: viewports[0], query: `seats=${seats}&seed=${seed}` });
    const move = await page.evaluate(() => new Promise((resolve) => {
      const t0 = performance.now();
      const poll = () => {
        const v = window.vexolune;
        if (v.firstTableAt && v.clickables().some((c) => /HandPos0\//.test(c.path) && /^card-/.test(c.sprite) && (c.marks || []).includes('Sign'))) return resolve(performance.now() - v.firstTableAt);
        if (performance.now() - t0 > 9000) return resolve(null); // a computer player leads: its moves come first
        requestAnimationFrame(poll);
      };
      poll();
    }));
    if (move !== null) openings.push(move);
    await context.close();
  }
  console.log(`first own move after the first painted table (the player leads, ${openings.length} seeds): median ${(median(openings) / 1000).toFixed(2)} s, all ${openings.map((x) => (x / 1000).toFixed(2)).join(' ')} s`);


  for (const viewport of viewports) {
    const { context, page, errors } = await openGame(browser, timing.url, { viewport, query: `seats=${seats}&speed=${speed}&timing=1` });
    const isolated = await page.evaluate(() => window.crossOriginIsolated);
    const result = await playMatch(page, { timeoutMs: 20 * 60 * 1000 });
    const stats = await page.evaluate(() => ({ ms: window.vexolune.engineMsPerFrame, long: window.vexolune.longFrames,
      intervals: window.vexolune.frameIntervalMs, paint: window.vexolune.paintMsPerFrame }));
    const engine = figures(stats.ms);
    const worst = stats.ms.indexOf(engine.sorted[engine.sorted.length - 1]);
    const timerStep = Math.min(...stats.ms.filter((x) => x > 0)) || 0;
    console.log(`${screen(viewport)}: match (page cross-origin isolated: ${isolated}, seed ${await page.evaluate(() => window.vexolune.seed)}): ${seats} seats at speed ${speed}, ${result.seconds.toFixed(0)} s, ${result.actions} clicks, ranking ${result.ranking.map((r) => `${r.name} ${r.points}`).join(', ')}`);
    console.log(`  engine per frame over ${stats.ms.length} frames: ${engine.text} (frame ${worst}), frames over 16.7 ms: ${stats.long}; the page's timer ticks in steps of about ${timerStep.toFixed(3)} ms`);
    const between = figures(stats.intervals);
    console.log(`  between frames over ${stats.intervals.length} frames: ${between.text}, over 17.5 ms: ${stats.intervals.filter((x) => x > 17.5).length}`);
    console.log(`  paint work per frame over ${stats.paint.length} frames: ${figures(stats.paint).text}`);
    if (errors.length) console.log(`  console errors:\n${errors.join('\n')}`);
    await context.close();
  }
  }
} finally {
  timing.close();
  await browser.close();
  await server.stop();
}
