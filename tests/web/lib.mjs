// Shared pieces of the browser tests and the measurement tool: the real server on a loopback
// port, headless Chromium from the system, and a player that clicks what a person would.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const { chromium } = require(join(repo, 'node_modules', 'playwright-core'));

export function findExecutable(candidates) {
  for (const c of candidates) if (c && existsSync(c)) return c;
  return null;
}

export function webRoot() {
  const root = findExecutable([process.env.VEX_WEB_ROOT, join(repo, 'build/wasm/web')].filter(Boolean).map((p) => join(p, 'index.html')));
  if (!root) throw new Error('The built web client was not found (build/wasm/web/index.html); build the wasm preset first.');
  return dirname(root);
}

export function serverBinary() {
  const bin = findExecutable([process.env.VEX_SERVER, join(repo, 'build/native/src/server/vexolune-server'), join(repo, 'build/native/vexolune-server')]);
  if (!bin) throw new Error('vexolune-server was not found (build/native/src/server/vexolune-server); build the native preset first.');
  return bin;
}

export function chromiumPath() {
  const fromPath = (process.env.PATH || '').split(':').map((d) => join(d, 'chromium'));
  const bin = findExecutable([process.env.VEX_CHROMIUM, ...fromPath, '/usr/bin/chromium']);
  if (!bin) throw new Error('Chromium was not found on PATH (Debian package "chromium").');
  return bin;
}

// Starts vexolune-server on a free loopback port (with any further flags); resolves to
// { url, port, stop() }.
export function startServer(root = webRoot(), flags = []) {
  const bin = serverBinary();
  return new Promise((resolvePromise, reject) => {
    const child = spawn(bin, ['--host', '127.0.0.1', '--port', '0', '--web-root', root, ...flags], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    const timer = setTimeout(() => { child.kill(); reject(new Error(`vexolune-server did not start in 10 s:\n${out}`)); }, 10000);
    const onData = (d) => {
      out += d.toString();
      const m = /listening on http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) {
        clearTimeout(timer);
        const port = Number(m[1]);
        resolvePromise({
          url: `http://127.0.0.1:${port}/`, port, log: () => out,
          stop: () => new Promise((r) => { if (child.exitCode !== null) return r(); child.once('exit', r); child.kill('SIGTERM'); setTimeout(() => child.kill('SIGKILL'), 3000); }),
        });
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`vexolune-server exited with ${code}:\n${out}`)); });
  });
}

export async function launchBrowser() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: ['--autoplay-policy=no-user-gesture-required'] });
}

export const VIEWPORTS = {
  phone: { viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true },
  // a tall phone with a dense screen: the most pixels a phone paints
  dense: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
  desktop: { viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 },
  tall: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
  sideways: { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
};

// Labels of the last frame whose text does not fit its rectangle (with room at its sides) or runs
// off the stage, measured with the page's own font at the label's size (the bold weight, the
// wider one). Stage units.
export async function labelProblems(page) {
  return page.evaluate(() => {
    const font = '"Segoe UI", Roboto, "Helvetica Neue", "Liberation Sans", "DejaVu Sans", Arial, sans-serif';
    const ctx = document.createElement('canvas').getContext('2d');
    const out = [];
    for (const it of window.vexolune.drawItems()) {
      if (it.kind !== 'text' || !it.text.trim() || it.alpha < 0.05) continue;
      if (!(it.fontSize > 0)) { out.push(`"${it.text}" has no font size in the draw list`); continue; }
      ctx.font = `800 ${it.fontSize}px ${font}`;
      const lines = it.text.split('\n');
      const wide = Math.max(...lines.map((l) => ctx.measureText(l).width));
      const high = it.fontSize * (1 + 0.15 * (lines.length - 1));
      const turned = Math.abs(Math.sin((it.rotation * Math.PI) / 180)) > 0.5;
      const halfX = (turned ? high : wide) / 2, halfY = (turned ? wide : high) / 2;
      const what = `"${it.text}" (${wide.toFixed(0)} x ${high.toFixed(0)} in ${it.w.toFixed(0)} x ${it.h.toFixed(0)})`;
      // a little room on each side: a label that touches its button's edge does not fit
      if (wide + 0.3 * it.fontSize > it.w || high > it.h * 1.05) out.push(`${what} does not fit its box`);
      else if (it.x - halfX < 4 || it.x + halfX > 1076 || it.y - halfY < 4 || it.y + halfY > 1916) out.push(`${what} runs off the stage`);
    }
    return out;
  });
}

// Opens the game page with its test hooks on (?test=1) and collects console errors and page errors.
export async function openGame(browser, baseUrl, { viewport = 'phone', query = '', serviceWorkers = 'block' } = {}) {
  const context = await browser.newContext({ ...VIEWPORTS[viewport], serviceWorkers });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e && e.stack ? e.stack : e)));
  await page.goto(baseUrl + '?test=1' + (query ? '&' + query : ''));
  await page.waitForFunction(() => window.vexolune && (window.vexolune.ready || window.vexolune.error), null, { timeout: 20000 });
  const err = await page.evaluate(() => window.vexolune.error);
  if (err) throw new Error(`the page reported: ${err}`);
  return { context, page, errors };
}

export function screenshotDir() {
  const dir = join(repo, 'build', 'screenshots');
  mkdirSync(dir, { recursive: true });
  return dir;
}
