// Prints the figures of the web client: module size (raw and gzip), time from navigation to the
// first painted menu (the logo before it, when there is one) and to the first painted table, the first own move after it, and for each screen asked for, over a whole
// match played in the page: the engine's CPU time per frame, the time between frames and the paint
// work per frame (the canvas flushed, so the pixels count too) and the post-processing work per
// frame (grade and upscale, the GPU waited for), for each graphics setting asked for: a quality
// level (its own render scale, as the game sets it) and a render scale (at the stored quality,
// low at first). A table of the settings closes the run.
// First, for each screen, the start as a new player meets it: from navigation through the logo,
// the menu and a quick match to the first card of the hand that takes a tap, the longest frame
// and the frames over 33 ms and 50 ms (the time between animation frames, counted by the page
// from its first script on), with the phase each long one fell in. --cpu-slowdown N runs the
// start window's page N times slower (Chromium's CPU throttling): a busy or slower phone, the
// same on every run, where the machine's own load is not.
//   node tests/web/measure.mjs [--seats 2] [--speed 1] [--loads 5] [--viewport dense,phone] [--menu-only]
//     [--start-loads 3] [--start-only] [--cpu-slowdown 2]
//     [--quality low,medium,high] [--render-scale 0.5,1] [--seed 3] [--gl 0|1]
// With --online, each screen plays a 4-seat match offline and then a random online match against
// three vexolune-crowd clients through vexolune-server, and the online client's cost per frame is
// set against the offline table's (and the page's bytes and messages on the socket are counted).
//   node tests/web/measure.mjs --online [--speed 1] [--loads 0] [--viewport dense]
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize } from 'node:path';
import { gzipSync } from 'node:zlib';
import { VIEWPORTS, launchBrowser, openGame, startCrowd, startServer, webRoot } from './lib.mjs';
import { playMatch } from './player.mjs';

const args = process.argv.slice(2);
const opt = (name, dflt) => {
  const i = args.indexOf('--' + name);
  return i >= 0 ? args[i + 1] : dflt;
};
const online = args.includes('--online');
const seats = online ? 4 : Number(opt('seats', 2));
const speed = Number(opt('speed', 1));
const loads = Number(opt('loads', 5));
const viewports = opt('viewport', 'dense,phone').split(',');
const menuOnly = args.includes('--menu-only');
const startLoads = Number(opt('start-loads', 3));
const startOnly = args.includes('--start-only');
const cpuSlowdown = Number(opt('cpu-slowdown', 1));
if (!(cpuSlowdown >= 1 && cpuSlowdown <= 20))
  throw new Error(`--cpu-slowdown is from 1 to 20, not ${opt('cpu-slowdown')}`);
for (const v of viewports)
  if (!VIEWPORTS[v]) throw new Error(`unknown viewport "${v}" (${Object.keys(VIEWPORTS).join(', ')})`);
const QUALITY = { low: 0, medium: 1, high: 2 };
const qualities = opt('quality', '') ? opt('quality').split(',') : [];
for (const q of qualities) if (!(q in QUALITY)) throw new Error(`unknown quality "${q}" (low, medium, high)`);
const scales = opt('render-scale', '') ? opt('render-scale').split(',').map(Number) : [];
for (const x of scales) if (!(x >= 0 && x <= 1)) throw new Error(`a render scale is from 0 to 1, not ${x}`);
const seed = opt('seed', '');
// --gl 1 asks for the WebGL2 passes where the page would take the plain upscale (an emulated GPU),
// so that the quality levels' passes are measured there too; --gl 0 measures the plain upscale.
const gl = opt('gl', '');
if (gl && gl !== '0' && gl !== '1') throw new Error(`--gl takes 0 or 1, not "${gl}"`);
// The graphics settings to measure, each as the stored values the game finds at its start.
const settings = [];
for (const q of qualities) {
  // the render scale the game stores with the level: 1 - (factor - 1.2) / 1.8
  const scale = 1 - ([1.9, 1.7, 1.5][QUALITY[q]] - 1.2) / 1.8;
  settings.push({
    name: `${q}`,
    prefs: { FirstQuality: 's:OK', Quality: `i:${QUALITY[q]}`, FirstRenderScale: 's:OK', RenderScale: `f:${scale}` },
  });
}
for (const x of scales)
  settings.push({ name: `render scale ${x}`, prefs: { FirstRenderScale: 's:OK', RenderScale: `f:${x}` } });
if (!settings.length) settings.push({ name: 'as stored', prefs: null });
const table = [];

const pct = (sorted, p) =>
  sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] : NaN;
const median = (xs) =>
  pct(
    [...xs].sort((a, b) => a - b),
    50,
  );
