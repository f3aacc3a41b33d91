// Browser tests of the page's connection to the room server, with no game scene: the page's
// client is driven through its test hooks (?test=1) and reports what it saw. Registered by e2e.mjs.
import { openGame, startScriptedSocketServer, startServer } from './lib.mjs';

const assert = (cond, message) => {
  if (!cond) throw new Error(message);
};
const GAME_VERSION = 'web-test';

// A page whose console lines are all kept (the game's log goes there).
async function netPage(browser, url, query = '') {
  const opened = await openGame(browser, url, { viewport: 'phone', query: `seats=2${query ? '&' + query : ''}` });
  const lines = [];
  opened.page.on('console', (m) => lines.push(m.text()));
  return { ...opened, lines };
}

const report = (page) => page.evaluate(() => window.vexolune.net('report'));

// Waits until the page's client report satisfies the predicate; returns that report.
async function until(page, what, pred, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  let last = null;
  while (Date.now() < deadline) {
    last = await report(page);
    if (last && pred(last)) return last;
    await page.waitForTimeout(50);
  }
  throw new Error(`${what}: not within ${timeoutMs / 1000} s; the client reports ${JSON.stringify(last)}`);
}

// Key order aside (the module writes its reports with sorted keys).
const canon = (o) =>
  Array.isArray(o)
    ? o.map(canon)
    : o && typeof o === 'object'
      ? Object.fromEntries(
          Object.keys(o)
            .sort()
            .map((k) => [k, canon(o[k])]),
        )
      : o;
const same = (x, y) => JSON.stringify(canon(x)) === JSON.stringify(canon(y));
const has = (r, e, extra = () => true) => r.events.some((x) => x.e === e && extra(x));
const disconnected = (r) => r.events.find((x) => x.e === 'disconnected');
// Chromium itself writes a console error for a socket that fails or breaks; only those are expected.
const unexpected = (errors) => errors.filter((e) => !/^WebSocket connection to '.*' failed/.test(e));

async function lineIn(lines, re, what) {
  for (let i = 0; i < 100 && !lines.some((l) => re.test(l)); i++) await new Promise((r) => setTimeout(r, 50));
  assert(
    lines.some((l) => re.test(l)),
    `${what}: no log line ${re} (${lines.filter((l) => /network/.test(l)).join(' | ')})`,
  );
}

async function connectAndMeet(page, key) {
  assert(
    await page.evaluate((v) => window.vexolune.net('connect', v), GAME_VERSION),
    'the client did not start connecting',
  );
  await until(page, 'welcomed', (r) => has(r, 'connected'));
  await page.evaluate((k) => window.vexolune.net('meet', k, 4), key);
  return until(page, 'in a room', (r) => r.state === 'Joined');
}

