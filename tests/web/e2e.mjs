// The browser tests. Prints one line per test and a closing "N passed, N failed" line; exits
// non-zero when any test fails. Run through tests/web/run-e2e.sh.
import { readFileSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import { join } from 'node:path';
import { VIEWPORTS, labelProblems, launchBrowser, openGame, screenshotDir, startServer, webRoot } from './lib.mjs';
import { networkTests } from './e2e-network.mjs';
import { onlineTests } from './e2e-online.mjs';
import { privateTests } from './e2e-private.mjs';
import { tlsTests } from './e2e-tls.mjs';
import { playMatch } from './player.mjs';

const only = process.argv[2] ? new RegExp(process.argv[2]) : null;
const tests = [];
const test = (name, fn) => tests.push({ name, fn });
const assert = (cond, message) => {
  if (!cond) throw new Error(message);
};

let server, browser;

// A raw request, so that the path reaches the server exactly as written.
function rawGet(port, path) {
  return new Promise((resolve, reject) => {
    const sock = net.connect(port, '127.0.0.1');
    let data = '';
    sock.setTimeout(5000, () => {
      sock.destroy();
      reject(new Error(`no answer for ${path}`));
    });
    sock.on('connect', () => sock.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`));
    sock.on('data', (d) => {
      data += d.toString('latin1');
    });
    sock.on('end', () => {
      const m = /^HTTP\/1\.[01] (\d{3})/.exec(data);
      const headerEnd = data.indexOf('\r\n\r\n');
      const headers = data.slice(0, headerEnd).toLowerCase();
      const ct = /\r\ncontent-type:\s*([^\r\n]+)/.exec(headers);
      resolve({ status: m ? Number(m[1]) : 0, type: ct ? ct[1] : '', body: data.slice(headerEnd + 4) });
    });
    sock.on('error', reject);
  });
}

test('the server serves the client with its content types and refuses paths outside the web root', async () => {
  // The module and the scripts go by content names, as the page names them.
  const page = await rawGet(server.port, '/');
  const script = /<script type="module" src="([^"]+)"/.exec(page.body);
  const module = /<link rel="preload" href="([^"]+\.wasm)"/.exec(page.body);
  assert(script && /^js\/main\.[0-9a-f]{12}\.js$/.test(script[1]), `the page's script: ${script && script[1]}`);
  assert(module && /^vexolune\.[0-9a-f]{12}\.wasm$/.test(module[1]), `the page's module: ${module && module[1]}`);
  const cases = [
    ['/', 200, 'text/html'],
    ['/vexolune.wasm', 200, 'application/wasm'],
    ['/' + module[1], 200, 'application/wasm'],
    ['/' + script[1], 200, 'javascript'],
    ['/js/main.js', 200, 'javascript'], // a plain name for tools
    ['/manifest.webmanifest', 200, 'manifest+json'],
    ['/icons/icon-192.png', 200, 'image/png'],
    ['/sw.js', 200, 'javascript'],
  ];
  for (const [path, status, type] of cases) {
    const r = await rawGet(server.port, path);
    assert(r.status === status, `${path}: status ${r.status}, expected ${status}`);
    assert(r.type.includes(type), `${path}: content type "${r.type}", expected ${type}`);
  }
  const outside = [
    '/../../../../etc/passwd',
    '/..%2f..%2f..%2f..%2fetc%2fpasswd',
    '/%2e%2e/%2e%2e/%2e%2e/etc/passwd',
    '/js/../../../../../etc/passwd',
    '/..\\..\\..\\etc\\passwd',
    '/%2e%2e%5c%2e%2e%5cetc%5cpasswd',
    '//etc/passwd',
    '/js/%00../../etc/passwd',
  ];
  for (const path of outside) {
    const r = await rawGet(server.port, path);
    assert(r.status >= 400 && r.status < 500, `${path}: status ${r.status}, expected a refusal (4xx)`);
    assert(!/root:.*:0:0:/.test(r.body), `${path}: the answer holds /etc/passwd`);
  }
});

test('the page says so plainly where WebAssembly is missing', async () => {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, serviceWorkers: 'block' });
  await context.addInitScript(() => {
    delete window.WebAssembly;
  });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.vexolune && window.vexolune.error, null, { timeout: 10000 });
  const text = await page.textContent('#status');
  assert(/WebAssembly/.test(text), `the message reads "${text}"`);
  assert(await page.isVisible('#status'), 'the message is not visible');
  await context.close();
});

// The page opens the game's first scene and then the menu. Only a seat count in the address
// (tests and trials) goes on from the menu into a quick match, through the menu's own buttons,
// which store the seat count and mode and spend one energy.
test('the page opens the menu, and a seat count in the address plays a quick match through it', async () => {
  const cases = [
    ['seats=3', 3, null],
    ['seats=2', 2, null],
    ['', 0, null], // the menu stays
    [
      'seats=9',
      0,
      /address parameter seats=9 is refused \(a match has 2, 3 or 4 seats\): the menu, no quick match instead/,
    ],
    ['seats=1', 0, /address parameter seats=1 is refused/],
    ['seats=two', 0, /address parameter seats=two is refused/],
  ];
  for (const [query, seats, warning] of cases) {
    const context = await browser.newContext({ viewport: { width: 360, height: 640 }, serviceWorkers: 'block' });
    const page = await context.newPage();
    const warnings = [];
    page.on('console', (m) => {
      if (m.type() === 'warning' || m.type() === 'error') warnings.push(m.text());
    });
    await page.goto(server.url + '?test=1&speed=8' + (query ? '&' + query : ''));
    await page.waitForFunction(() => window.vexolune && window.vexolune.ready, null, { timeout: 20000 });
    const what = query || '(no seats)';
    if (seats) {
      await page.waitForFunction(
        () =>
          window.vexolune.sceneName() === 'GameplayOffline' &&
          window.vexolune.drawItems().some((i) => i.sprite === 'icon-my-logo'),
        null,
        { timeout: 20000 },
      );
      const state = await page.evaluate(() => ({
        store: { ...localStorage },
        seatIcons: window.vexolune.drawItems().filter((i) => /^icon-(my-logo|seat-\d)$/.test(i.sprite)).length,
      }));
      assert(
        state.store['vexolune.MaxPlayer'] === `i:${seats}` && state.store['vexolune.TypeGame'] === 'i:1',
        `${what}: stored ${JSON.stringify(state.store)}`,
      );
      assert(
        state.store['vexolune.Energy'] === 'i:14',
        `${what}: the menu's play did not spend one energy (${state.store['vexolune.Energy']})`,
      );
      assert(state.seatIcons === seats, `${what}: ${state.seatIcons} seats on the table, expected ${seats}`);
    } else {
      await page.waitForFunction(() => window.vexolune.sceneName() === 'MainMenu', null, { timeout: 20000 });
      await page.waitForTimeout(1000);
      const state = await page.evaluate(() => ({
        scene: window.vexolune.sceneName(),
        energy: localStorage.getItem('vexolune.Energy'),
      }));
      assert(
        state.scene === 'MainMenu' && state.energy === 'i:15',
        `${what}: the page left the menu (${JSON.stringify(state)})`,
      );
    }
    // Headless Chromium composites in software and reads every WebGL frame back; its GL driver
    // says so in the console. Those lines are the browser's, not the page's.
    const unexpected = warnings.filter(
      (w) => !/Service Worker/.test(w) && !/GL Driver Message/.test(w) && !(warning && warning.test(w)),
    );
    assert(
      !warning || warnings.some((w) => warning.test(w)),
      `${what}: no warning ${warning} (${warnings.join(' | ')})`,
    );
    assert(unexpected.length === 0, `${what}: console: ${unexpected.join(' | ')}`);
    await context.close();
  }
});

// Stage point of the first drawn item with this sprite, in page pixels.
async function spritePoint(page, sprite) {
  return page.evaluate((name) => {
    const it = window.vexolune.drawItems().find((i) => i.sprite === name && i.alpha > 0.5);
    if (!it) return null;
    const r = document.getElementById('stage').getBoundingClientRect();
    const s = Math.min(r.width / 1080, r.height / 1920);
    return [r.left + (r.width - 1080 * s) / 2 + it.x * s, r.top + (r.height - 1920 * s) / 2 + it.y * s];
  }, sprite);
}
const texts = (page) =>
  page.evaluate(() =>
    window.vexolune
      .drawItems()
      .filter((i) => i.kind === 'text' && i.alpha > 0.5)
      .map((i) => i.text),
  );
const hasButton = (page, re) =>
  page.evaluate((src) => window.vexolune.clickables().some((c) => new RegExp(src).test(c.path)), re.source);
// Every button that takes a press is at least 44 CSS pixels wide and high.
async function smallTargets(page) {
  return page.evaluate(() => {
    const r = document.getElementById('stage').getBoundingClientRect();
    const s = Math.min(r.width / 1080, r.height / 1920);
    return window.vexolune
      .clickables()
      .filter((c) => {
        const w = Math.hypot(c.quad[0], c.quad[1]) * s,
          h = Math.hypot(c.quad[2], c.quad[3]) * s;
        return w < 44 || h < 44;
      })
      .map((c) => c.path);
  });
}

