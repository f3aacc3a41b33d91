// Shared pieces of the browser tests and the measurement tool: the real server on a loopback
// port, headless Chromium from the system, and a player that clicks what a person would.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import net from 'node:net';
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
  const root = findExecutable(
    [process.env.VEX_WEB_ROOT, join(repo, 'build/wasm/web')].filter(Boolean).map((p) => join(p, 'index.html')),
  );
  if (!root)
    throw new Error('The built web client was not found (build/wasm/web/index.html); build the wasm preset first.');
  return dirname(root);
}

export function serverBinary() {
  const bin = findExecutable([
    process.env.VEX_SERVER,
    join(repo, 'build/native/src/server/vexolune-server'),
    join(repo, 'build/native/vexolune-server'),
  ]);
  if (!bin)
    throw new Error(
      'vexolune-server was not found (build/native/src/server/vexolune-server); build the native preset first.',
    );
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
    const child = spawn(bin, ['--host', '127.0.0.1', '--port', '0', '--web-root', root, ...flags], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    const timer = setTimeout(() => {
      child.kill();
      reject(new Error(`vexolune-server did not start in 10 s:\n${out}`));
    }, 10000);
    const onData = (d) => {
      out += d.toString();
      const m = /listening on http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) {
        clearTimeout(timer);
        const port = Number(m[1]);
        resolvePromise({
          url: `http://127.0.0.1:${port}/`,
          port,
          log: () => out,
          socket: `ws://127.0.0.1:${port}/ws`,
          // ends the server at once with the signal (SIGKILL: no close frames go out)
          kill: (signal) =>
            new Promise((r) => {
              if (child.exitCode !== null || child.signalCode) return r();
              child.once('exit', r);
              child.kill(signal);
            }),
          stop: () =>
            new Promise((r) => {
              if (child.exitCode !== null) return r();
              child.once('exit', r);
              child.kill('SIGTERM');
              setTimeout(() => child.kill('SIGKILL'), 3000);
            }),
        });
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`vexolune-server exited with ${code}:\n${out}`));
    });
  });
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--autoplay-policy=no-user-gesture-required'],
  });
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
      if (!(it.fontSize > 0)) {
        out.push(`"${it.text}" has no font size in the draw list`);
        continue;
      }
      ctx.font = `800 ${it.fontSize}px ${font}`;
      const lines = it.text.split('\n');
      const wide = Math.max(...lines.map((l) => ctx.measureText(l).width));
      const high = it.fontSize * (1 + 0.15 * (lines.length - 1));
      const turned = Math.abs(Math.sin((it.rotation * Math.PI) / 180)) > 0.5;
      const halfX = (turned ? high : wide) / 2,
        halfY = (turned ? wide : high) / 2;
      const what = `"${it.text}" (${wide.toFixed(0)} x ${high.toFixed(0)} in ${it.w.toFixed(0)} x ${it.h.toFixed(0)})`;
      // a little room on each side: a label that touches its button's edge does not fit
      if (wide + 0.3 * it.fontSize > it.w || high > it.h * 1.05) out.push(`${what} does not fit its box`);
      else if (it.x - halfX < 4 || it.x + halfX > 1076 || it.y - halfY < 4 || it.y + halfY > 1916)
        out.push(`${what} runs off the stage`);
    }
    return out;
  });
}

// Opens the game page with its test hooks on (?test=1) and collects console errors and page errors.
// prefs: stored values to find at the first load, as { key: 'i:2' | 'f:0.5' | 's:OK' }.
// init: a script run in the page before its own (to take a browser feature away, for example).
// beforeGoto: called with the page before it navigates (to set an emulation on it).
export async function openGame(
  browser,
  baseUrl,
  { viewport = 'phone', query = '', serviceWorkers = 'block', prefs = null, init = null, beforeGoto = null } = {},
) {
  const context = await browser.newContext({ ...VIEWPORTS[viewport], serviceWorkers });
  if (init) await context.addInitScript(init);
  if (prefs) {
    await context.addInitScript((entries) => {
      if (sessionStorage.getItem('vex-prefs-given')) return; // a reload keeps what the game stored
      sessionStorage.setItem('vex-prefs-given', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem('vexolune.' + k, v);
    }, prefs);
  }
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e && e.stack ? e.stack : e)));
  if (beforeGoto) await beforeGoto(page);
  await page.goto(baseUrl + '?test=1' + (query ? '&' + query : ''));
  await page.waitForFunction(() => window.vexolune && (window.vexolune.ready || window.vexolune.error), null, {
    timeout: 20000,
  });
  const err = await page.evaluate(() => window.vexolune.error);
  if (err) throw new Error(`the page reported: ${err}`);
  return { context, page, errors };
}

export function screenshotDir() {
  const dir = join(repo, 'build', 'screenshots');
  mkdirSync(dir, { recursive: true });
  return dir;
}

