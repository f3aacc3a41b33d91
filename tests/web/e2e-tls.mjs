// Browser tests through the TLS proxy of ./play --tls (scripts/tls-proxy.sh: Debian's nginx with a
// self-signed certificate): the page on https://, its room service on wss:// through the proxy, a
// quick match and an online match played to the end, and the service worker registered, which a
// browser allows only in a secure context. Registered by e2e.mjs.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium, chromiumPath, openGame, repo, screenshotDir, startCrowd, startServer } from './lib.mjs';
import { playMatch } from './player.mjs';

const assert = (cond, message) => {
  if (!cond) throw new Error(message);
};

const freePort = () =>
  new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });

// The proxy of ./play --tls in front of `upstreamPort`; resolves once it takes connections.
async function startProxy(upstreamPort) {
  const port = await freePort();
  const dir = mkdtempSync(join(tmpdir(), 'vex-tls-'));
  const child = spawn(join(repo, 'scripts', 'tls-proxy.sh'), ['127.0.0.1', String(port), String(upstreamPort), dir], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  child.stdout.on('data', (d) => {
    out += d;
  });
  child.stderr.on('data', (d) => {
    out += d;
  });
  const exited = new Promise((r) => child.once('exit', (code) => r(code)));
  for (let i = 0; i < 100; i++) {
    if (child.exitCode !== null) break;
    const up = await new Promise((r) => {
      const s = net.connect(port, '127.0.0.1', () => {
        s.destroy();
        r(true);
      });
      s.on('error', () => r(false));
    });
    if (up) {
      return {
        url: `https://127.0.0.1:${port}/`,
        port,
        stop: async () => {
          if (child.exitCode === null) child.kill('SIGTERM');
          await exited;
          rmSync(dir, { recursive: true, force: true });
        },
      };
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  child.kill('SIGKILL');
  rmSync(dir, { recursive: true, force: true });
  throw new Error(`the TLS proxy did not start:\n${out}`);
}

export function tlsTests(test) {
  test('through the TLS proxy the page is secure, its service worker registers, and a quick and an online match play on https:// and wss://', async () => {
    const own = await startServer();
    let proxy = null,
      browser = null,
      crowd = null;
    try {
      proxy = await startProxy(own.port);
      // The certificate is self-signed: this browser is told to take it, as a player accepts it once.
      browser = await chromium.launch({
        executablePath: chromiumPath(),
        headless: true,
        args: ['--ignore-certificate-errors', '--autoplay-policy=no-user-gesture-required'],
      });

      const quick = await openGame(browser, proxy.url, {
        viewport: 'phone',
        query: 'seats=2&speed=8&seed=7',
        serviceWorkers: 'allow',
      });
      const secure = await quick.page.evaluate(async () => {
        const reg = await Promise.race([
          navigator.serviceWorker.ready,
          new Promise((r) => setTimeout(() => r(null), 15000)),
        ]);
        return {
          secure: window.isSecureContext,
          protocol: location.protocol,
          worker: reg && reg.active ? reg.active.scriptURL : null,
        };
      });
      assert(
        secure.secure && secure.protocol === 'https:',
        `the page is not a secure context: ${JSON.stringify(secure)}`,
      );
      assert(secure.worker === proxy.url + 'sw.js', `the service worker did not register: ${JSON.stringify(secure)}`);
      const quickResult = await playMatch(quick.page, {
        timeoutMs: 240000,
        endShot: join(screenshotDir(), 'tls-quick-end.png'),
      });
      assert(
        quickResult.ranking.length === 2,
        `the quick match shows no ranking of two seats (${JSON.stringify(quickResult)})`,
      );
      assert(quick.errors.length === 0, `quick match: console errors:\n${quick.errors.join('\n')}`);
      await quick.context.close();

      // The online page talks to its own origin's room service, over wss:// through the proxy.
      const online = await openGame(browser, proxy.url, {
        viewport: 'phone',
        query: 'mode=online&speed=4&seed=3',
        serviceWorkers: 'allow',
      });
      const sockets = [];
      online.page.on('websocket', (ws) => sockets.push(ws.url()));
      const lines = [];
      online.page.on('console', (m) => lines.push(m.text()));
      for (let i = 0; i < 300 && !lines.some((l) => /joined a room/.test(l)); i++) await online.page.waitForTimeout(50);
      assert(
        lines.some((l) => /joined a room/.test(l)),
        `the page joined no room: ${lines.slice(-10).join(' | ')}`,
      );
      const wss = `wss://127.0.0.1:${proxy.port}/ws`;
      assert(
        sockets.length > 0 && sockets.every((u) => u === wss),
        `the page's sockets: ${JSON.stringify(sockets)}, expected ${wss}`,
      );
      crowd = startCrowd(own.socket, { players: 3, seed: 5, speed: 4 });
      const onlineResult = await playMatch(online.page, {
        timeoutMs: 300000,
        endShot: join(screenshotDir(), 'tls-online-end.png'),
      });
      assert(
        onlineResult.ranking.length === 4,
        `the online match shows no ranking of four seats (${JSON.stringify(onlineResult)})`,
      );
      assert(online.errors.length === 0, `online match: console errors:\n${online.errors.join('\n')}`);
      await online.context.close();
    } finally {
      if (crowd) await crowd.stop();
      if (browser) await browser.close();
      if (proxy) await proxy.stop();
      await own.stop();
    }
  });
}