// A new player meets the logo and the name panel, names themself, plays a quick match of two
// seats to its end and comes back to the menu one energy poorer; a reload keeps it all.
test('a new player names themself, plays a quick match of two and finds it all again after a reload', async () => {
  const { context, page, errors } = await openGame(browser, server.url, { viewport: 'phone', query: 'speed=4' });
  const dir = screenshotDir();
  const scenes = [];
  while (!scenes.includes('MainMenu')) {
    const scene = await page.evaluate(() => window.vexolune.sceneName());
    if (scene && scene !== scenes[scenes.length - 1]) {
      scenes.push(scene);
      if (scene !== 'MainMenu') await page.screenshot({ path: join(dir, 'logo-360x640.png') });
    }
    await page.waitForTimeout(50);
  }
  await page.waitForTimeout(800);
  assert(await hasButton(page, /PanelNamePlayer\/ButtonSubmit$/), 'a new player is not asked for a name');
  await page.screenshot({ path: join(dir, 'name-panel-360x640.png') });
  const field = await spritePoint(page, 'input-field');
  assert(field, 'the name panel shows no name field');
  // Typed on the phone's keyboard: the tap opens the page's text entry over the field.
  await page.touchscreen.tap(field[0], field[1]);
  const entry = await page.evaluate(() => window.vexolune.textEntry());
  assert(entry.open && entry.focused, `a tap on the name field opened no text entry: ${JSON.stringify(entry)}`);
  await page.keyboard.type('ROSA');
  await page.waitForFunction(
    () => window.vexolune.drawItems().some((i) => i.kind === 'text' && i.text === 'ROSA'),
    null,
    { timeout: 5000 },
  );
  await clickButton(page, /PanelNamePlayer\/ButtonSubmit$/);
  await page.waitForFunction(() => !window.vexolune.clickables().some((c) => /PanelNamePlayer\//.test(c.path)), null, {
    timeout: 5000,
  });
  await page.waitForTimeout(300);
  assert((await texts(page)).includes('ROSA'), 'the menu does not show the name');
  assert((await smallTargets(page)).length === 0, `menu buttons under 44 CSS px: ${await smallTargets(page)}`);
  const problems = await labelProblems(page);
  assert(problems.length === 0, `menu labels: ${problems.join('; ')}`);

  await clickButton(page, /ModeGame\/Mode1$/);
  await clickButton(page, /NumberOfPlayers\/Button2$/);
  await page.waitForTimeout(200);
  await clickButton(page, /Canvas\/ButtonPlay$/);
  await page.waitForFunction(() => window.vexolune.sceneName() === 'GameplayOffline', null, { timeout: 20000 });
  const result = await playMatch(page, { timeoutMs: 240000 });
  assert(result.ranking.length === 2, `the end panel ranks ${result.ranking.length} seats`);
  await clickButton(page, /\/ButtonExit$/);
  await page.waitForFunction(() => window.vexolune.sceneName() === 'MainMenu', null, { timeout: 20000 });
  await page.waitForTimeout(1000);
  const back = { shown: await texts(page), energy: await page.evaluate(() => localStorage.getItem('vexolune.Energy')) };
  assert(
    back.energy === 'i:14' && back.shown.includes('14'),
    `back in the menu the energy is ${back.energy} (${back.shown.join(',')})`,
  );
  assert(back.shown.includes('ROSA'), 'back in the menu the name is gone');

  await page.reload();
  await page.waitForFunction(
    () => window.vexolune && window.vexolune.ready && window.vexolune.sceneName() === 'MainMenu',
    null,
    { timeout: 30000 },
  );
  await page.waitForTimeout(1000);
  const again = await texts(page);
  assert(again.includes('ROSA') && again.includes('14'), `after a reload the menu shows ${again.join(',')}`);
  assert(!(await hasButton(page, /PanelNamePlayer\//)), 'after a reload the name panel asks again');
  const chosen = await page.evaluate(() =>
    window.vexolune
      .clickables()
      .filter((c) => c.sprite === 'menu-mode-selected')
      .map((c) => c.path),
  );
  assert(chosen.length === 1 && /Mode1$/.test(chosen[0]), `after a reload the chosen mode is ${chosen}`);
  assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
  await context.close();
});

async function noLabelProblems(page, what) {
  const problems = await labelProblems(page);
  assert(problems.length === 0, `${what}: ${problems.join('; ')}`);
}

// The menu and its panels as a phone shows them, with every control large enough for a finger.
test('screenshots of the menu, the league, the name panel and the skin chooser on two phones', async () => {
  const dir = screenshotDir();
  for (const [viewport, size] of [
    ['phone', '360x640'],
    ['dense', '390x844'],
  ]) {
    const { context, page, errors } = await openGame(browser, server.url, { viewport, query: 'speed=4' });
    await page.waitForFunction(() => window.vexolune.sceneName() === 'MainMenu', null, { timeout: 30000 });
    await page.waitForTimeout(800);
    await page.screenshot({ path: join(dir, `name-panel-${size}.png`) });
    await clickButton(page, /PanelNamePlayer\/ButtonCancel$/);
    await page.waitForTimeout(1200);
    const name = (await texts(page)).find((t) => /^PLAYER#\d{1,5}$/.test(t));
    assert(name, `${size}: skipping the name gives no PLAYER# name`);
    await page.screenshot({ path: join(dir, `menu-${size}.png`) });
    await noLabelProblems(page, `menu-${size}`);
    await clickButton(page, /Canvas\/ButtonPlay$/); // league mode at first
    await page.waitForTimeout(800);
    assert(await hasButton(page, /PanelLeague\/ButtonStart$/), `${size}: the league panel has no start control`);
    assert((await texts(page)).includes('YOU'), `${size}: the league panel shows no YOU`);
    assert(
      (await smallTargets(page)).length === 0,
      `${size}: league buttons under 44 CSS px: ${await smallTargets(page)}`,
    );
    await page.screenshot({ path: join(dir, `league-${size}.png`) });
    await noLabelProblems(page, `league-${size}`);
    await clickButton(page, /PanelLeague\/ButtonClose$/);
    await page.waitForTimeout(800);
    await clickButton(page, /Canvas\/ButtonSkins$/);
    await page.waitForTimeout(800);
    assert((await texts(page)).includes('CRANE #1'), `${size}: the skin chooser shows no "CRANE #1"`);
    assert(
      (await smallTargets(page)).length === 0,
      `${size}: skin buttons under 44 CSS px: ${await smallTargets(page)}`,
    );
    await page.screenshot({ path: join(dir, `skins-${size}.png`) });
    await noLabelProblems(page, `skins-${size}`);
    if (viewport === 'phone') {
      // The league drawn above, in its third round: two rounds passed, then that round lost.
      const reopen = async () => {
        await page.reload();
        await page.waitForFunction(
          () => window.vexolune && window.vexolune.ready && window.vexolune.sceneName() === 'MainMenu',
          null,
          { timeout: 30000 },
        );
        await page.waitForTimeout(1200);
      };
      await page.evaluate(() => localStorage.setItem('vexolune.CurRoundLeague', 'i:2'));
      await reopen();
      await clickButton(page, /Canvas\/ButtonPlay$/);
      await page.waitForTimeout(800);
      const rows = await texts(page);
      // Each row's marker tells its place (3RD 3RD 2ND 2ND 1ST); the empty seats of rounds 4 and 5 too.
      const count = (t) => rows.filter((r) => r === t).length;
      assert(
        count('YOU') === 3 && count('3RD') === 2 && count('2ND') === 3 && count('1ST') === 2,
        `${size}: round 3's rows read ${rows.join(',')}`,
      );
      await page.screenshot({ path: join(dir, `league-round3-${size}.png`) });
      await noLabelProblems(page, `league-round3-${size}`);
      await page.evaluate(() => {
        localStorage.setItem('vexolune.IsCompleteRound2', 's:OK');
        localStorage.setItem('vexolune.IsWinRound2', 's:');
      });
      await reopen();
      assert(await hasButton(page, /PanelStopTheGame\/ButtonClose$/), `${size}: a lost round shows no stop panel`);
      await page.screenshot({ path: join(dir, `league-lost-${size}.png`) });
      await noLabelProblems(page, `league-lost-${size}`);
      // The fifth round passed: the victory panel and one more trophy.
      await page.evaluate(() => {
        localStorage.setItem('vexolune.CurRoundLeague', 'i:4');
        localStorage.setItem('vexolune.IsCompleteRound4', 's:OK');
        localStorage.setItem('vexolune.IsWinRound4', 's:OK');
      });
      await reopen();
      assert(await hasButton(page, /PanelVictory\/ButtonClose$/), `${size}: a won league shows no victory panel`);
      assert(
        (await page.evaluate(() => localStorage.getItem('vexolune.Trophy'))) === 'i:1',
        `${size}: a won league added no trophy`,
      );
      await page.screenshot({ path: join(dir, `league-won-${size}.png`) });
      await noLabelProblems(page, `league-won-${size}`);
    }
    const painted = errors.filter((e) => !/has no painter/.test(e));
    assert(painted.length === 0, `${size}: console errors:\n${painted.join('\n')}`);
    await context.close();
  }
});

// Two tabs of the game share one store: energy spent in one is not given back by the other's
// stale copy, and the other's menu shows the new value when it is shown again.
test('two tabs share the store: a write in one reaches the other', async () => {
  const context = await browser.newContext({ ...VIEWPORTS.phone, serviceWorkers: 'block' });
  const open = async () => {
    const page = await context.newPage();
    await page.goto(server.url + '?test=1&speed=4');
    await page.waitForFunction(
      () => window.vexolune && window.vexolune.ready && window.vexolune.sceneName() === 'MainMenu',
      null,
      { timeout: 30000 },
    );
    return page;
  };
  const a = await open();
  await clickButton(a, /PanelNamePlayer\/ButtonCancel$/);
  await a.waitForTimeout(1500);
  const b = await open();
  await b.waitForTimeout(1500);
  // Tab a spends one energy on a quick match.
  await clickButton(a, /ModeGame\/Mode1$/);
  await clickButton(a, /Canvas\/ButtonPlay$/);
  await a.waitForFunction(() => window.vexolune.sceneName() === 'GameplayOffline', null, { timeout: 20000 });
  // Tab b, opened before, spends one too: from what a left, not from its own first copy.
  await clickButton(b, /ModeGame\/Mode1$/);
  await clickButton(b, /Canvas\/ButtonPlay$/);
  await b.waitForFunction(() => window.vexolune.sceneName() === 'GameplayOffline', null, { timeout: 20000 });
  const energy = await b.evaluate(() => localStorage.getItem('vexolune.Energy'));
  assert(energy === 'i:13', `two matches in two tabs left ${energy}, not i:13`);
  await b.reload();
  await b.waitForFunction(
    () => window.vexolune && window.vexolune.ready && window.vexolune.sceneName() === 'MainMenu',
    null,
    { timeout: 30000 },
  );
  await b.waitForTimeout(800);
  const shown = await texts(b);
  assert(shown.includes('13'), `the menu shows ${shown.join(',')}`);
  await context.close();
});

// Each test-only parameter of the address with a value the page cannot use says so in the console,
// naming itself and what the page takes instead; the page still loads.
test('a bad value of a test-only address parameter is refused with a line naming it', async () => {
  const cases = [
    ['test=yes', /address parameter test=yes is refused .*: no test views instead/],
    ['seed=-1', /address parameter seed=-1 is refused .*: a random seed instead/],
    ['seed=99999999999', /address parameter seed=99999999999 is refused/],
    ['speed=0', /address parameter speed=0 is refused .*: speed 1 instead/],
    ['speed=fast', /address parameter speed=fast is refused/],
    ['sw=2', /address parameter sw=2 is refused .*: offline play on instead/],
    [
      'server=http://127.0.0.1:1/ws',
      /address parameter server=http:\/\/127\.0\.0\.1:1\/ws is refused \(a ws:\/\/ or wss:\/\/ address of a room server\): the page's own server ws:\/\/127\.0\.0\.1:\d+\/ws instead/,
    ],
    ['server=nowhere', /address parameter server=nowhere is refused/],
    ['mode=offline', /address parameter mode=offline is refused .*: the quick match instead/],
  ];
  for (const [query, line] of cases) {
    const context = await browser.newContext({ viewport: { width: 360, height: 640 }, serviceWorkers: 'block' });
    const page = await context.newPage();
    const warnings = [];
    page.on('console', (m) => {
      if (m.type() === 'warning') warnings.push(m.text());
    });
    await page.goto(server.url + '?' + query);
    await page.waitForFunction(() => window.vexolune && (window.vexolune.ready || window.vexolune.error), null, {
      timeout: 20000,
    });
    const state = await page.evaluate(() => ({
      ready: window.vexolune.ready,
      speed: window.vexolune.speed,
      hooks: 'drawItems' in window.vexolune,
    }));
    assert(state.ready && state.speed === 1 && !state.hooks, `${query}: the page reads ${JSON.stringify(state)}`);
    assert(
      warnings.some((w) => line.test(w)),
      `${query}: no line ${line} (${warnings.join(' | ')})`,
    );
    await context.close();
  }
});

// While the menu fades into that quick match by itself, a tap on its play button must not spend
// a second energy (nor start the fade again); with no energy left, the menu stays and says so.
test('the menu fading into the first quick match takes no press, and with no energy it stays', async () => {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 }, serviceWorkers: 'block' });
  const page = await context.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  await page.goto(server.url + '?test=1&seats=2');
  // The logo leads into the menu after 6 s.
  await page.waitForFunction(
    () =>
      window.vexolune &&
      window.vexolune.ready &&
      window.vexolune.sceneName() === 'MainMenu' &&
      window.vexolune.drawItems().some((i) => i.sprite === 'button-play'),
    null,
    { timeout: 20000 },
  );
  const play = await page.evaluate(() => window.vexolune.drawItems().find((i) => i.sprite === 'button-play'));
  assert(
    play && (await page.evaluate(() => window.vexolune.sceneName())) === 'MainMenu',
    'the page did not open on the menu',
  );
  const r = await page.evaluate(() => {
    const b = document.getElementById('stage').getBoundingClientRect();
    return [b.left, b.top, b.width, b.height];
  });
  const s = Math.min(r[2] / 1080, r[3] / 1920);
  await page.mouse.click(r[0] + (r[2] - 1080 * s) / 2 + play.x * s, r[1] + (r[3] - 1920 * s) / 2 + play.y * s);
  await page.waitForFunction(() => window.vexolune.sceneName() === 'GameplayOffline', null, { timeout: 20000 });
  const energy = await page.evaluate(() => localStorage.getItem('vexolune.Energy'));
  assert(energy === 'i:14', `a tap during the fade changed the energy to ${energy}`);

  await page.evaluate(() => localStorage.setItem('vexolune.Energy', 'i:0'));
  await page.reload();
  await page.waitForFunction(
    () => window.vexolune && window.vexolune.ready && window.vexolune.sceneName() === 'MainMenu',
    null,
    { timeout: 20000 },
  );
  await page.waitForTimeout(1500);
  assert(
    (await page.evaluate(() => window.vexolune.sceneName())) === 'MainMenu',
    'with no energy the page left the menu',
  );
  assert(
    logs.some((l) => /No energy is left for a quick match/.test(l)),
    `no word of the missing energy: ${logs.join(' | ')}`,
  );
  await context.close();
});

// DOM events run no game code: a press only queues in the module, and a resize or a return to
// the page is handed over at the start of the next frame. Every call into the module is logged
// with whether it ran inside an animation frame.
test('presses, resizes and returns to the page reach the game only at the start of a frame', async () => {
  const { context, page, errors } = await openGame(browser, server.url, {
    viewport: 'phone',
    query: 'seats=2&speed=4',
  });
  // The wrapping must be in place before the module loads: reload with it.
  await context.addInitScript(() => {
    window.__calls = []; // [export name, animation frame number or 0 outside frames]
    let frame = 0,
      ticks = 0;
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) =>
      raf((t) => {
        frame = ++ticks;
        try {
          cb(t);
        } finally {
          frame = 0;
        }
      });
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = async (...args) => {
      const real = await instantiate.apply(WebAssembly, args);
      const exports = {};
      for (const [name, value] of Object.entries(real.exports)) {
        exports[name] =
          typeof value !== 'function'
            ? value
            : (...a) => {
                window.__calls.push([name, frame]);
                return value(...a);
              };
      }
      return { exports };
    };
  });
  page.on('dialog', (d) => d.accept()); // the page asks before a match under way is reloaded
  await page.reload();
  await page.waitForFunction(
    () =>
      window.vexolune.ready &&
      window.vexolune.sceneName() === 'GameplayOffline' &&
      window.vexolune.clickables().some((c) => /ButtonExitGame$/.test(c.path)),
    null,
    { timeout: 30000 },
  );
  const from = await page.evaluate(() => window.__calls.length);
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForFunction(() => document.getElementById('stage').width === 780, null, { timeout: 5000 });
  for (const hidden of [true, false]) {
    await page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await page.waitForTimeout(200);
  }
  await leaveMatch(page); // placed where the engine, resized, hit-tests it
  const calls = (await page.evaluate(() => window.__calls)).slice(from);
  const used = new Set(calls.map(([name]) => name));
  for (const name of ['vex_pointer', 'vex_pause', 'vex_resize', 'vex_resume'])
    assert(used.has(name), `${name} was never called (${[...used].join(', ')})`);
  // outside frames: the queueing pointer export, the pause (no frame runs while hidden), the test
  // hooks, and the text entry's look-ups and queue (a phone opens its keyboard only inside the
  // touch event, so the page asks there whether the finger is on an input field)
  const allowedOutside = [
    'vex_pointer',
    'vex_pause',
    'vex_clickables_build',
    'vex_clickables',
    'vex_scene_name',
    'vex_scene_name_length',
    'vex_input_field_at',
    'vex_input_field_focused',
    'vex_input_field_info',
    'vex_input_field_json',
    'vex_text_buffer',
    'vex_text_input',
  ];
  const stray = [...new Set(calls.filter(([, f]) => !f).map(([name]) => name))].filter(
    (n) => !allowedOutside.includes(n),
  );
  assert(stray.length === 0, `called from DOM events or between frames: ${stray.join(', ')}`);
  // inside a frame, a resize or a resume comes before the engine's frame
  const framed = new Set();
  for (const [name, f] of calls) {
    if (name === 'vex_frame') framed.add(f);
    else if ((name === 'vex_resize' || name === 'vex_resume') && framed.has(f))
      throw new Error(`${name} came after vex_frame in its animation frame`);
    if (name === 'vex_pointer' && f)
      throw new Error('a pointer event was handed over inside an animation frame, not from its DOM event');
  }
  assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
  await context.close();
});