export function networkTests(test, env) {
  // One page opens a room on its own server (the address it derives from its own), the other
  // names the server in its address; a buffered call of the first reaches the later joiner with
  // every parameter of its kind, a call through the server reaches both in one order, and the
  // server's end reaches each game as a disconnect with its cause, in the log too.
  test('two pages meet in a room through the server, calls reach the other page, and the server going away is a disconnect with its cause', async () => {
    const { browser } = env();
    const own = await startServer();
    const pages = [];
    try {
      const a = await netPage(browser, own.url);
      const b = await netPage(browser, env().server.url, `server=${encodeURIComponent(own.socket)}`);
      pages.push(a, b);
      const key = `WebTest${Date.now()}`;
      const joinedA = await connectAndMeet(a.page, key);
      assert(
        has(joinedA, 'joinRandomFailed') && joinedA.actor === 1 && joinedA.master === 1,
        `the first page did not open the room: ${JSON.stringify(joinedA)}`,
      );
      assert(
        await a.page.evaluate(() => window.vexolune.net('rpc', 'Hello', 'from A', 1)),
        'the buffered call was not sent',
      );
      assert(
        (await b.page.evaluate(() => window.vexolune.network.address)) === own.socket,
        'the second page does not use the server of its address',
      );
      await connectAndMeet(b.page, key);
      const hello = (await until(b.page, 'the buffered call on the later joiner', (r) => has(r, 'rpc'))).events.find(
        (x) => x.e === 'rpc',
      );
      const want = {
        e: 'rpc',
        view: 1,
        name: 'Hello',
        from: 1,
        args: [{ string: 'from A' }, { int: 7 }, { float: 0.5 }, { strings: ['a', 'from A'] }],
      };
      assert(same(hello, want), `the later joiner got ${JSON.stringify(hello)}, expected ${JSON.stringify(want)}`);
      await until(
        a.page,
        'the joiner announced',
        (r) => has(r, 'playerJoined', (x) => x.actor === 2) && r.players.join() === '1,2',
      );

      const text = 'grüße ✓ 🂠';
      assert(
        await b.page.evaluate((t) => window.vexolune.net('rpc', 'Reply', t, 2), text),
        'the call through the server was not sent',
      );
      for (const [who, p] of [
        ['first', a],
        ['second', b],
      ]) {
        const r = await until(p.page, `the call through the server on the ${who} page`, (x) =>
          has(x, 'rpc', (c) => c.name === 'Reply'),
        );
        const reply = r.events.find((x) => x.e === 'rpc' && x.name === 'Reply');
        assert(reply.from === 2 && reply.args[0].string === text, `the ${who} page got ${JSON.stringify(reply)}`);
      }

      await own.kill('SIGTERM');
      for (const [who, p] of [
        ['first', a],
        ['second', b],
      ]) {
        const r = await until(p.page, `the ${who} page hears the server go`, (x) => disconnected(x));
        assert(
          disconnected(r).cause === 'ServerClosed' && r.state === 'Disconnected',
          `the ${who} page: ${JSON.stringify(disconnected(r))}`,
        );
        await lineIn(p.lines, /network: disconnected \(ServerClosed\): server shutting down/, `the ${who} page`);
        assert(unexpected(p.errors).length === 0, `the ${who} page: console errors:\n${p.errors.join('\n')}`);
      }
      // A new connection of the same client, with the server gone, fails on its own account.
      assert(
        await a.page.evaluate((v) => window.vexolune.net('connect', v), GAME_VERSION),
        'the client did not connect again',
      );
      const again = await until(
        a.page,
        'the second connection fails',
        (x) => x.events.filter((e) => e.e === 'disconnected').length === 2,
      );
      assert(
        again.events.filter((e) => e.e === 'disconnected')[1].cause === 'ConnectFailed',
        `the second connection: ${JSON.stringify(again.events.slice(-2))}`,
      );
    } finally {
      for (const p of pages) await p.context.close();
      await own.stop();
    }
  });

  // The transport's own refusals and the causes of connections that end without the room
  // server's say: each case is one page against a socket that does one thing.
  test('a connection that breaks, cannot be made, or brings what the protocol refuses ends as a disconnect with its cause', async () => {
    const { browser, server } = env();
    const limit = 16 * 1024 + 1024;
    // A welcome of exactly the limit: the region text fills it (CBOR map of t, v, region).
    const region = 'r'.repeat(limit - 24);
    const welcome = Buffer.concat([
      Buffer.from([0xa3, 0x61, 0x74, 0x67]),
      Buffer.from('welcome'),
      Buffer.from([0x61, 0x76, 0x01, 0x66]),
      Buffer.from('region'),
      Buffer.from([0x79, region.length >> 8, region.length & 255]),
      Buffer.from(region),
    ]);
    assert(welcome.length === limit, `the welcome has ${welcome.length} bytes`);
    const cases = [
      {
        what: 'a message over the limit',
        frames: [{ binary: new Uint8Array(limit + 1) }],
        cause: 'ProtocolError',
        line: new RegExp(
          `disconnected \\(ProtocolError\\): refused a message of ${limit + 1} bytes from the server \\(the limit is ${limit}\\)`,
        ),
      },
      {
        what: 'a text message',
        frames: [{ text: '{"t":"welcome"}' }],
        cause: 'ProtocolError',
        line: /disconnected \(ProtocolError\): the server sent a text message/,
      },
      {
        what: 'a close with its code and reason',
        frames: [{ close: [4003, 'too slow'] }],
        cause: 'SlowReader',
        line: /disconnected \(SlowReader\): too slow/,
      },
      {
        what: 'a connection that breaks',
        frames: [{ drop: true }],
        cause: 'ConnectionLost',
        line: /disconnected \(ConnectionLost\): the connection to .* broke without a close/,
      },
      {
        what: 'no server',
        frames: null,
        cause: 'ConnectFailed',
        line: /disconnected \(ConnectFailed\): network unreachable: no connection to ws:\/\/127\.0\.0\.1:\d+\/ws/,
      },
      { what: 'a message of exactly the limit', frames: [{ binary: welcome }], cause: null },
    ];
    for (const c of cases) {
      const fake = await startScriptedSocketServer(c.frames || []);
      if (!c.frames) await fake.stop(); // its port, with nothing listening any more
      const p = await netPage(browser, server.url, `server=${encodeURIComponent(fake.address)}`);
      try {
        assert(
          await p.page.evaluate((v) => window.vexolune.net('connect', v), GAME_VERSION),
          `${c.what}: the client did not start connecting`,
        );
        if (c.cause) {
          const r = await until(p.page, c.what, (x) => disconnected(x));
          assert(disconnected(r).cause === c.cause, `${c.what}: cause ${disconnected(r).cause}, expected ${c.cause}`);
          await lineIn(p.lines, c.line, c.what);
        } else {
          const r = await until(p.page, c.what, (x) => has(x, 'connected'));
          const got = r.events.find((x) => x.e === 'connected').region;
          assert(got === region, `${c.what}: the region arrived with ${got.length} bytes, expected ${region.length}`);
        }
        assert(unexpected(p.errors).length === 0, `${c.what}: console errors:\n${p.errors.join('\n')}`);
      } finally {
        await p.context.close();
        if (c.frames) await fake.stop();
      }
    }
  });
}