const screen = (v) => {
  const {
    viewport: { width, height },
    deviceScaleFactor: dpr,
  } = VIEWPORTS[v];
  return `${v} ${width}x${height} x${dpr}`;
};
function figures(xs) {
  const sorted = [...xs].sort((a, b) => a - b);
  const mean = xs.reduce((a, b) => a + b, 0) / Math.max(1, xs.length);
  return {
    sorted,
    text: `median ${pct(sorted, 50).toFixed(2)} ms, p99 ${pct(sorted, 99).toFixed(2)} ms, mean ${mean.toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms`,
  };
}

// Pages that are not cross-origin isolated get a timer coarsened to 0.1 ms, too coarse for the
// engine's frames. The match is therefore timed on a page served here with the isolation
// headers; the load time is measured through vexolune-server as a player gets it.
function isolatedServer(dir) {
  const types = {
    '.html': 'text/html',
    '.js': 'text/javascript',
    '.wasm': 'application/wasm',
    '.css': 'text/css',
    '.png': 'image/png',
    '.webmanifest': 'application/manifest+json',
  };
  const srv = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    let file = join(dir, path);
    if (file.endsWith('/')) file += 'index.html';
    if (!file.startsWith(dir)) {
      res.writeHead(403);
      res.end();
      return;
    }
    try {
      const body = readFileSync(file);
      res.writeHead(200, {
        'content-type': types[extname(file)] || 'application/octet-stream',
        'cross-origin-opener-policy': 'same-origin',
        'cross-origin-embedder-policy': 'require-corp',
      });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((resolve) =>
    srv.listen(0, '127.0.0.1', () =>
      resolve({ url: `http://127.0.0.1:${srv.address().port}/`, close: () => srv.close() }),
    ),
  );
}

const root = webRoot();
const wasm = readFileSync(join(root, 'vexolune.wasm'));
console.log(`module: ${wasm.length} bytes raw, ${gzipSync(wasm, { level: 9 }).length} bytes gzip (level 9)`);

const server = await startServer(root);
const browser = await launchBrowser();
const timing = await isolatedServer(root);
// Counts the time between animation frames from the page's first script on, with the scene
// each frame fell in (the loader before the game's first frame).
const FRAME_CLOCK = () => {
  const marks = [];
  window.__frameMarks = marks;
  let last = 0;
  const tick = (t) => {
    const v = window.vexolune;
    const phase = !v || !v.ready ? 'loading' : v.firstTableAt ? 'table' : v.firstMenuAt ? 'menu' : 'logo';
    if (last) marks.push([t, t - last, phase]);
    last = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
};

async function throttle(page, rate) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
}

// From navigation to the first card of the local hand that takes a tap, in a fresh context:
// the longest frame and the frames over 33 ms and over 50 ms in that window.
async function measureStart(viewport, seedNo) {
  const { context, page } = await openGame(browser, server.url, {
    viewport,
    query: `seats=${seats}&seed=${seedNo}`,
    init: FRAME_CLOCK,
    // the throttling holds from before the page's first script
    beforeGoto: cpuSlowdown > 1 ? (p) => throttle(p, cpuSlowdown) : null,
  });
  try {
    const t0 = Date.now();
    let end = null;
    while (Date.now() - t0 < 60000) {
      end = await page.evaluate(() => {
        const v = window.vexolune;
        if (!v.firstTableAt) return null;
        const tap = v
          .clickables()
          .some((c) => /HandPos0\//.test(c.path) && /^card-/.test(c.sprite) && (c.marks || []).includes('Sign'));
        return tap ? performance.now() : null;
      });
      if (end !== null) break;
      await new Promise((r) => setTimeout(r, 100));
    }
    if (end === null) return null;
    const marks = (await page.evaluate(() => window.__frameMarks.slice())).filter(([t]) => t <= end);
    const long = (ms) => marks.filter(([, d]) => d > ms);
    const worst = marks.reduce((w, m) => (m[1] > w[1] ? m : w), [0, 0, '']);
    return { end, frames: marks.length, worst, over33: long(33), over50: long(50) };
  } finally {
    await context.close();
  }
}

try {
  for (const viewport of viewports) {
    const runs = [];
    for (let i = 1; i <= startLoads; i++) {
      const r = await measureStart(viewport, i);
      if (r) runs.push(r);
    }
    const phases = (list) => {
      const n = {};
      for (const [, , p] of list) n[p] = (n[p] || 0) + 1;
      return (
        Object.entries(n)
          .map(([p, k]) => `${p} ${k}`)
          .join(', ') || 'none'
      );
    };
    for (const r of runs) {
      console.log(
        `${screen(viewport)}: start window (navigation to the first card that takes a tap, ${(r.end / 1000).toFixed(1)} s, ${r.frames} frames): ` +
          `longest frame ${r.worst[1].toFixed(1)} ms (${r.worst[2]}), over 33 ms: ${r.over33.length} (${phases(r.over33)}), over 50 ms: ${r.over50.length}` +
          (r.over33.length
            ? `; the long ones: ${r.over33.map(([t, d, p]) => `${d.toFixed(0)} ms at ${(t / 1000).toFixed(2)} s ${p}`).join(', ')}`
            : ''),
      );
    }
    if (runs.length) {
      console.log(
        `${screen(viewport)}${cpuSlowdown > 1 ? ` (CPU ${cpuSlowdown}x slower)` : ''}: start window over ${runs.length} loads: longest frame ${Math.max(...runs.map((r) => r.worst[1])).toFixed(1)} ms, ` +
          `over 33 ms: ${runs.map((r) => r.over33.length).join(' ')}, over 50 ms: ${runs.map((r) => r.over50.length).join(' ')}`,
      );
    } else if (startLoads > 0)
      console.log(`${screen(viewport)}: start window: no load reached a card that takes a tap within 60 s`);
  }
  start: {
    if (startOnly) break start;
    // The first menu as a new player meets it: a fresh context (no store, no cache), no seats asked.
    const menus = [],
      starts = [];
    for (let i = 0; i < loads; i++) {
      const { context, page } = await openGame(browser, server.url, { viewport: viewports[0] });
      await page.waitForFunction(() => window.vexolune.firstMenuAt > 0, null, { timeout: 30000 });
      menus.push(await page.evaluate(() => window.vexolune.firstMenuAt));
      starts.push(await page.evaluate(() => window.vexolune.loadedAt));
      await context.close();
    }
    console.log(
      `game started (its first scene on screen) after navigation: median ${median(starts).toFixed(0)} ms, all ${starts.map((x) => x.toFixed(0)).join(' ')} ms`,
    );
    console.log(
      `first painted menu after navigation (${screen(viewports[0])}, fresh context, no cache, ${loads} loads): median ${median(menus).toFixed(0)} ms, all ${menus.map((x) => x.toFixed(0)).join(' ')} ms`,
    );
    match: {
      if (menuOnly) break match;

      const firsts = [];
      for (let i = 0; i < loads; i++) {
        const { context, page } = await openGame(browser, server.url, {
          viewport: viewports[0],
          query: `seats=${seats}`,
        });
        await page.waitForFunction(() => window.vexolune.firstTableAt > 0, null, { timeout: 20000 });
        firsts.push(await page.evaluate(() => window.vexolune.firstTableAt));
        await context.close();
      }
      if (loads > 0)
        console.log(
          `first painted table after navigation (${screen(viewports[0])}, fresh context, no cache, ${loads} loads): median ${median(firsts).toFixed(0)} ms, all ${firsts.map((x) => x.toFixed(0)).join(' ')} ms`,
        );

      // The opening as the player feels it: from the first painted table to the first moment a card
      // of the local hand takes a tap, over seeds where the local player leads (at speed 1).
      const openings = [];
      for (let seed = 1; seed <= 12 && openings.length < loads; seed++) {
        const { context, page } = await openGame(browser, server.url, {
          viewport: viewports[0],
          query: `seats=${seats}&seed=${seed}`,
        });
        const move = await page.evaluate(
          () =>
            new Promise((resolve) => {
              const t0 = performance.now();
              const poll = () => {
                const v = window.vexolune;
                if (
                  v.firstTableAt &&
                  v
                    .clickables()
                    .some(
                      (c) => /HandPos0\//.test(c.path) && /^card-/.test(c.sprite) && (c.marks || []).includes('Sign'),
                    )
                )
                  return resolve(performance.now() - v.firstTableAt);
                if (performance.now() - t0 > 9000) return resolve(null); // a computer player leads: its moves come first
                requestAnimationFrame(poll);
              };
              poll();
            }),
        );
        if (move !== null) openings.push(move);
        await context.close();
      }
      if (loads > 0)
        console.log(
          `first own move after the first painted table (the player leads, ${openings.length} seeds): median ${(median(openings) / 1000).toFixed(2)} s, all ${openings.map((x) => (x / 1000).toFixed(2)).join(' ')} s`,
        );

      // One match on the screen at one graphics setting, played by the page's own player; online,
      // three crowd clients of the server fill the room (the page, served apart for its timer, names
      // the server in its address).
      async function measureMatch(viewport, mode, setting) {
        let query =
          mode === 'online'
            ? `mode=online&speed=${speed}&timing=1&server=${encodeURIComponent(server.socket)}`
            : `seats=${seats}&speed=${speed}&timing=1${seed ? `&seed=${seed}` : ''}`;
        if (gl) query += `&gl=${gl}`;
        const { context, page, errors } = await openGame(browser, timing.url, {
          viewport,
          prefs: setting.prefs,
          query,
        });
        const crowd = mode === 'online' ? startCrowd(server.socket, { players: 3, seed: 11, speed }) : null;
        try {
          const isolated = await page.evaluate(() => window.crossOriginIsolated);
          const result = await playMatch(page, { timeoutMs: 20 * 60 * 1000 });
          const stats = await page.evaluate(() => ({
            ms: window.vexolune.engineMsPerFrame,
            long: window.vexolune.longFrames,
            intervals: window.vexolune.frameIntervalMs,
            paint: window.vexolune.paintMsPerFrame,
            post: window.vexolune.postMsPerFrame,
            renderer: window.vexolune.renderer(),
            network: window.vexolune.network,
          }));
          const engine = figures(stats.ms);
          const worst = stats.ms.indexOf(engine.sorted[engine.sorted.length - 1]);
          const timerStep = Math.min(...stats.ms.filter((x) => x > 0)) || 0;
          console.log(
            `${screen(viewport)}: ${mode} match (page cross-origin isolated: ${isolated}, seed ${await page.evaluate(() => window.vexolune.seed)}): ${seats} seats at speed ${speed}, ${result.seconds.toFixed(0)} s, ${result.actions} clicks, ranking ${result.ranking.map((r) => `${r.name} ${r.points}`).join(', ')}`,
          );
          console.log(
            `  engine per frame over ${stats.ms.length} frames: ${engine.text} (frame ${worst}), frames over 16.7 ms: ${stats.long}; the page's timer ticks in steps of about ${timerStep.toFixed(3)} ms`,
          );
          const between = figures(stats.intervals);
          console.log(
            `  between frames over ${stats.intervals.length} frames: ${between.text}, over 17.5 ms: ${stats.intervals.filter((x) => x > 17.5).length}`,
          );
          console.log(`  paint work per frame over ${stats.paint.length} frames: ${figures(stats.paint).text}`);
          const r = stats.renderer;
          console.log(
            `  graphics ${setting.name}: factor ${r.factor.toFixed(2)}, surface ${r.surface.w}x${r.surface.h} for ${r.display.w}x${r.display.h}, ${r.backend}, passes ${r.passes.join(' ')}`,
          );
          console.log(`  post-processing per frame over ${stats.post.length} frames: ${figures(stats.post).text}`);
          if (mode === 'online') {
            const n = stats.network;
            console.log(
              `  the page's socket: sent ${n.sentMessages} messages, ${n.sentBytes} bytes; received ${n.receivedMessages} messages, ${n.receivedBytes} bytes`,
            );
          } else {
            const both = stats.paint.map((x, i) => x + (stats.post[i] || 0));
            table.push({
              screen: screen(viewport),
              setting: setting.name,
              factor: r.factor,
              surface: `${r.surface.w}x${r.surface.h}`,
              passes: r.passes.length,
              paint: median(stats.paint),
              post: median(stats.post),
              total: median(both),
              p99: pct(
                [...both].sort((a, b) => a - b),
                99,
              ),
            });
          }
          if (errors.length) console.log(`  console errors:\n${errors.join('\n')}`);
          return engine.sorted;
        } finally {
          await context.close();
          if (crowd) await crowd.stop();
        }
      }

      for (const viewport of viewports)
        for (const setting of settings) {
          const offline = await measureMatch(viewport, 'offline', setting);
          if (!online) continue;
          const onlineFrames = await measureMatch(viewport, 'online', setting);
          const d = (p) => (pct(onlineFrames, p) - pct(offline, p)).toFixed(3);
          console.log(
            `${screen(viewport)}: the online client over the offline table per frame: median ${d(50) >= 0 ? '+' : ''}${d(50)} ms, p99 ${d(99) >= 0 ? '+' : ''}${d(99)} ms`,
          );
        }
      console.log(
        '\n| screen | setting | factor | surface | passes | paint median ms | post median ms | paint+post median ms | paint+post p99 ms |',
      );
      console.log('|---|---|---|---|---|---|---|---|---|');
      for (const t of table)
        console.log(
          `| ${t.screen} | ${t.setting} | ${t.factor.toFixed(2)} | ${t.surface} | ${t.passes} | ${t.paint.toFixed(2)} | ${t.post.toFixed(2)} | ${t.total.toFixed(2)} | ${t.p99.toFixed(2)} |`,
        );
    }
  }
} finally {
  timing.close();
  await browser.close();
  await server.stop();
}