// The test hooks live in their own file of the module and answer nothing until the page turns
// them on, which it does only for an address with ?test=1.
test('the test hooks stay off unless the address asks for them', async () => {
  const bytes = readFileSync(join(webRoot(), 'vexolune.wasm'));
  const stub = new Proxy(
    {},
    {
      get: (_, name) =>
        name === 'pref_get_string' ? () => -1 : (...args) => (name.startsWith('pref_get') ? args[2] : 0),
    },
  );
  const { instance } = await WebAssembly.instantiate(bytes, {
    wasi_snapshot_preview1: new Proxy({}, { get: () => () => 0 }),
    vex_host: stub,
  });
  const ex = instance.exports;
  ex._initialize();
  ex.vex_start(7, 1080, 1920, 1);
  ex.vex_boot(2);
  // the logo, then the menu under the name panel: a store that keeps nothing has no energy and no name
  for (let i = 0; i < 400; i++) ex.vex_frame(1 / 60);
  assert(ex.vex_clickables_build() === 0, 'the module lists buttons before the hooks are turned on');
  assert(
    ex.vex_test_net_connect(0, 0) === 0 && ex.vex_test_net_report() === 0,
    'the network hooks answer before the hooks are turned on',
  );
  ex.vex_test_hooks_enable();
  const n = ex.vex_clickables_build();
  const list = JSON.parse(new TextDecoder().decode(new Uint8Array(ex.memory.buffer, ex.vex_clickables(), n)));
  assert(
    list.some((c) => /PanelNamePlayer\/ButtonSubmit$/.test(c.path)),
    `the hooks on list no button of the name panel: ${JSON.stringify(list).slice(0, 300)}`,
  );

  for (const [query, on] of [
    ['', false],
    ['?test=1', true],
    ['?test=0', false],
  ]) {
    const context = await browser.newContext({ viewport: { width: 360, height: 640 }, serviceWorkers: 'block' });
    const page = await context.newPage();
    await page.goto(server.url + query);
    await page.waitForFunction(() => window.vexolune && window.vexolune.ready, null, { timeout: 20000 });
    const shown = await page.evaluate(() =>
      ['drawItems', 'clickables', 'sceneName', 'net'].filter((k) => k in window.vexolune),
    );
    assert(shown.length === (on ? 4 : 0), `"${query}": the page offers ${JSON.stringify(shown)}`);
    await context.close();
  }
});

// The first thing a player sees: the logo scene, white turning black and back with the emblem
// fading in, then the menu just after 6 s (at the page's own speed).
test('the page opens on the logo, which fades in and leads into the menu after 6 seconds', async () => {
  const { context, page, errors } = await openGame(browser, server.url, { viewport: 'dense', query: 'seats=2' });
  const seen = await page.evaluate(() => ({
    scene: window.vexolune.sceneName(),
    sprites: window.vexolune.drawItems().map((i) => i.sprite),
  }));
  assert(
    seen.scene === 'Logo' && seen.sprites.includes('logo-background'),
    `the first painted frame: ${JSON.stringify(seen)}`,
  );
  await page.waitForFunction(
    () => window.vexolune.drawItems().some((i) => i.sprite === 'logo' && i.alpha > 0.99),
    null,
    { timeout: 5000 },
  );
  const t0 = Date.now();
  await page.screenshot({ path: join(screenshotDir(), 'logo-390x844.png') });
  await page.waitForFunction(() => window.vexolune.sceneName() === 'MainMenu', null, { timeout: 10000 });
  // the logo is whole at 1.75 s of the scene; the menu follows at 6 s
  const waited = (Date.now() - t0) / 1000;
  assert(waited > 2.5 && waited < 5.5, `the menu came ${waited.toFixed(1)} s after the logo was whole`);
  assert(errors.length === 0, `console errors: ${errors.join(' | ')}`);
  await context.close();
});

// Stage rectangle of a draw item in CSS pixels of the page.
async function cssRectOf(page, item) {
  return page.evaluate((it) => {
    const r = document.getElementById('stage').getBoundingClientRect();
    const s = Math.min(r.width / 1080, r.height / 1920);
    const ox = r.left + (r.width - 1080 * s) / 2,
      oy = r.top + (r.height - 1920 * s) / 2;
    return { x: ox + (it.x - it.w / 2) * s, y: oy + (it.y - it.h / 2) * s, w: it.w * s, h: it.h * s };
  }, item);
}

// The phone's text entry on the test scene's two fields (TestTextEntry: a name and a code field,
// and an OK button that shows the name field's text as "[…]").
test("a tapped input field gets the page's input over it; typed and pasted text reaches the field and OK finds it", async () => {
  for (const viewport of ['phone', 'dense']) {
    const { context, page, errors } = await openGame(browser, server.url, { viewport, query: 'scene=TestTextEntry' });
    await page.waitForFunction(() => window.vexolune.sceneName() === 'TestTextEntry', null, { timeout: 10000 });
    const fields = await page.evaluate(() =>
      window.vexolune
        .drawItems()
        .filter((i) => i.kind === 'image' && i.sprite === 'button')
        .sort((a, b) => a.y - b.y),
    );
    assert(fields.length === 2, `${viewport}: ${fields.length} fields drawn`);
    const [name, code] = await Promise.all(fields.map((f) => cssRectOf(page, f)));
    const centre = (r) => [r.x + r.w / 2, r.y + r.h / 2];
    const labelsNow = () =>
      page.evaluate(() =>
        window.vexolune
          .drawItems()
          .filter((i) => i.kind === 'text')
          .map((i) => i.text),
      );
    const waitLabel = (text) =>
      page
        .waitForFunction((t) => window.vexolune.drawItems().some((i) => i.kind === 'text' && i.text === t), text, {
          timeout: 5000,
        })
        .catch(async () => {
          throw new Error(`${viewport}: no label "${text}" (labels: ${JSON.stringify(await labelsNow())})`);
        });

    await page.touchscreen.tap(...centre(name));
    let st = await page.evaluate(() => window.vexolune.textEntry());
    assert(st.open && st.focused, `${viewport}: the tap opened no focused input: ${JSON.stringify(st)}`);
    const off = Math.max(
      Math.abs(st.rect.x - name.x),
      Math.abs(st.rect.y - name.y),
      Math.abs(st.rect.w - name.w),
      Math.abs(st.rect.h - name.h),
    );
    assert(
      off < 1.5,
      `${viewport}: the input lies at ${JSON.stringify(st.rect)}, the field at ${JSON.stringify(name)}`,
    );
    if (viewport === 'phone') await page.screenshot({ path: join(screenshotDir(), 'text-entry-360x640.png') });
    await page.keyboard.type('Zo');
    await waitLabel('Zo'); // the canvas label follows the typing
    await page.keyboard.insertText('ë Quinn'); // as a paste or the keyboard's suggestion arrives
    await waitLabel('Zoë Quinn');
    // A tap on OK ends the typing; the text is in the field when OK runs.
    const ok = await page.evaluate(() => window.vexolune.clickables().find((c) => /Ok$/.test(c.path)));
    const okRect = await cssRectOf(page, { x: ok.point[0], y: ok.point[1], w: 0, h: 0 });
    await page.touchscreen.tap(okRect.x, okRect.y);
    await waitLabel('[Zoë Quinn]');
    st = await page.evaluate(() => window.vexolune.textEntry());
    assert(!st.open && !st.focused, `${viewport}: the input stayed after OK: ${JSON.stringify(st)}`);

    // Again: the input opens with the field's text; the enter key ends the edit.
    await page.touchscreen.tap(...centre(name));
    st = await page.evaluate(() => window.vexolune.textEntry());
    assert(st.open && st.value === 'Zoë Quinn', `${viewport}: the input reopened with ${JSON.stringify(st)}`);
    await page.keyboard.press('Backspace');
    await page.keyboard.press('Enter');
    await waitLabel('Zoë Quin');
    assert(
      !(await page.evaluate(() => window.vexolune.textEntry().open)),
      `${viewport}: the enter key left the input open`,
    );

    // From one field straight to the other: the first keeps what was typed; the limit holds.
    await page.touchscreen.tap(...centre(code));
    await page.keyboard.insertText('AB12CD34EF56GH78');
    await page.touchscreen.tap(...centre(name));
    await waitLabel('AB12CD34EF56');
    st = await page.evaluate(() => window.vexolune.textEntry());
    assert(
      st.open && st.value === 'Zoë Quin' && Math.abs(st.rect.y - name.y) < 1.5,
      `${viewport}: after the switch: ${JSON.stringify(st)}`,
    );
    assert(errors.length === 0, `${viewport}: console errors: ${errors.join(' | ')}`);
    await context.close();
  }
});

// The art of the league and the skin chooser (TestArtSheet: every flag of the league store and
// the 9 + 18 skins): each has a painter, and no two look alike, even as thumbnails.
test('every league flag and every crane and box skin is painted, each unlike the others', async () => {
  const { context, page, errors } = await openGame(browser, server.url, {
    viewport: 'dense',
    query: 'scene=TestArtSheet&gl=0',
  });
  const warnings = [];
  page.on('console', (m) => {
    if (m.type() === 'warning') warnings.push(m.text());
  });
  await page.waitForFunction(() => window.vexolune.sceneName() === 'TestArtSheet', null, { timeout: 10000 });
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(screenshotDir(), 'art-sheet-390x844.png') });
  const result = await page.evaluate(() => {
    const items = window.vexolune.drawItems().filter((i) => i.kind === 'image' && /^(flag|skin)\//.test(i.sprite));
    const canvas = document.getElementById('stage');
    const ctx = canvas.getContext('2d');
    const s = Math.min(canvas.width / 1080, canvas.height / 1920);
    const ox = (canvas.width - 1080 * s) / 2,
      oy = (canvas.height - 1920 * s) / 2;
    // an 8 x 8 thumbnail of each sprite's square, as mean colours
    const thumbs = items.map((it) => {
      const x0 = Math.round(ox + (it.x - it.w / 2) * s),
        y0 = Math.round(oy + (it.y - it.h / 2) * s),
        n = Math.round(it.w * s);
      const data = ctx.getImageData(x0, y0, n, n).data;
      const t = new Array(8 * 8 * 3).fill(0),
        count = new Array(64).fill(0);
      for (let y = 0; y < n; y++)
        for (let x = 0; x < n; x++) {
          const cell = Math.floor((y * 8) / n) * 8 + Math.floor((x * 8) / n),
            i = (y * n + x) * 4;
          for (let k = 0; k < 3; k++) t[cell * 3 + k] += data[i + k];
          count[cell]++;
        }
      return { sprite: it.sprite, t: t.map((v, i) => v / count[Math.floor(i / 3)]) };
    });
    const alike = [];
    for (let a = 0; a < thumbs.length; a++)
      for (let b = a + 1; b < thumbs.length; b++) {
        const d = thumbs[a].t.reduce((sum, v, i) => sum + Math.abs(v - thumbs[b].t[i]), 0) / thumbs[a].t.length;
        if (d < 12) alike.push(`${thumbs[a].sprite} ~ ${thumbs[b].sprite} (${d.toFixed(1)})`);
      }
    return { sprites: items.map((i) => i.sprite), alike };
  });
  const want = [...Array(9).keys()]
    .map((i) => `skin/crane/${i}`)
    .concat([...Array(18).keys()].map((i) => `skin/box/${i}`));
  const missing = want.filter((n) => !result.sprites.includes(n));
  const flags = result.sprites.filter((n) => n.startsWith('flag/'));
  assert(missing.length === 0, `skins not on the sheet: ${missing.join(', ')}`);
  assert(flags.length >= 15 && new Set(flags).size === flags.length, `flags on the sheet: ${flags.join(', ')}`);
  assert(result.alike.length === 0, `sprites that look alike: ${result.alike.join('; ')}`);
  const unpainted = warnings.filter((w) => /has no painter/.test(w));
  assert(unpainted.length === 0, unpainted.join(' | '));
  assert(errors.length === 0, `console errors: ${errors.join(' | ')}`);
  await context.close();
});