// A WebSocket server on a free loopback port that answers every connection's handshake and then
// sends the given frames, for what the real server never sends: [{ binary: Uint8Array } |
// { text } | { close: [code, reason] } | { drop: true }]. Resolves to { address, stop() }.
export function startScriptedSocketServer(frames) {
  const frame = (opcode, payload) => {
    const n = payload.length;
    const head =
      n < 126
        ? Buffer.from([0x80 | opcode, n])
        : n < 65536
          ? Buffer.from([0x80 | opcode, 126, n >> 8, n & 255])
          : Buffer.concat([
              Buffer.from([0x80 | opcode, 127]),
              (() => {
                const b = Buffer.alloc(8);
                b.writeBigUInt64BE(BigInt(n));
                return b;
              })(),
            ]);
    return Buffer.concat([head, Buffer.from(payload)]);
  };
  const sockets = new Set();
  const server = net.createServer((sock) => {
    sockets.add(sock);
    sock.on('close', () => sockets.delete(sock));
    sock.on('error', () => {});
    let head = '';
    const onData = (d) => {
      head += d.toString('latin1');
      if (!head.includes('\r\n\r\n')) return;
      sock.off('data', onData);
      const key = /\r\nsec-websocket-key:\s*([^\r\n]+)/i.exec(head);
      const accept = createHash('sha1')
        .update(`${key ? key[1].trim() : ''}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`)
        .digest('base64');
      sock.write(
        `HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`,
      );
      for (const f of frames) {
        if (f.binary) sock.write(frame(2, f.binary));
        else if (f.text !== undefined) sock.write(frame(1, Buffer.from(f.text)));
        else if (f.close) {
          const body = Buffer.alloc(2 + Buffer.byteLength(f.close[1]));
          body.writeUInt16BE(f.close[0]);
          body.write(f.close[1], 2);
          sock.end(frame(8, body));
        } else if (f.drop) sock.destroy();
      }
    };
    sock.on('data', onData);
  });
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({
        address: `ws://127.0.0.1:${server.address().port}/ws`,
        stop: () =>
          new Promise((r) => {
            for (const s of sockets) s.destroy();
            server.close(() => r());
          }),
      }),
    ),
  );
}

export function crowdBinary() {
  const bin = findExecutable(
    [
      process.env.VEX_CROWD,
      join(repo, 'build/native/vexolune-crowd'),
      join(repo, 'build/native/src/hosts/headless/vexolune-crowd'),
    ].filter(Boolean),
  );
  if (!bin)
    throw new Error('vexolune-crowd was not found (build/native/vexolune-crowd); build the native preset first.');
  return bin;
}

// Starts vexolune-crowd: `players` native game clients of the server at `socket`. Resolves at once
// to { matches: [parsed JSON lines], output(), done (a promise of the exit code), stop() }.
export function startCrowd(socket, { players = 3, seed = 1, speed, latency, jitter } = {}) {
  const args = ['--server', socket, '--players', String(players), '--seed', String(seed)];
  if (speed) args.push('--speed', String(speed));
  if (latency) args.push('--latency', String(latency));
  if (jitter) args.push('--jitter', String(jitter));
  const child = spawn(crowdBinary(), args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '',
    pending = '';
  const matches = [];
  child.stdout.on('data', (d) => {
    out += d.toString();
    pending += d.toString();
    let nl;
    while ((nl = pending.indexOf('\n')) >= 0) {
      const line = pending.slice(0, nl).trim();
      pending = pending.slice(nl + 1);
      if (line.startsWith('{')) {
        try {
          matches.push(JSON.parse(line));
        } catch {
          /* not a match line */
        }
      }
    }
  });
  child.stderr.on('data', (d) => {
    out += d.toString();
  });
  const done = new Promise((r) => child.once('exit', (code, signal) => r(signal ? signal : code)));
  return {
    matches,
    output: () => out,
    done,
    stop: () => {
      if (child.exitCode === null && !child.signalCode) child.kill('SIGTERM');
      return done;
    },
  };
}

// A loopback relay in front of a server that holds every chunk oneWayMs in each direction (in
// order, as TCP keeps it): the network of a phone for the page's socket, which Chromium's network
// emulation does not hold.
export async function startDelayRelay(port, oneWayMs) {
  const sockets = new Set();
  const relay = net.createServer((client) => {
    const upstream = net.connect(port, '127.0.0.1');
    sockets.add(client);
    sockets.add(upstream);
    const pipe = (from, to) => {
      from.on('data', (d) =>
        setTimeout(() => {
          if (!to.destroyed) to.write(d);
        }, oneWayMs),
      );
      from.on('end', () => setTimeout(() => to.end(), oneWayMs));
      from.on('error', () => to.destroy());
      from.on('close', () => setTimeout(() => to.destroy(), oneWayMs + 10));
    };
    pipe(client, upstream);
    pipe(upstream, client);
  });
  await new Promise((r) => relay.listen(0, '127.0.0.1', r));
  return {
    url: `http://127.0.0.1:${relay.address().port}/`,
    stop: () => {
      for (const s of sockets) s.destroy();
      return new Promise((r) => relay.close(r));
    },
  };
}