// The page draws card faces and effect symbols by the names the game module's kind table gives
// them: every kind it lists must have a face of its own (in each of its colours, under the sprite
// names the table uses) and, where it has one, a symbol of its own. A list the page cannot read is
// refused and leaves the kinds as they were.
test('every card kind the game lists has a face and a symbol of its own, and a bad kind list is refused', async () => {
  const { context, page, errors } = await openGame(browser, server.url, { viewport: 'phone', query: 'seats=2&seed=5' });
  const result = await page.evaluate(async () => {
    // the instance the page itself reads (the staged scripts import each other by content names)
    const cardsName = /from '\.\/(sprites\/cards[^']*)'/.exec(await (await fetch('/js/main.js')).text())[1];
    const cards = await import('/js/' + cardsName);
    const { BAKED: SYMBOLS } = await import('/js/sprites/symbols.js');
    const kinds = cards.cardKinds();
    const colours = Object.keys(cards.COLOUR_INDEX);
    const pixels = (img) => img.getContext('2d').getImageData(0, 0, img.width, img.height).data;
    // share of pixels two equal-sized images differ in clearly
    const differ = (a, b) => {
      let n = 0;
      for (let i = 0; i < a.length; i += 4)
        if (Math.max(...[0, 1, 2, 3].map((k) => Math.abs(a[i + k] - b[i + k]))) > 48) n++;
      return n / (a.length / 4);
    };
    const alikeIn = (named) => {
      const alike = [];
      for (let i = 0; i < named.length; i++)
        for (let j = i + 1; j < named.length; j++)
          if (differ(named[i][1], named[j][1]) < 0.01) alike.push(`${named[i][0]} ~ ${named[j][0]}`);
      return alike;
    };
    const art = new cards.CardArt();
    const missing = [],
      faces = [],
      symbols = new Map();
    for (const k of kinds) {
      // the sprite names the table's faces use, and the ids of the faces themselves
      const names = k.wild ? [`card-${k.sprite}`] : colours.map((c) => `card-${k.sprite}-${c}`);
      for (const name of names) if (!cards.cardKey(name) || !art.get(cards.cardKey(name), 200)) missing.push(name);
      const ids = k.wild ? [`${k.value}_4`] : colours.map((c, i) => `${k.value}_${i}`);
      for (const id of ids) if (!art.get(id, 200)) missing.push(id);
      const face = art.get(ids[0], 200);
      if (face) faces.push([ids[0], pixels(face)]);
      if (!k.symbol || symbols.has(k.symbol)) continue;
      const paint = SYMBOLS[`symbol-${k.symbol}`];
      if (!paint) {
        missing.push(`symbol-${k.symbol}`);
        continue;
      }
      const c = document.createElement('canvas');
      c.width = c.height = 120;
      const ctx = c.getContext('2d');
      ctx.translate(60, 60);
      paint(ctx, 100, 100, { r: 0.2, g: 0.6, b: 0.3, white: false, fill: 'rgb(51,153,77)', key: 'g' }, 1, art);
      const d = pixels(c);
      let opaque = 0;
      for (let i = 3; i < d.length; i += 4) if (d[i] > 128) opaque++;
      if (opaque < 0.2 * c.width * c.height) missing.push(`symbol-${k.symbol} (nearly empty)`);
      symbols.set(k.symbol, d);
    }
    // lists the page cannot read, tried on a copy of the card art of its own
    const fresh = await import('/js/sprites/cards.js?fixture');
    const good = [
      { value: 0, sprite: 'number', symbol: '', wild: false },
      { value: 1, sprite: 'block', symbol: 'block', wild: false },
    ];
    fresh.setCardKinds(good);
    const refusals = [
      ['no list', undefined],
      ['an empty list', []],
      ['a value twice', [...good, { value: 1, sprite: 'swap', symbol: 'swap', wild: false }]],
      ['a sprite name that is no art name', [...good, { value: 2, sprite: '../x', symbol: '', wild: false }]],
      ['no wildness', [...good, { value: 2, sprite: 'swap', symbol: 'swap' }]],
    ].map(([what, list]) => {
      const problems = fresh.setCardKinds(list);
      return { what, problems, kept: JSON.stringify(fresh.cardKinds()) === JSON.stringify(good) };
    });
    return {
      kinds: kinds.map((k) => k.value),
      missing,
      alikeFaces: alikeIn(faces),
      alikeSymbols: alikeIn([...symbols]),
      refusals,
    };
  });
  assert(result.kinds.length >= 15, `the page took ${result.kinds.length} card kinds from the game: ${result.kinds}`);
  assert(result.missing.length === 0, `card art missing: ${result.missing.join(', ')}`);
  assert(result.alikeFaces.length === 0, `card faces that look alike: ${result.alikeFaces.join('; ')}`);
  assert(result.alikeSymbols.length === 0, `symbols that look alike: ${result.alikeSymbols.join('; ')}`);
  for (const r of result.refusals)
    assert(r.problems.length > 0 && r.kept, `${r.what}: problems ${JSON.stringify(r.problems)}, kinds kept: ${r.kept}`);
  assert(errors.length === 0, `console errors: ${errors.join(' | ')}`);
  await context.close();
});

// Store pages are app-store deep links, which a desktop browser cannot open: the page shows where
// the link leads instead, and the game goes on (TestStorePanels: the more-games panel open, buttons
// for the cross-promotion popup and the rating prompt).
test('a store link shows its address where the browser cannot open it, and the game goes on', async () => {
  const { context, page, errors } = await openGame(browser, server.url, {
    viewport: 'phone',
    query: 'scene=TestStorePanels',
  });
  const tap = async (pattern) => {
    const find = (src) => window.vexolune.clickables().find((c) => new RegExp(src).test(c.path));
    await page.waitForFunction(find, pattern.source, { timeout: 3000 }).catch(() => {});
    const b = await page.evaluate(find, pattern.source);
    assert(b, `no reachable button ${pattern}`);
    const r = await cssRectOf(page, { x: b.point[0], y: b.point[1], w: 0, h: 0 });
    await page.touchscreen.tap(r.x, r.y);
  };
  const link = () => page.evaluate(() => window.vexolune.linkPanel());
  await page.waitForFunction(() => window.vexolune.sceneName() === 'TestStorePanels', null, { timeout: 10000 });
  await page.waitForTimeout(500);
  const covers = await page.evaluate(() =>
    window.vexolune
      .drawItems()
      .filter((i) => /^cover\//.test(i.sprite))
      .map((i) => i.sprite),
  );
  assert(
    covers.join() === 'cover/0,cover/1,cover/2,cover/3,cover/4,cover/5,cover/6,cover/7',
    `the panel shows ${covers.join()}`,
  );
  await page.screenshot({ path: join(screenshotDir(), 'more-games-360x640.png') });
  const cases = [
    [/PanelMoreGame\/List\/Row1\/Game2$/, 'market://details?id=com.moonfoldgames.jellybakery'],
    [/PanelMoreGame\/List\/Row0\/Game0$/, 'market://details?id=com.moonfoldgames.goldenknight'],
  ];
  for (const [button, address] of cases) {
    await tap(button);
    await page.waitForFunction(() => window.vexolune.linkPanel().shown, null, { timeout: 3000 });
    const st = await link();
    assert(st.address === address && !st.canOpen, `the panel for ${button}: ${JSON.stringify(st)}`);
    if (address.endsWith('jellybakery'))
      await page.screenshot({ path: join(screenshotDir(), 'store-link-360x640.png') });
    await page.click('.link-panel .link-close');
    assert(!(await link()).shown, 'CLOSE left the address panel');
  }
  // The game goes on: its frames run and its buttons take presses.
  const frames = await page.evaluate(() => window.vexolune.engineFrames);
  await tap(/PanelMoreGame\/ButtonClose$/);
  await page.waitForFunction(() => !window.vexolune.drawItems().some((i) => /^cover\//.test(i.sprite)), null, {
    timeout: 3000,
  });
  assert(await page.evaluate((f) => window.vexolune.engineFrames > f, frames), 'the game stopped');
  await tap(/ShowPopup$/);
  await page.waitForFunction(() => window.vexolune.drawItems().some((i) => i.sprite === 'cover/42'), null, {
    timeout: 3000,
  });
  await page.screenshot({ path: join(screenshotDir(), 'popup-ads-360x640.png') });
  await tap(/PopupAds\/ButtonLinkToGooglePlay$/);
  await page.waitForFunction(() => window.vexolune.linkPanel().shown, null, { timeout: 3000 });
  assert(
    (await link()).address === 'market://details?id=com.moonfoldgames.crystaltiles',
    `the popup's link: ${JSON.stringify(await link())}`,
  );
  await page.click('.link-panel .link-close');
  await tap(/PopupAds\/ButtonClose$/);
  await tap(/ShowRate$/);
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(screenshotDir(), 'rate-prompt-360x640.png') });
  await tap(/PanelRateGame\/ButtonRate$/);
  await page.waitForFunction(() => window.vexolune.linkPanel().shown, null, { timeout: 3000 });
  assert(
    (await link()).address === 'market://details?id=com.moonfoldgames.vexolune',
    `the rating's link: ${JSON.stringify(await link())}`,
  );
  const stored = await page.evaluate(() => localStorage.getItem('vexolune.RateGame'));
  assert(stored === 's:OK', `"rate" stored ${stored}`);
  assert(errors.length === 0, `console errors: ${errors.join(' | ')}`);
  await context.close();
});

// The page reads draw records straight from the module's memory. Each case rewrites one entry of
// the module's own description of the record as the page receives it, as a module built from
// another DrawItem would describe itself: the page must stop with a plain message, drawing nothing.
test('a draw record the page would read differently from the module stops the page with a plain message', async () => {
  const cases = [
    [
      'a field at another offset',
      '"name":"fontSize","offset":120',
      '"name":"fontSize","offset":124',
      /"fontSize" is at byte 124 in the game module, the page reads byte 120/,
    ],
    [
      'a field of another kind',
      '"name":"depth","offset":132,"kind":"u32"',
      '"name":"depth","offset":132,"kind":"f32"',
      /"depth" is f32 in the game module, the page reads u32/,
    ],
    ['a field the module lacks', '"name":"textLength"', '"name":"textLengtX"', /the field "textLength" is missing/],
    [
      'a colour of another width',
      '"name":"color","offset":52,"kind":"f32","count":4',
      '"name":"color","offset":52,"kind":"f32","count":3',
      /"color" has 3 words/,
    ],
    ['a record of another size', '{"size":136,', '{"size":140,', /a draw record is 140 bytes in the game module/],
    ['another code for a kind of item', '"kindText":2', '"kindText":3', /"kindText" is 3 in the game module/],
  ];
  for (const [what, from, to, expected] of cases) {
    const context = await browser.newContext({ viewport: { width: 360, height: 640 }, serviceWorkers: 'block' });
    await context.addInitScript(
      ([f, t]) => {
        const instantiate = WebAssembly.instantiate;
        WebAssembly.instantiate = async (...args) => {
          const real = await instantiate.apply(WebAssembly, args);
          const instance = real.instance || real;
          const ex = instance.exports;
          const vex_draw_layout = () => {
            const ptr = ex.vex_draw_layout();
            const bytes = new Uint8Array(ex.memory.buffer, ptr, ex.vex_draw_layout_length());
            const text = new TextDecoder().decode(bytes);
            if (!text.includes(f)) throw new Error(`the module's layout holds no ${f}: ${text}`);
            bytes.set(new TextEncoder().encode(text.replace(f, t)));
            return ptr;
          };
          return { exports: { ...ex, vex_draw_layout } };
        };
      },
      [from, to],
    );
    const page = await context.newPage();
    const errors = [];
    page.on('console', (m) => {
      if (m.type() === 'error') errors.push(m.text());
    });
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(server.url);
    await page.waitForFunction(() => window.vexolune && (window.vexolune.error || window.vexolune.ready), null, {
      timeout: 20000,
    });
    const state = await page.evaluate(() => ({
      error: window.vexolune.error,
      frames: window.vexolune.frames,
      shown: document.getElementById('status').textContent,
    }));
    assert(state.error && expected.test(state.error), `${what}: the page says "${state.error}"`);
    assert(
      expected.test(state.shown) && (await page.isVisible('#status')),
      `${what}: the screen shows "${state.shown}"`,
    );
    assert(
      errors.some((e) => expected.test(e)),
      `${what}: the console holds no such error: ${errors.join(' | ')}`,
    );
    assert(state.frames === 0, `${what}: ${state.frames} frames were painted`);
    await context.close();
  }
});

test('the game keeps its settings in local storage, each with its kind, across reloads', async () => {
  const { context, page, errors } = await openGame(browser, server.url, {
    viewport: 'phone',
    query: 'seats=3&speed=8',
  });
  // the logo, then the menu stores the seat count and mode of the quick match it goes into
  await page.waitForFunction(() => window.vexolune.sceneName() === 'GameplayOffline', null, { timeout: 20000 });
  const first = await page.evaluate(() => ({ ...localStorage }));
  assert(
    first['vexolune.TypeGame'] === 'i:1' && first['vexolune.MaxPlayer'] === 'i:3',
    `seat count: ${JSON.stringify(first)}`,
  );
  assert(
    first['vexolune.Sound'] === 's:OK' && first['vexolune.FirstSound'] === 's:OK',
    `first-run sound: ${JSON.stringify(first)}`,
  );
  assert(
    first['vexolune.SoundSlider'] === 'f:1' && /^f:0\.4/.test(first['vexolune.MusicSlider']),
    `first-run volumes: ${JSON.stringify(first)}`,
  );
  // a value the player changed survives the next start: the first-run guards are read back
  await page.evaluate(() => localStorage.setItem('vexolune.MusicSlider', 'f:0.25'));
  await page.reload();
  await page.waitForFunction(
    () => window.vexolune && window.vexolune.ready && window.vexolune.sceneName() !== 'Logo',
    null,
    { timeout: 20000 },
  );
  await page.waitForTimeout(300);
  const again = await page.evaluate(() => localStorage.getItem('vexolune.MusicSlider'));
  assert(again === 'f:0.25', `"MusicSlider" after a reload: ${again}`);
  assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
  await context.close();
});

test('after the first visit the page and the module load without the server', async () => {
  const { context, page } = await openGame(browser, server.url, { viewport: 'phone', serviceWorkers: 'allow' });
  await page.evaluate(async () => {
    const reg = await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller)
      await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
    return reg.active && reg.active.state;
  });
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.vexolune && (window.vexolune.ready || window.vexolune.error), null, {
    timeout: 20000,
  });
  const state = await page.evaluate(() => ({
    ready: window.vexolune.ready,
    error: window.vexolune.error,
    bytes: window.vexolune.moduleBytes,
  }));
  assert(state.ready && !state.error, `offline reload: ${JSON.stringify(state)}`);
  await context.close();
});

const SIZES = { phone: '360x640, then play again and exit', tall: '390x844', desktop: '1280x800' };
for (const viewport of ['phone', 'tall', 'desktop']) {
  test(`a 2-seat quick match plays to the end panel on the ${viewport} (${SIZES[viewport]})`, async () => {
    const { context, page, errors } = await openGame(browser, server.url, {
      viewport,
      query: 'seats=2&speed=8&seed=7',
    });
    const dir = screenshotDir();
    const result = await playMatch(page, {
      midShot: join(dir, `table-${viewport}.png`),
      endShot: join(dir, `end-${viewport}.png`),
      timeoutMs: 240000,
    });
    assert(result.ranking.length === 2, `the end panel shows no ranking of two seats (${JSON.stringify(result)})`);
    const endLabels = await labelProblems(page);
    assert(endLabels.length === 0, `end panel labels: ${endLabels.join('; ')}`);
    const [first, second] = result.ranking;
    assert(
      first.place === 1 && second.place === 2 && first.points <= second.points,
      `the ranking is not in order of points: ${JSON.stringify(result.ranking)}`,
    );
    const stored = await page.evaluate(() => localStorage.getItem('vexolune.CountRateGame'));
    assert(stored === 'i:1', `a finished match counts once in the store ("CountRateGame" is ${stored})`);
    // the first click lets sound start: the clips of the match and a music track are made
    const audio = await page.evaluate(() => window.vexolune.audio);
    assert(audio.played + audio.oneShots > 10 && audio.unknown === 0, `sound: ${JSON.stringify(audio)}`);
    assert(audio.tracksReady >= 1 && /^music\d$/.test(audio.music), `music: ${JSON.stringify(audio)}`);
    if (viewport === 'phone') {
      // play again deals a fresh match in the same scene; exit leads to the menu
      await clickButton(page, /EndGame\/ButtonPlayAgain$/);
      await page.waitForFunction(() => window.vexolune.clickables().some((c) => /HandPos0\//.test(c.path)), null, {
        timeout: 30000,
      });
      assert(
        (await page.evaluate(() => window.vexolune.sceneName())) === 'GameplayOffline',
        'play again left the match scene',
      );
      await leaveMatch(page);
    }
    assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
    await context.close();
  });
}

// The local hand as the page shows it: each face card with its object id, whether its marker
// shows (raised) and a page point that a tap reaches.
async function localHand(page) {
  return page.evaluate(() =>
    window.vexolune
      .clickables()
      .filter((c) => /HandPos0\//.test(c.path) && /^card-/.test(c.sprite) && c.sprite !== 'card-back')
      .map((c) => ({ id: c.id, raised: (c.marks || []).includes('Sign'), point: c.point })),
  );
}

async function tapStage(page, point) {
  const r = await page.evaluate(() => {
    const b = document.getElementById('stage').getBoundingClientRect();
    return [b.left, b.top, b.width, b.height];
  });
  const s = Math.min(r[2] / 1080, r[3] / 1920);
  await page.mouse.click(r[0] + (r[2] - 1080 * s) / 2 + point[0] * s, r[1] + (r[3] - 1920 * s) / 2 + point[1] * s);
}

// The stage x of an object's image in every frame for `ms` milliseconds.
function trackX(page, id, ms) {
  return page.evaluate(
    ([objectId, span]) =>
      new Promise((resolve) => {
        const xs = [];
        const t0 = performance.now();
        const step = () => {
          const it = window.vexolune.drawItems().find((i) => i.id === objectId && i.kind === 'image');
          xs.push(it ? it.x : NaN);
          if (performance.now() - t0 < span) requestAnimationFrame(step);
          else resolve(xs);
        };
        requestAnimationFrame(step);
      }),
    [id, ms],
  );
}

const wrongClicks = async (page) => (await page.evaluate(() => window.vexolune.audio.clips.clickWrong)) || 0;

// Raised cards come up a quarter of a second before the hand takes taps: a tap in that time waits
// and is played, and a tap the rules refuse shakes the card with the wrong-action sound.
test('a tap before the hand is ready is played when it is, and a refused tap shakes the card and sounds wrong', async () => {
  const { context, page, errors } = await openGame(browser, server.url, { viewport: 'phone', query: 'seats=2&seed=7' });
  const dir = screenshotDir();
  // Kept tap: a card tapped within 0.15 s of rising (the hand takes taps 0.25 s after) must leave the hand.
  let kept = null;
  for (let attempt = 0; attempt < 12 && !kept; attempt++) {
    await page.waitForFunction(
      () => !window.vexolune.clickables().some((c) => /HandPos0\//.test(c.path) && (c.marks || []).includes('Sign')),
      null,
      { timeout: 60000 },
    );
    const before = (await localHand(page)).length;
    // meanwhile answer what the table asks (a colour, keep or play), as a player would
    const t0 = Date.now();
    let raised = null,
      hand = 0,
      row = null;
    while (Date.now() - t0 < 30000 && !raised) {
      const all = await page.evaluate(() => window.vexolune.clickables());
      hand = all.filter((c) => /HandPos0\//.test(c.path) && /^card-/.test(c.sprite)).length;
      // The press point is only the raised card's while the row keeps still sideways: a card that
      // turns over or slides in beside it (the deal, a draw) widens over that point before the press.
      const last = row;
      row = JSON.stringify(all.filter((c) => /HandPos0\//.test(c.path)).map((c) => [c.id, c.quad[0], c.quad[4]]));
      const shown = all.filter(
        (c) =>
          /ChooseColor\/Buttons\/|KeepOrPlay\/Play$/.test(c.path) ||
          (/HandPos0\//.test(c.path) && (c.marks || []).includes('Sign')),
      );
      const panel = shown.find((c) => !/HandPos0\//.test(c.path));
      raised = row === last ? shown.find((c) => /HandPos0\//.test(c.path)) : null;
      if (!raised && panel) {
        await tapStage(page, panel.point);
        await page.waitForTimeout(300);
        row = null;
      }
      if (!raised) await page.waitForTimeout(15);
    }
    assert(raised, 'no card of the local hand rose in 30 s');
    const seen = Date.now();
    const wrong = await wrongClicks(page);
    await tapStage(page, raised.point);
    // no draw since the last turn (a drawn card rises after the hand takes taps)
    const fresh = Date.now() - seen < 150 && hand === before;
    await page
      .waitForFunction(
        (id) => !window.vexolune.clickables().some((c) => c.id === id && /HandPos0\//.test(c.path)),
        raised.id,
        { timeout: 5000 },
      )
      .catch(async () => {
        const refused = (await wrongClicks(page)) > wrong;
        throw new Error(`a tap on a raised card before the hand took taps was ${refused ? 'refused' : 'dropped'}`);
      });
    assert((await wrongClicks(page)) === wrong, 'the kept tap sounded as refused');
    if (fresh) kept = raised;
  }
  assert(kept, 'no tap landed within 0.15 s of a card rising');

  // Refused tap: a card that is not raised, while the hand lies still.
  let still = null;
  for (let i = 0; i < 40 && !still; i++) {
    const a = (await localHand(page)).filter((c) => !c.raised);
    await page.waitForTimeout(250);
    const b = await localHand(page);
    still =
      a.find((c) =>
        b.some((d) => d.id === c.id && !d.raised && d.point[0] === c.point[0] && d.point[1] === c.point[1]),
      ) || null;
  }
  assert(still, 'the local hand never lay still with a card that is not raised');
  const wrong = await wrongClicks(page);
  const track = trackX(page, still.id, 800);
  await page.waitForTimeout(30);
  await tapStage(page, still.point);
  await page.waitForTimeout(120);
  await page.screenshot({ path: join(dir, 'refused-tap-phone.png') });
  const xs = (await track).filter((x) => !Number.isNaN(x));
  const x0 = xs[0];
  const widest = Math.max(...xs.map((x) => Math.abs(x - x0)));
  assert(widest > 4, `the refused card did not shake (widest swing ${widest.toFixed(2)} stage units)`);
  assert(Math.abs(xs[xs.length - 1] - x0) < 1e-3, `the card ended at x ${xs[xs.length - 1]}, not back at ${x0}`);
  assert(
    (await wrongClicks(page)) === wrong + 1,
    `the wrong-action sound played ${(await wrongClicks(page)) - wrong} times`,
  );
  assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
  await context.close();
});

// The local hand as a phone player taps it: the cards of the local hand from the page's buttons,
// left to right, with the share of each that no later card covers (stage units).
async function handStrips(page) {
  return page.evaluate(() => {
    const cards = window.vexolune
      .clickables()
      .filter((c) => /HandPos0\//.test(c.path) && /^card-/.test(c.sprite) && c.sprite !== 'card-back')
      .map((c) => ({
        left: c.quad[4] - Math.abs(c.quad[0]) / 2,
        right: c.quad[4] + Math.abs(c.quad[0]) / 2,
        y: c.quad[5],
        h: Math.abs(c.quad[3]),
      }))
      .sort((a, b) => a.left - b.left);
    const r = document.getElementById('stage').getBoundingClientRect();
    const scale = Math.min(r.width / 1080, r.height / 1920);
    return {
      scale,
      cards: cards.map((c, i) => ({
        ...c,
        strip: (i + 1 < cards.length ? Math.min(cards[i + 1].left, c.right) : c.right) - c.left,
      })),
    };
  });
}

// Waits until the local hand holds n cards that stand still (the row has slid into place).
async function settledHand(page, n, timeout = 30000) {
  const deadline = Date.now() + timeout;
  let last = null;
  while (Date.now() < deadline) {
    const now = await handStrips(page);
    const key = JSON.stringify(now.cards.map((c) => [Math.round(c.left), Math.round(c.y)]));
    if (now.cards.length === n && key === last) return now;
    last = key;
    await page.waitForTimeout(250);
  }
  throw new Error(`the local hand did not settle with ${n} cards`);
}

// The badge over each opponent's hand against the cards drawn in that hand's region (stage units).
async function badgeCounts(page) {
  return page.evaluate(() => {
    const items = window.vexolune.drawItems();
    const regions = {
      left: [110, 920, (i) => i.x < 260 && i.y > 500 && i.y < 1400],
      top: [540, 260, (i) => i.y < 420 && i.x > 200 && i.x < 880],
      right: [970, 920, (i) => i.x > 820 && i.y > 500 && i.y < 1400],
    };
    const out = {};
    for (const [name, [bx, by, inside]] of Object.entries(regions)) {
      const badge = items.find((i) => i.kind === 'text' && /^\d+$/.test(i.text) && Math.hypot(i.x - bx, i.y - by) < 12);
      const cards = items.filter(
        (i) => i.kind === 'image' && /^card-/.test(i.sprite) && i.sprite !== 'card-sign' && inside(i),
      ).length;
      out[name] = { badge: badge ? Number(badge.text) : null, cards };
    }
    return out;
  });
}

for (const viewport of ['phone', 'tall']) {
  test(`on the ${viewport} a dealt hand takes taps 40 CSS px wide, labels fit, badges count the opponents' cards and leaving asks first`, async () => {
    const { context, page, errors } = await openGame(browser, server.url, {
      viewport,
      query: 'seats=4&seed=3&speed=2',
    });
    const size = `${VIEWPORTS_SIZE[viewport]}`;
    const dir = screenshotDir();
    // the banners of the start, while they show
    const seen = new Set();
    const deadline = Date.now() + 20000;
    while (seen.size < 2 && Date.now() < deadline) {
      const banner = await page.evaluate(
        () =>
          (
            window.vexolune
              .drawItems()
              .find((i) => i.kind === 'text' && /^(READY|START)!$/.test(i.text) && i.alpha > 0.5) || {}
          ).text,
      );
      if (banner && !seen.has(banner)) {
        seen.add(banner);
        const problems = await labelProblems(page);
        assert(problems.length === 0, `${size} with "${banner}": ${problems.join('; ')}`);
      }
      await page.waitForTimeout(50);
    }
    assert(seen.size === 2, `${size}: the start banners were not both seen (${[...seen].join(', ')})`);

    const hand = await settledHand(page, 7);
    await page.screenshot({ path: join(dir, `hand7-${size}.png`) });
    const css = hand.cards.map((c) => c.strip * hand.scale);
    assert(Math.min(...css) >= 40, `${size}: tappable widths ${css.map((x) => x.toFixed(1)).join(', ')} CSS px`);
    const span = hand.cards[6].right - hand.cards[0].left;
    assert(
      span >= 0.8 * 1080 && hand.cards[0].left >= 0 && hand.cards[6].right <= 1080,
      `${size}: the hand spans ${span.toFixed(0)} of 1080 stage units from ${hand.cards[0].left.toFixed(0)}`,
    );
    const tableLabels = await labelProblems(page);
    assert(tableLabels.length === 0, `${size} table: ${tableLabels.join('; ')}`);

    let counts = null;
    for (let i = 0; i < 40; i++) {
      counts = await badgeCounts(page);
      if (Object.values(counts).every((c) => c.badge !== null && c.badge === c.cards)) break;
      await page.waitForTimeout(100);
    }
    assert(
      Object.values(counts).every((c) => c.badge !== null && c.badge === c.cards),
      `${size}: badges against hands ${JSON.stringify(counts)}`,
    );

    // the exit asks while the match is under way; staying keeps the match
    await clickButton(page, /ButtonExitGame$/);
    await page.waitForFunction(
      () => window.vexolune.clickables().some((c) => /PanelLeave\/ButtonStay$/.test(c.path)),
      null,
      { timeout: 10000 },
    );
    const question = await page.evaluate(() =>
      window.vexolune
        .drawItems()
        .filter((i) => i.kind === 'text')
        .map((i) => i.text),
    );
    assert(
      question.includes('LEAVE THE MATCH?') && question.includes('STAY') && question.includes('LEAVE'),
      `${size}: the question reads ${JSON.stringify(question.slice(-6))}`,
    );
    const askLabels = await labelProblems(page);
    assert(askLabels.length === 0, `${size} leave question: ${askLabels.join('; ')}`);
    await page.screenshot({ path: join(dir, `leave-${size}.png`) });
    await clickButton(page, /PanelLeave\/ButtonStay$/);
    await page.waitForFunction(() => !window.vexolune.clickables().some((c) => /PanelLeave\//.test(c.path)), null, {
      timeout: 10000,
    });
    assert(
      (await page.evaluate(() => window.vexolune.sceneName())) === 'GameplayOffline',
      `${size}: staying left the match`,
    );

    // a reload or a close asks too while the match is under way
    const dialogs = [];
    page.on('dialog', (d) => {
      dialogs.push(d.type());
      d.dismiss().catch(() => {});
    });
    await page.close({ runBeforeUnload: true });
    for (let i = 0; i < 50 && !dialogs.length; i++) await new Promise((r) => setTimeout(r, 100));
    assert(
      dialogs.includes('beforeunload'),
      `${size}: closing the page mid-match asked nothing (${dialogs.join(', ')})`,
    );
    assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
    await context.close();
  });
}

// A long hand still fits the stage: the player draws every turn (keeping what is drawn) until 16.
test('a hand of 16 cards stays on the stage at 360x640 and 390x844', async () => {
  for (const viewport of ['phone', 'tall']) {
    const size = VIEWPORTS_SIZE[viewport];
    const { context, page, errors } = await openGame(browser, server.url, {
      viewport,
      query: 'seats=2&seed=5&speed=8',
    });
    const deadline = Date.now() + 120000;
    let n = 0;
    while (Date.now() < deadline) {
      const hand = await handStrips(page);
      n = hand.cards.length;
      if (n >= 16) break;
      const target = await page.evaluate(() => {
        const c = window.vexolune.clickables();
        return (
          (
            c.find((b) => /KeepOrPlay\/Keep$/.test(b.path)) ||
            c.find((b) => /ChooseColor\/Buttons\//.test(b.path)) ||
            c.find((b) => /\/DrawPile$/.test(b.path)) ||
            {}
          ).path || null
        );
      });
      if (target) await clickButton(page, new RegExp(target.replace(/[/]/g, '\\/') + '$'));
      await page.waitForTimeout(200);
    }
    assert(n >= 16, `${size}: the hand reached only ${n} cards`);
    const hand = await settledHand(page, n);
    await page.screenshot({ path: join(dir16(), `hand16-${size}.png`) });
    const first = hand.cards[0],
      last = hand.cards[hand.cards.length - 1];
    assert(
      first.left >= 0 && last.right <= 1080,
      `${size}: ${n} cards run off the stage (${first.left.toFixed(0)} to ${last.right.toFixed(0)})`,
    );
    const css = hand.cards.map((c) => c.strip * hand.scale);
    assert(Math.min(...css) >= 14, `${size}: ${n} cards leave strips of ${Math.min(...css).toFixed(1)} CSS px`);
    console.log(`     ${size}: ${n} cards, tappable strips ${Math.min(...css).toFixed(1)} CSS px`);
    assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
    await context.close();
  }
});

test('a phone held sideways is asked to turn upright, and the game waits meanwhile', async () => {
  const { context, page, errors } = await openGame(browser, server.url, { viewport: 'sideways', query: 'seats=2' });
  assert(await page.isVisible('#turn'), 'no request to turn the phone on a landscape phone');
  assert(/upright/.test(await page.textContent('#turn')), `the request reads "${await page.textContent('#turn')}"`);
  const before = await page.evaluate(() => window.vexolune.engineFrames);
  await page.waitForTimeout(500);
  assert(
    (await page.evaluate(() => window.vexolune.engineFrames)) === before,
    'the game ran on while the phone was sideways',
  );
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForFunction(() => window.vexolune.engineFrames > 0, null, { timeout: 5000 });
  await page.waitForTimeout(300);
  assert(!(await page.isVisible('#turn')), 'the request stays on an upright phone');
  assert((await page.evaluate(() => window.vexolune.engineFrames)) > before, 'the game did not go on upright');
  await context.close();
  for (const viewport of ['phone', 'desktop']) {
    const opened = await openGame(browser, server.url, { viewport, query: 'seats=2' });
    assert(!(await opened.page.isVisible('#turn')), `the request to turn shows on the ${viewport}`);
    await opened.context.close();
  }
  assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
});

const VIEWPORTS_SIZE = { phone: '360x640', tall: '390x844' };
const dir16 = () => screenshotDir();

// Leaves a match by its exit control, answering its question when the match is under way.
async function leaveMatch(page) {
  await clickButton(page, /ButtonExitGame$/);
  await page.waitForFunction(
    () =>
      window.vexolune.sceneName() === 'MainMenu' ||
      window.vexolune.clickables().some((c) => /PanelLeave\/ButtonLeave$/.test(c.path)),
    null,
    { timeout: 15000 },
  );
  if ((await page.evaluate(() => window.vexolune.sceneName())) !== 'MainMenu')
    await clickButton(page, /PanelLeave\/ButtonLeave$/);
  await page.waitForFunction(() => window.vexolune.sceneName() === 'MainMenu', null, { timeout: 15000 });
}

test('on a dense phone (390x844 x3) the frames, each painting only what changed, add up to the whole picture', async () => {
  const { context, page, errors } = await openGame(browser, server.url, {
    viewport: 'dense',
    query: 'seats=4&speed=4&seed=7',
  });
  let done = false;
  const match = playMatch(page, { timeoutMs: 240000 }).finally(() => {
    done = true;
  });
  const checks = [];
  while (!done) {
    await page.waitForTimeout(600);
    if (!done) checks.push(await page.evaluate(() => window.vexolune.paintCheck()));
  }
  const result = await match;
  assert(result.ranking.length === 4, `the match did not end with four ranked seats (${JSON.stringify(result)})`);
  assert(checks.length >= 10, `only ${checks.length} frames were checked`);
  // the surface against a whole repaint, and (the plain upscale) the screen against a whole upscale
  const bad = checks.filter((c) => c.differ > 0 || (c.screen && c.screen.differ > 0));
  assert(
    bad.length === 0,
    `${bad.length} of ${checks.length} frames differ from a whole repaint: ${JSON.stringify(bad.slice(0, 5))}`,
  );
  assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
  await context.close();
});

// A label whose colour changes is drawn as glyphs, and from its bitmap again once its colour
// holds: that frame must paint it again, or the canvas keeps the glyphs a whole repaint no
// longer draws (and a part painted again later shows a seam).
test('a label that stops changing its colour is painted again from its bitmap, as a whole repaint draws it', async () => {
  const { context, page, errors } = await openGame(browser, server.url, { viewport: 'phone' });
  const differ = await page.evaluate(async () => {
    const { Painter, F, ITEM_WORDS } = await import('./js/painter.js');
    const canvas = document.createElement('canvas');
    canvas.width = 379;
    canvas.height = 674;
    const painter = new Painter(canvas);
    const frame = (grey) => {
      const words = new Uint32Array(ITEM_WORDS),
        floats = new Float32Array(words.buffer);
      words[F.kind] = 2;
      words[F.textLength] = 10;
      words[F.alignment] = 4;
      words[F.flags] = 2;
      floats[F.width] = 400;
      floats[F.height] = 100;
      floats[F.fontSize] = 60;
      floats[F.a] = 400;
      floats[F.d] = 100;
      floats[F.e] = 540;
      floats[F.f] = 960;
      floats.set([grey, grey, 1, 1], F.color);
      painter.paint(1, words, floats, () => 'PLAY AGAIN', 1);
      return painter.check().differ;
    };
    // white, then fading to grey over two frames, then held
    return [frame(1), frame(0.8), frame(0.6), frame(0.6), frame(0.6)];
  });
  assert(
    differ.every((d) => d === 0),
    `pixels differing from a whole repaint, frame by frame: ${differ.join(', ')}`,
  );
  assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
  await context.close();
});

// Clicks, with the mouse, the reachable button whose object path matches.
async function clickButton(page, pathPattern) {
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline) {
    const hit = await page.evaluate((src) => {
      const re = new RegExp(src);
      const b = window.vexolune.clickables().find((c) => re.test(c.path));
      if (!b) return null;
      const r = document.getElementById('stage').getBoundingClientRect();
      const s = Math.min(r.width / 1080, r.height / 1920);
      return [r.left + (r.width - 1080 * s) / 2 + b.point[0] * s, r.top + (r.height - 1920 * s) / 2 + b.point[1] * s];
    }, pathPattern.source);
    if (hit) {
      await page.mouse.click(hit[0], hit[1]);
      return;
    }
    await page.waitForTimeout(100);
  }
  throw new Error(`no reachable button matches ${pathPattern}`);
}

// ---- settings: the picture and the sound -------------------------------------------------

const renderer = (page) => page.evaluate(() => window.vexolune.renderer());

// Waits until the renderer's read-back satisfies cond (a function of it, run here).
async function rendererUntil(page, cond, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let r = null;
  while (Date.now() < deadline) {
    r = await renderer(page);
    if (cond(r)) return r;
    await page.waitForTimeout(50);
  }
  throw new Error(
    `${what}: the renderer reads ${JSON.stringify({ surface: r.surface, factor: r.factor, passes: r.passes, effects: r.effects })}`,
  );
}

// A press on a slider of the settings panel at a fraction of its width (0 left, 1 right).
async function pressSlider(page, stageY, fraction) {
  const point = await page.evaluate(
    ([y, f]) => {
      const bar = window.vexolune.drawItems().find((i) => i.sprite === 'slider-track' && Math.abs(i.y - y) < 20);
      if (!bar) return null;
      const r = document.getElementById('stage').getBoundingClientRect();
      const s = Math.min(r.width / 1080, r.height / 1920);
      const x = bar.x - bar.w / 2 + bar.w * f;
      return [r.left + (r.width - 1080 * s) / 2 + x * s, r.top + (r.height - 1920 * s) / 2 + bar.y * s];
    },
    [stageY, fraction],
  );
  if (!point) throw new Error(`no slider at stage y ${stageY}`);
  await page.mouse.click(point[0], point[1]);
}
// Stage y (down from the top) of the panel's sliders.
const SLIDER_Y = { volume: 960 - 340, renderScale: 960 + 400 };

const openSettings = async (page) => {
  await clickButton(page, /GameUI\/ButtonSetting$/);
  await page.waitForFunction(
    () => window.vexolune.clickables().some((c) => /PanelSetting\/ButtonClose$/.test(c.path)),
    null,
    { timeout: 10000 },
  );
  await page.waitForTimeout(400); // the fade-in
};
const closeSettings = async (page) => {
  await clickButton(page, /PanelSetting\/ButtonClose$/);
  await page.waitForFunction(() => !window.vexolune.clickables().some((c) => /PanelSetting\//.test(c.path)), null, {
    timeout: 10000,
  });
};

// The table is painted at the screen's size over the factor; each quality level runs its own
// passes; a quality chosen in a paused match reaches the surface once play goes on.
test('quality and render scale set the painted surface and the passes, and the sound switch holds over a reload', async () => {
  // WebGL2 even where it is drawn in software, so that its passes are tried
  const { context, page, errors } = await openGame(browser, server.url, {
    viewport: 'tall',
    query: 'seats=2&seed=5&speed=2&gl=1',
  });
  const dir = screenshotDir();
  await page.waitForFunction(() => window.vexolune.sceneName() === 'GameplayOffline', null, { timeout: 20000 });
  const size = (r, f) => r.surface.w === Math.round(r.display.w / f) && r.surface.h === Math.round(r.display.h / f);
  const passesOf = (r) => r.passes.join(',');
  const gl = (await renderer(page)).backend === 'webgl2';
  const expect = {
    low: {
      factor: 1.9,
      effects: 'ShadowsMidtonesHighlights,Tonemapping,Vignette',
      passes: gl ? 'grade,upscale' : 'upscale,vignette',
    },
    medium: {
      factor: 1.7,
      effects: 'WhiteBalance,ShadowsMidtonesHighlights,SplitToning,Tonemapping,Vignette',
      passes: gl ? 'grade,upscale' : 'upscale,vignette',
    },
    high: {
      factor: 1.5,
      effects: 'WhiteBalance,ShadowsMidtonesHighlights,SplitToning,Bloom,Tonemapping,Vignette',
      passes: gl ? 'bloom-extract,bloom-blur-h,bloom-blur-v,grade,upscale' : 'upscale,vignette',
    },
  };
  // first start: low quality
  let r = await rendererUntil(page, (x) => size(x, 1.9) && x.passes.length > 0, 'first start at low quality');
  assert(
    r.effects.join(',') === expect.low.effects && passesOf(r) === expect.low.passes,
    `low: ${r.effects} / ${r.passes}`,
  );
  await page.waitForTimeout(2500); // past the start banners
  await page.screenshot({ path: join(dir, 'quality-low-390x844.png') });

  for (const [name, button] of [
    ['medium', 'ButtonMedium'],
    ['high', 'ButtonHigh'],
  ]) {
    await openSettings(page);
    const before = await renderer(page);
    await clickButton(page, new RegExp(`PanelSetting/Quality/${button}$`));
    const e = expect[name];
    r = await rendererUntil(page, (x) => x.effects.join(',') === e.effects, `${name}: its effects at once`);
    // the match is paused: the upscaler waits, the surface keeps its size
    await page.waitForTimeout(1200);
    r = await renderer(page);
    assert(
      r.surface.w === before.surface.w && r.surface.h === before.surface.h,
      `${name}: the surface changed while the match was paused (${JSON.stringify(before.surface)} to ${JSON.stringify(r.surface)})`,
    );
    await closeSettings(page);
    r = await rendererUntil(
      page,
      (x) => size(x, e.factor) && passesOf(x) === e.passes,
      `${name}: factor ${e.factor} and its passes after the match goes on`,
    );
    await page.waitForTimeout(300);
    await page.screenshot({ path: join(dir, `quality-${name}-390x844.png`) });
  }

  // the render-scale slider acts at once, paused or not: right end 1.2, left end 3
  await openSettings(page);
  await pressSlider(page, SLIDER_Y.renderScale, 0.999);
  r = await rendererUntil(page, (x) => Math.abs(x.factor - 1.2) < 0.01 && size(x, x.factor), 'render scale 1');
  await pressSlider(page, SLIDER_Y.renderScale, 0.001);
  r = await rendererUntil(page, (x) => Math.abs(x.factor - 3) < 0.01 && size(x, x.factor), 'render scale 0');
  await pressSlider(page, SLIDER_Y.renderScale, 0.5);
  r = await rendererUntil(page, (x) => Math.abs(x.factor - 2.1) < 0.02 && size(x, x.factor), 'render scale 0.5');
  await page.screenshot({ path: join(dir, 'settings-panel-390x844.png') });
  const labels = await labelProblems(page);
  assert(labels.length === 0, `settings panel: ${labels.join('; ')}`);

  // the sound switch acts on the graph at once, and the page remembers it
  const audio = () => page.evaluate(() => window.vexolune.audio);
  await clickButton(page, /PanelSetting\/SoundOn$/);
  await page.waitForFunction(
    () => window.vexolune.audio.masterVolume === 0 && window.vexolune.audio.masterGain === 0,
    null,
    { timeout: 5000 },
  );
  await clickButton(page, /PanelSetting\/PickMusic\/ButtonNext$/);
  await page.waitForFunction(() => window.vexolune.audio.track === 'music2', null, { timeout: 5000 });
  page.on('dialog', (d) => d.accept()); // the page asks before a match under way is reloaded
  await page.reload();
  await page.waitForFunction(() => window.vexolune.ready && window.vexolune.sceneName() === 'GameplayOffline', null, {
    timeout: 20000,
  });
  await page.mouse.click(5, 5); // a gesture starts the audio graph
  await page.waitForFunction(() => window.vexolune.audio.masterGain === 0, null, { timeout: 5000 });
  const a = await audio();
  assert(
    a.masterVolume === 0 && a.track === 'music2',
    `after the reload: ${JSON.stringify({ master: a.masterVolume, gain: a.masterGain, track: a.track })}`,
  );
  r = await rendererUntil(page, (x) => Math.abs(x.factor - 2.1) < 0.02, 'the render scale after the reload');
  await openSettings(page);
  await clickButton(page, /PanelSetting\/SoundOff$/);
  await page.waitForFunction(() => window.vexolune.audio.masterGain === 1, null, { timeout: 5000 });
  assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
  await context.close();
});

// ---- colour symbols ----------------------------------------------------------------------

// Simulated colour-vision deficiencies (dichromacy, full severity), applied in linear RGB.
const CVD = {
  protanopia: [0.152286, 1.052583, -0.204868, 0.114503, 0.786281, 0.099216, -0.003882, -0.048116, 1.051998],
  deuteranopia: [0.367322, 0.860646, -0.227968, 0.280085, 0.672501, 0.047413, -0.01182, 0.04294, 0.968881],
  tritanopia: [1.255528, -0.076749, -0.178779, -0.078411, 0.930809, 0.147602, 0.004733, 0.691367, 0.3039],
};

// The four colours with their symbols on a sheet, as seen with normal vision and under each
// deficiency: a card face of each colour, the colour-choice buttons and a wild card named each
// colour. Each colour must have a shape of its own; the sheet is saved for a look.
test('colour symbols give each colour its own shape, checked under simulated colour blindness', async () => {
  const { context, page, errors } = await openGame(browser, server.url, { viewport: 'tall', query: 'seats=2&seed=5' });
  const result = await page.evaluate(async (cvd) => {
    // The symbols' switch of the very module the card and button art read (the staged scripts
    // import each other by content names), and the card art the page took the game's kinds into.
    const cardsName = /from '\.\/(sprites\/cards[^']*)'/.exec(await (await fetch('/js/main.js')).text())[1];
    const { CardArt, CARD_COLORS } = await import('/js/' + cardsName);
    const { BAKED: BUTTONS } = await import('/js/sprites/buttons.js');
    const source = await (await fetch('/js/' + cardsName)).text();
    const marksName = /from '\.\/(colourmarks[^']*)'/.exec(source)[1];
    const marks = await import('/js/sprites/' + marksName);
    const buttonsSource = await (await fetch('/js/sprites/buttons.js')).text();
    if (!buttonsSource.includes(marksName)) throw new Error('the card and button art read different symbol switches');
    const names = ['blue', 'green', 'red', 'yellow'];
    // each shape's silhouette, compared with every other's
    const mask = (c) => {
      const k = document.createElement('canvas');
      k.width = k.height = 100;
      const x = k.getContext('2d');
      marks.drawColourMark(x, c, 50, 50, 36, '#000');
      const d = x.getImageData(0, 0, 100, 100).data;
      const m = new Uint8Array(10000);
      for (let i = 0; i < 10000; i++) m[i] = d[i * 4 + 3] > 128 ? 1 : 0;
      return m;
    };
    const masks = [0, 1, 2, 3].map(mask);
    const overlap = [];
    for (let a = 0; a < 4; a++)
      for (let b = a + 1; b < 4; b++) {
        let both = 0,
          either = 0;
        for (let i = 0; i < 10000; i++) {
          both += masks[a][i] & masks[b][i];
          either += masks[a][i] | masks[b][i];
        }
        overlap.push({ pair: `${names[a]}/${names[b]}`, iou: both / either });
      }
    // the sheet: one row per vision, each with four cards, four buttons and four named wild cards
    marks.setColourSymbols(true);
    const art = new CardArt();
    const W = 1350,
      rowH = 300,
      rows = ['normal', ...Object.keys(cvd)];
    const sheet = document.createElement('canvas');
    sheet.width = W;
    sheet.height = rowH * rows.length;
    const ctx = sheet.getContext('2d');
    ctx.fillStyle = '#0b1030';
    ctx.fillRect(0, 0, W, sheet.height);
    const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
    const row = document.createElement('canvas');
    row.width = W;
    row.height = rowH;
    const r = row.getContext('2d');
    r.fillStyle = '#0b1030';
    r.fillRect(0, 0, W, rowH);
    for (let c = 0; c < 4; c++) {
      r.drawImage(art.get(`5_${c}`, 200), 200 + c * 140, 40, 136, 200);
      r.save();
      r.translate(810 + (c % 2) * 120, 90 + Math.floor(c / 2) * 120);
      BUTTONS['button-colour-' + names[c]](r, 110, 110);
      r.restore();
      r.drawImage(
        art.get('13_4', 120, rgb(CARD_COLORS[c])),
        1060 + (c % 2) * 90,
        20 + Math.floor(c / 2) * 130,
        82,
        120,
      );
    }
    marks.setColourSymbols(false);
    const lin = (v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
    const srgb = (v) =>
      Math.round(255 * Math.max(0, Math.min(1, v <= 0.0031308 ? v * 12.92 : 1.055 * v ** (1 / 2.4) - 0.055)));
    const simulate = (m, [R, G, B]) => {
      const l = [lin(R), lin(G), lin(B)];
      return [0, 1, 2].map((i) => m[i * 3] * l[0] + m[i * 3 + 1] * l[1] + m[i * 3 + 2] * l[2]);
    };
    // CIE76 distance of two linear RGB colours
    const lab = (l) => {
      const X = (0.4124 * l[0] + 0.3576 * l[1] + 0.1805 * l[2]) / 0.95047,
        Y = 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2],
        Z = (0.0193 * l[0] + 0.1192 * l[1] + 0.9505 * l[2]) / 1.08883;
      const f = (t) => (t > 0.008856 ? Math.cbrt(t) : 7.787 * t + 16 / 116);
      return [116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))];
    };
    const closest = {};
    rows.forEach((name, k) => {
      const img = r.getImageData(0, 0, W, rowH);
      if (name !== 'normal') {
        const m = cvd[name];
        const d = img.data;
        for (let i = 0; i < d.length; i += 4) {
          const o = simulate(m, [d[i] / 255, d[i + 1] / 255, d[i + 2] / 255]).map((v) => Math.max(0, v));
          d[i] = srgb(o[0]);
          d[i + 1] = srgb(o[1]);
          d[i + 2] = srgb(o[2]);
        }
      }
      ctx.putImageData(img, 0, k * rowH);
      ctx.fillStyle = '#f2f4ff';
      ctx.font = '700 26px sans-serif';
      ctx.fillText(name, 12, k * rowH + 150);
      const m = name === 'normal' ? [1, 0, 0, 0, 1, 0, 0, 0, 1] : cvd[name];
      const labs = CARD_COLORS.map((hex) => lab(simulate(m, rgb(hex))));
      let worst = { pair: '', dE: Infinity };
      for (let a = 0; a < 4; a++)
        for (let b = a + 1; b < 4; b++) {
          const dE = Math.hypot(...labs[a].map((v, i) => v - labs[b][i]));
          if (dE < worst.dE) worst = { pair: `${names[a]}/${names[b]}`, dE };
        }
      closest[name] = `${worst.pair} ΔE ${worst.dE.toFixed(1)}`;
    });
    return { overlap, closest, png: sheet.toDataURL('image/png') };
  }, CVD);
  writeFileSync(join(screenshotDir(), 'colour-symbols-cvd.png'), Buffer.from(result.png.split(',')[1], 'base64'));
  for (const { pair, iou } of result.overlap)
    assert(iou < 0.8, `the shapes of ${pair} overlap ${(iou * 100).toFixed(0)} %`);
  console.log(
    `     closest card colours without symbols: ${Object.entries(result.closest)
      .map(([k, v]) => `${k} ${v}`)
      .join('; ')}`,
  );

  // in the game: the switch of the settings panel reaches the page at once and holds
  await page.waitForFunction(() => window.vexolune.sceneName() === 'GameplayOffline', null, { timeout: 20000 });
  await page.waitForTimeout(4000); // dealt
  await openSettings(page);
  await clickButton(page, /PanelSetting\/ColourSymbolsOff$/);
  await page.waitForFunction(() => window.vexolune.renderer().options.colourSymbols === true, null, { timeout: 5000 });
  await closeSettings(page);
  await page.waitForTimeout(600);
  await page.screenshot({ path: join(screenshotDir(), 'colour-symbols-table-390x844.png') });
  assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
  await context.close();
});

// Without WebGL2 the table is still painted at its factor and upscaled on a plain canvas.
test('without WebGL2 the surface keeps its factor, a plain upscale shows it and the panel fits the small phone', async () => {
  const { context, page, errors } = await openGame(browser, server.url, {
    viewport: 'phone',
    query: 'seats=2&seed=5&gl=0',
  });
  const r = await rendererUntil(
    page,
    (x) => x.backend === 'canvas' && x.surface.w === Math.round(x.display.w / 1.9) && x.passes.length > 0,
    'the canvas form at low quality',
  );
  assert(r.passes.join(',') === 'upscale,vignette', `passes ${r.passes}`);
  // the panel on the small phone: every label fits
  await page.waitForFunction(() => window.vexolune.sceneName() === 'GameplayOffline', null, { timeout: 20000 });
  await page.waitForTimeout(1500); // the scene's fade from black
  await openSettings(page);
  const labels = await labelProblems(page);
  assert(labels.length === 0, `settings panel at 360x640: ${labels.join('; ')}`);
  await page.screenshot({ path: join(screenshotDir(), 'settings-panel-360x640.png') });
  assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
  await context.close();

  // By default a GPU that is only emulated takes the plain upscale too, and the page says so.
  const plain = await openGame(browser, server.url, { viewport: 'phone', query: 'seats=2&seed=5' });
  const lines = [];
  plain.page.on('console', (m) => lines.push(m.text()));
  await plain.page.reload();
  await plain.page.waitForFunction(() => window.vexolune.ready, null, { timeout: 20000 });
  const software = await plain.page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl2');
    const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    return gl
      ? /SwiftShader|llvmpipe/i.test(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER))
      : false;
  });
  const d = await renderer(plain.page);
  if (software) {
    assert(d.backend === 'canvas' && d.why === 'software', `an emulated GPU: ${d.backend} (${d.why})`);
    assert(
      lines.filter((l) => /draws WebGL in software/.test(l)).length === 1,
      `the page's lines: ${lines.join(' | ')}`,
    );
  } else {
    assert(d.backend === 'webgl2', `a GPU: ${d.backend} (${d.why})`);
  }
  assert(plain.errors.length === 0, `console errors:\n${plain.errors.join('\n')}`);
  await plain.context.close();
});
networkTests(test, () => ({ browser, server }));
onlineTests(test, () => ({ browser, server }));
privateTests(test, () => ({ browser, server }));
tlsTests(test);

// The menu's cog opens the settings panel with no energy and no advertisement: a slider moved
// there is stored under its own key and shown again after a reload; the menu plays at it.
test("the menu's settings panel keeps a moved slider across a reload on two phones", async () => {
  const dir = screenshotDir();
  const sliders = (page) =>
    page.evaluate(() =>
      window.vexolune
        .drawItems()
        .filter((i) => i.sprite === 'slider-fill')
        .map((i) => i.fill),
    );
  for (const [viewport, size] of [
    ['phone', '360x640x2'],
    ['dense', '390x844x3'],
  ]) {
    const { context, page, errors } = await openGame(browser, server.url, {
      viewport,
      query: 'speed=4',
      prefs: {
        FirstElo: 's:OK',
        FirstPlayername: 's:OK',
        NamePlayer: 's:ROSA',
        Energy: 'i:0',
        MaxPlayer: 'i:4',
        ModeGame: 's:Offline',
      },
    });
    await page.waitForFunction(() => window.vexolune.sceneName() === 'MainMenu', null, { timeout: 30000 });
    await page.waitForTimeout(1200);
    await clickButton(page, /Canvas\/ButtonSetting$/);
    await page.waitForFunction(
      () => window.vexolune.clickables().some((c) => /PanelSetting\/ButtonClose$/.test(c.path)),
      null,
      { timeout: 10000 },
    );
    await page.waitForTimeout(600);
    await page.screenshot({ path: join(dir, `menu-settings-${size}.png`) });
    await noLabelProblems(page, `menu-settings-${size}`);
    assert(
      (await smallTargets(page)).length === 0,
      `${size}: settings buttons under 44 CSS px: ${await smallTargets(page)}`,
    );
    // A tap at a fifth of the music slider (the second track).
    const at = await page.evaluate(() => {
      const t = window.vexolune.drawItems().filter((i) => i.sprite === 'slider-track')[1];
      const r = document.getElementById('stage').getBoundingClientRect();
      const s = Math.min(r.width / 1080, r.height / 1920);
      const x = t.x - t.w / 2 + t.w * 0.2;
      return [r.left + (r.width - 1080 * s) / 2 + x * s, r.top + (r.height - 1920 * s) / 2 + t.y * s];
    });
    await page.touchscreen.tap(at[0], at[1]);
    await page.waitForTimeout(300);
    const music = parseFloat(((await storeFlag(page, 'MusicSlider')) || '').slice(2));
    assert(Math.abs(music - 0.2) < 0.05, `${size}: the music slider stored ${await storeFlag(page, 'MusicSlider')}`);
    assert(
      (await storeFlag(page, 'SoundSlider')) === 'f:1',
      `${size}: the volume changed with the music: ${await storeFlag(page, 'SoundSlider')}`,
    );
    await page.reload();
    await page.waitForFunction(
      () => window.vexolune && window.vexolune.ready && window.vexolune.sceneName() === 'MainMenu',
      null,
      { timeout: 30000 },
    );
    await page.waitForTimeout(1200);
    await clickButton(page, /Canvas\/ButtonSetting$/);
    await page.waitForTimeout(800);
    const fills = await sliders(page);
    assert(
      fills.length === 3 && Math.abs(fills[0] - 1) < 0.01 && Math.abs(fills[1] - music) < 0.01,
      `${size}: after a reload the sliders stand at ${fills}`,
    );
    await page.screenshot({ path: join(dir, `menu-settings-after-reload-${size}.png`) });
    await clickButton(page, /PanelSetting\/ButtonClose$/);
    await page.waitForFunction(() => !window.vexolune.clickables().some((c) => /PanelSetting\//.test(c.path)), null, {
      timeout: 5000,
    });
    assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
    await context.close();
  }
});

// ---- rewarded advertisements (the server's house network) ----

const adScreen = (page) =>
  page.evaluate(() => {
    const el = document.querySelector('.ad-screen');
    if (!el) return null;
    const r = el.getBoundingClientRect();
    const close = el.querySelector('.ad-close').getBoundingClientRect();
    return {
      w: r.width,
      h: r.height,
      count: el.querySelector('.ad-count').textContent,
      headline: el.querySelector('.ad-headline').textContent,
      privacy: el.querySelector('.ad-privacy').textContent,
      close: [close.width, close.height],
      vw: innerWidth,
      vh: innerHeight,
    };
  });
const storeFlag = (page, key) => page.evaluate((k) => localStorage.getItem('vexolune.' + k), key);
const offered = (page, pattern) =>
  page.evaluate((src) => window.vexolune.clickables().some((c) => new RegExp(src).test(c.path)), pattern.source);

// A whole showing from the end panel: the piece covers the screen with its countdown, close
// control and privacy line, reports each event once, grants nothing in a match, and the control
// stops taking presses once it was shown.
for (const viewport of ['dense', 'phone']) {
  test(`the end panel's continue control plays a rewarded advertisement full screen on the ${viewport}`, async () => {
    const { context, page, errors } = await openGame(browser, server.url, {
      viewport,
      query: 'seats=2&speed=20&seed=7',
    });
    await playMatch(page, { timeoutMs: 180000 });
    await page.waitForFunction(() => localStorage.getItem('vexolune.RequestRewardAds') === 's:OK', null, {
      timeout: 10000,
    });
    await page.waitForTimeout(300);
    assert(
      await offered(page, /EndGame\/ButtonContinue$/),
      'the continue control takes no press with an advertisement ready',
    );
    const energy = await storeFlag(page, 'Energy');
    await clickButton(page, /EndGame\/ButtonContinue$/);
    await page.waitForSelector('.ad-screen', { timeout: 5000 });
    const ad = await adScreen(page);
    assert(ad.w === ad.vw && ad.h === ad.vh, `the advertisement covers ${ad.w}x${ad.h} of ${ad.vw}x${ad.vh}`);
    // It grants nothing, so it speaks of no reward and can be closed at once.
    assert(/^Ends in \d s$/.test(ad.count), `no plain countdown: "${ad.count}"`);
    assert(
      !/reward/i.test(await page.evaluate(() => document.querySelector('.ad-screen').innerText)),
      'the continue showing speaks of a reward',
    );
    assert(ad.close[0] >= 44 && ad.close[1] >= 44, `the close control is ${ad.close.join('x')} CSS pixels`);
    assert(/No personal data leaves this page/.test(ad.privacy), `privacy line: "${ad.privacy}"`);
    await page.waitForTimeout(400);
    await page.screenshot({ path: join(screenshotDir(), `ad-${viewport}.png`) });
    await page.click('.ad-close');
    await page.waitForTimeout(1500);
    const stats = await page.evaluate(() => window.vexolune.ads);
    const once = ['opened', 'impression', 'paid', 'closed'];
    assert(
      once.every((k) => stats.events[k] === 1) && !stats.events.failed && !stats.events.reward,
      `events: ${JSON.stringify(stats.events)}`,
    );
    assert(!stats.showing && !(await adScreen(page)), 'the advertisement is still up');
    assert(
      !(await offered(page, /EndGame\/ButtonContinue$/)),
      'the continue control still takes presses after the showing',
    );
    await page.screenshot({ path: join(screenshotDir(), `end-after-ad-${viewport}.png`) });
    assert((await storeFlag(page, 'Energy')) === energy, 'an advertisement from a match granted energy');
    assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
    await context.close();
  });
}

// The energy panel's control, as a player meets it: with an advertisement ready its light is green
// and it takes a press; a whole showing raises the energy by 3, the menu shows it and the notice
// reads 3 ENERGIES.
test("a rewarded advertisement watched from the menu's energy panel gives 3 energy and says so", async () => {
  const context = await browser.newContext({ ...VIEWPORTS.dense, serviceWorkers: 'block' });
  await context.addInitScript(() => {
    if (sessionStorage.getItem('primed')) return;
    sessionStorage.setItem('primed', '1');
    for (const [k, v] of [
      ['FirstElo', 's:OK'],
      ['FirstPlayername', 's:OK'],
      ['NamePlayer', 's:ROSA'],
      ['Energy', 'i:5'],
    ])
      localStorage.setItem('vexolune.' + k, v);
  });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(server.url + '?test=1&speed=4');
  await page.waitForFunction(
    () => window.vexolune && window.vexolune.ready && window.vexolune.sceneName() === 'MainMenu',
    null,
    { timeout: 30000 },
  );
  await clickButton(page, /Canvas\/ButtonEnergy$/);
  await page.waitForFunction(
    () => window.vexolune.clickables().some((c) => /PanelEnergy\/ButtonWatchAd$/.test(c.path)),
    null,
    { timeout: 10000 },
  );
  await page.waitForTimeout(600);
  await page.screenshot({ path: join(screenshotDir(), 'menu-energy-panel-ad-ready.png') });
  await clickButton(page, /PanelEnergy\/ButtonWatchAd$/);
  await page.waitForSelector('.ad-screen', { timeout: 5000 });
  await page.waitForTimeout(300);
  await page.screenshot({ path: join(screenshotDir(), 'ad-from-menu-dense.png') });
  assert((await storeFlag(page, 'Energy')) === 'i:5', 'energy was granted before the advertisement closed');
  // No way out before the reward is earned: the close control shows then, and Escape waits too.
  const early = await page.evaluate(() => {
    const c = document.querySelector('.ad-close');
    return { seen: getComputedStyle(c).visibility, disabled: c.disabled };
  });
  assert(
    early.seen === 'hidden' && early.disabled,
    `the close control is there before the reward: ${JSON.stringify(early)}`,
  );
  await page.keyboard.press('Escape');
  await page.waitForTimeout(200);
  assert(await adScreen(page), 'Escape closed the advertisement before its reward');
  await page.waitForFunction(() => document.querySelector('.ad-count').textContent === 'Reward earned', null, {
    timeout: 15000,
  });
  assert(
    (await page.evaluate(() => getComputedStyle(document.querySelector('.ad-close')).visibility)) === 'visible',
    'no close control once the reward is earned',
  );
  await page.click('.ad-close');
  // one second of game time after the close (speed 4)
  await page.waitForFunction(() => localStorage.getItem('vexolune.Energy') === 'i:8', null, { timeout: 5000 });
  await page.waitForTimeout(500);
  const shown = await texts(page);
  assert(
    shown.includes('3 ENERGIES') && !shown.some((t) => t.includes('"')),
    `the notice does not read 3 ENERGIES: ${shown.join(' | ')}`,
  );
  assert(shown.includes('8'), `the menu does not show the new energy: ${shown.join(' | ')}`);
  const stats = await page.evaluate(() => window.vexolune.ads);
  assert(
    ['opened', 'impression', 'paid', 'reward', 'closed'].every((k) => stats.events[k] === 1),
    `events: ${JSON.stringify(stats.events)}`,
  );
  await page.screenshot({ path: join(screenshotDir(), 'menu-reward-notice-dense.png') });
  const problems = await labelProblems(page);
  assert(problems.length === 0, `labels: ${problems.join('; ')}`);
  await clickButton(page, /PanelRewardAd\/ButtonOk$/);
  await page.waitForFunction(() => !window.vexolune.clickables().some((c) => /PanelRewardAd\//.test(c.path)), null, {
    timeout: 5000,
  });
  // a reload makes no second controller and keeps the energy
  await page.reload();
  await page.waitForFunction(
    () => window.vexolune && window.vexolune.ready && window.vexolune.sceneName() === 'MainMenu',
    null,
    { timeout: 30000 },
  );
  await page.waitForTimeout(500);
  assert(
    (await storeFlag(page, 'Energy')) === 'i:8',
    `after a reload the energy reads ${await storeFlag(page, 'Energy')}`,
  );
  assert(errors.length === 0, `console errors:\n${errors.join('\n')}`);
  await context.close();
});

// No advertisement to be had: the server unreachable, the page offline, or advertising off. The
// flag stays empty, the reason is told in plain words, and nothing errors.
test('without advertisements the controls stay off and nothing errors', async () => {
  const off = await startServer(webRoot(), ['--ads', 'off']);
  const ready = (page) =>
    page.waitForFunction(() => window.vexolune && window.vexolune.ready, null, { timeout: 20000 });
  try {
    const cases = [
      [
        'the server unreachable',
        'block',
        async (context, page) => {
          await context.route('**/ads/**', (r) => r.abort());
          await page.goto(server.url + '?test=1&speed=4');
        },
        /could not be reached/,
      ],
      // the page itself comes from its offline copy
      [
        'the page offline',
        'allow',
        async (context, page) => {
          await page.goto(server.url + '?test=1&speed=4');
          await page.evaluate(async () => {
            await navigator.serviceWorker.ready;
            if (!navigator.serviceWorker.controller)
              await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
          });
          await context.setOffline(true);
          await page.reload();
        },
        /offline/,
      ],
      [
        '--ads off',
        'block',
        async (context, page) => {
          await page.goto(off.url + '?test=1&speed=4');
        },
        /serves none/,
      ],
    ];
    for (const [what, serviceWorkers, open, reason] of cases) {
      const context = await browser.newContext({ ...VIEWPORTS.phone, serviceWorkers });
      // a player with a name and no energy: the menu asks for an advertisement at its start
      await context.addInitScript(() => {
        for (const [k, v] of [
          ['FirstElo', 's:OK'],
          ['FirstPlayername', 's:OK'],
          ['NamePlayer', 's:ROSA'],
          ['Energy', 'i:0'],
        ])
          localStorage.setItem('vexolune.' + k, v);
      });
      const page = await context.newPage();
      const errors = [];
      // The browser's own line for a request that found no server is no error of the page's.
      page.on('console', (m) => {
        if (m.type() === 'error' && !/^Failed to load resource/.test(m.text())) errors.push(m.text());
      });
      page.on('pageerror', (e) => errors.push(String(e)));
      await open(context, page);
      await ready(page);
      await page.waitForFunction(() => window.vexolune.sceneName() === 'MainMenu', null, { timeout: 20000 });
      await page.waitForFunction(() => window.vexolune.ads.failed >= 1, null, { timeout: 15000 }).catch(() => {});
      await clickButton(page, /Canvas\/ButtonEnergy$/);
      await page.waitForTimeout(800);
      if (what === '--ads off') await page.screenshot({ path: join(screenshotDir(), 'menu-energy-panel-no-ad.png') });
      const stats = await page.evaluate(() => window.vexolune.ads);
      assert(
        stats.failed >= 1 && stats.filled === 0 && reason.test(stats.lastError),
        `${what}: ${JSON.stringify(stats)}`,
      );
      assert(
        (await storeFlag(page, 'RequestRewardAds')) === 's:',
        `${what}: the ready flag reads ${await storeFlag(page, 'RequestRewardAds')}`,
      );
      assert(
        !(await offered(page, /ButtonWatchAd|ButtonContinue|ButtonAd/)),
        `${what}: a control offers an advertisement`,
      );
      assert(errors.length === 0, `${what}: console errors: ${errors.join(' | ')}`);
      await context.close();
    }
  } finally {
    await off.stop();
  }
});

async function main() {
  let passed = 0,
    failed = 0;
  try {
    server = await startServer();
    browser = await launchBrowser();
  } catch (err) {
    console.log(`FAIL set-up: ${err.message}`);
    console.log('0 passed, 1 failed');
    process.exit(1);
  }
  for (const t of tests) {
    if (only && !only.test(t.name)) continue;
    const t0 = Date.now();
    try {
      await t.fn();
      passed++;
      console.log(`ok   ${t.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
    } catch (err) {
      failed++;
      console.log(
        `FAIL ${t.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)\n     ${String(
          err && err.message ? err.message : err,
        )
          .split('\n')
          .join('\n     ')}`,
      );
    }
  }
  await browser.close();
  await server.stop();
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main();
