// Browser tests of the private room (?mode=private): one page opens a two-seat room and shows its
// code; a second page, a phone driven by touch, reads the code from the first page's screen and
// types it through the page's text entry (a wrong code first, which brings the error popup), and
// both play the match to the end panel. Registered by e2e.mjs.
import { join } from 'node:path';
import { openGame, screenshotDir, startServer } from './lib.mjs';
import { playMatch } from './player.mjs';

const assert = (cond, message) => {
  if (!cond) throw new Error(message);
};
const MATCH_MS = 300000;

async function privatePage(browser, server, seed, init = null) {
  const opened = await openGame(browser, server.url, {
    viewport: 'phone',
    query: `mode=private&seats=2&speed=4&seed=${seed}`,
    init,
  });
  const lines = [];
  opened.page.on('console', (m) => lines.push(m.text()));
  await opened.page.waitForFunction(() => window.vexolune.sceneName() === 'GameplayOnlinePrivate', null, {
    timeout: 20000,
  });
  return { ...opened, lines };
}

// Stage point -> CSS pixels of the page.
async function cssPoint(page, [x, y]) {
  return page.evaluate(
    ([px, py]) => {
      const r = document.getElementById('stage').getBoundingClientRect();
      const s = Math.min(r.width / 1080, r.height / 1920);
      return [r.left + (r.width - 1080 * s) / 2 + px * s, r.top + (r.height - 1920 * s) / 2 + py * s];
    },
    [x, y],
  );
}

// Taps the control whose path ends so, once it takes presses; returns when tapped.
async function tap(p, pathEnd) {
  const find = () =>
    p.page.evaluate((end) => window.vexolune.clickables().find((c) => c.path.endsWith(end)) || null, pathEnd);
  let target = null;
  for (let i = 0; i < 200 && !(target = await find()); i++) await p.page.waitForTimeout(50);
  assert(target, `no control ${pathEnd} takes a press (console: ${p.lines.slice(-6).join(' | ')})`);
  await p.page.touchscreen.tap(...(await cssPoint(p.page, target.point)));
}

// Starts watching, frame by frame in the page, for a label matching the pattern; resolves to the
// page's clock (ms) at the first frame that painted it.
function watchLabel(page, source) {
  return page.evaluate(
    (src) =>
      new Promise((resolve) => {
        const re = new RegExp(src);
        const look = () => {
          if (window.vexolune.drawItems().some((d) => d.kind === 'text' && d.alpha > 0.5 && re.test(d.text)))
            resolve(performance.now());
          else requestAnimationFrame(look);
        };
        look();
      }),
    source,
  );
}
const pageNow = (page) => page.evaluate(() => performance.now());

async function waitText(p, re, what) {
  for (let i = 0; i < 300; i++) {
    const t = await p.page.evaluate(() =>
      window.vexolune
        .drawItems()
        .filter((d) => d.kind === 'text' && d.alpha > 0.5)
        .map((d) => d.text),
    );
    const hit = t.find((s) => re.test(s));
    if (hit) return hit;
    await p.page.waitForTimeout(50);
  }
  throw new Error(`no label ${what} on screen (console: ${p.lines.slice(-6).join(' | ')})`);
}

// Types into the join form's code field with the phone's keyboard path: a tap opens the page's
// input over the field; what was there is cleared first.
async function typeCode(p, code) {
  // The field is the join form's one 700 x 160 box (input fields are not in the clickables).
  let field = null;
  for (let i = 0; i < 100 && !field; i++) {
    field = await p.page.evaluate(
      () =>
        window.vexolune
          .drawItems()
          .find(
            (d) =>
              d.kind === 'image' &&
              d.sprite === 'button' &&
              Math.round(d.w) === 700 &&
              Math.round(d.h) === 160 &&
              d.alpha > 0.9,
          ) || null,
    );
    if (!field) await p.page.waitForTimeout(50);
  }
  assert(field, 'the join form shows no code field');
  await p.page.touchscreen.tap(...(await cssPoint(p.page, [field.x, field.y])));
  const st = await p.page.evaluate(() => window.vexolune.textEntry());
  assert(st.open && st.focused, `the tap on the code field opened no input: ${JSON.stringify(st)}`);
  for (let i = 0; i < 12; i++) await p.page.keyboard.press('Backspace');
  await p.page.keyboard.insertText(code);
}

export function privateTests(test, env) {
  test('where the page may not write the clipboard, COPY shows the code selected over the canvas', async () => {
    const { browser, server } = env();
    const p = await privatePage(browser, server, 31, () => {
      Object.defineProperty(navigator, 'clipboard', { value: undefined });
    });
    try {
      await tap(p, 'CreateOrJoinRoom/ButtonCreate');
      const code = (await waitText(p, /^PASSWORD: [0-9A-Za-z]{6}$/, '"PASSWORD: " with a code')).slice(
        'PASSWORD: '.length,
      );
      await tap(p, 'PasswordUI/ButtonCopy');
      await waitText(p, /^COPIED$/, '"COPIED"');
      const st = await p.page.evaluate(() => window.vexolune.textEntry());
      assert(
        st.copied && st.copied.text === code && st.copied.how.startsWith('selected'),
        `copied: ${JSON.stringify(st.copied)}`,
      );
      assert(
        st.copyBox && st.copyBox.value === code && st.copyBox.selected,
        `the code is not shown selected: ${JSON.stringify(st)}`,
      );
      await p.page.screenshot({ path: join(screenshotDir(), 'private-code-selected.png') });
      await p.page.touchscreen.tap(5, 600);
      const closed = await p.page.evaluate(() => window.vexolune.textEntry().copyBox);
      assert(closed === null, `the selected code stayed after a tap elsewhere: ${JSON.stringify(closed)}`);
      assert(p.errors.length === 0, `console errors:\n${p.errors.join('\n')}`);
    } finally {
      await p.context.close();
    }
  });

  test('two phones meet in a private two-seat room by its code (a wrong code first) and play to the end panel', async () => {
    const { browser } = env();
    const own = await startServer();
    const shots = screenshotDir();
    let host = null,
      guest = null;
    try {
      host = await privatePage(browser, own, 21);
      await waitText(host, /^CREATE ROOM$/, '"CREATE ROOM"');
      await host.page.waitForTimeout(400); // the panel's fade-in
      await host.page.screenshot({ path: join(shots, 'private-choose.png') });
      const codeOnScreen = watchLabel(host.page, '^PASSWORD: [0-9A-Za-z]{6}$');
      const tapped = await pageNow(host.page);
      await tap(host, 'CreateOrJoinRoom/ButtonCreate');
      const shown = await waitText(host, /^PASSWORD: [0-9A-Za-z]{6}$/, '"PASSWORD: " with a code');
      const createToCode = (await codeOnScreen) - tapped;
      const code = shown.slice('PASSWORD: '.length);
      await waitText(host, /^SERVER: local$/, '"SERVER: local"');
      await host.page.screenshot({ path: join(shots, 'private-code.png') });
      // The copy control: the page's clipboard, or the code shown selected for the system's copy.
      await tap(host, 'PasswordUI/ButtonCopy');
      await waitText(host, /^COPIED$/, '"COPIED"');
      let copied = null;
      for (let i = 0; i < 100 && !(copied && copied.how !== 'pending'); i++) {
        copied = (await host.page.evaluate(() => window.vexolune.textEntry())).copied;
        await host.page.waitForTimeout(20);
      }
      assert(
        copied && copied.text === code && copied.how !== 'pending',
        `the copy control copied ${JSON.stringify(copied)}, not ${code}`,
      );
      const after = await host.page.evaluate(() => window.vexolune.textEntry());
      if (copied.how !== 'clipboard')
        assert(
          after.copyBox && after.copyBox.value === code && after.copyBox.selected,
          `the code is not shown selected: ${JSON.stringify(after)}`,
        );
      else
        assert(
          await host.page
            .evaluate(() => navigator.clipboard.readText().catch(() => null))
            .then((t) => t === null || t === code),
          'the clipboard holds another text',
        );
      console.log(`  copy control: ${copied.how}`);
      await host.page.screenshot({ path: join(shots, 'private-code-copied.png') });
      await host.page.touchscreen.tap(5, 600); // closes a selected-code box; the table takes no press yet

      guest = await privatePage(browser, own, 22);
      await tap(guest, 'CreateOrJoinRoom/ButtonJoin');
      // A code that is not the room's: the error popup, then the choice again.
      const wrong = code === 'zzzzzz' ? 'yyyyyy' : 'zzzzzz';
      await typeCode(guest, wrong);
      await waitText(guest, new RegExp(`^${wrong}$`), 'the typed code in the field');
      await guest.page.screenshot({ path: join(shots, 'private-join-form.png') });
      await tap(guest, 'JoinRoom/ButtonConnect');
      await waitText(guest, /^NO ROOM FOUND$/, '"NO ROOM FOUND"');
      await guest.page.screenshot({ path: join(shots, 'private-error.png') });
      await tap(guest, 'ErrorPanel/ButtonOk');
      await tap(guest, 'CreateOrJoinRoom/ButtonJoin');
      await typeCode(guest, code);
      await waitText(guest, new RegExp(`^${code}$`), 'the right code in the field');
      // Seated: both seats are claimed and the start announcement shows.
      const ready = watchLabel(guest.page, '^READY!$');
      const typed = await pageNow(guest.page);
      let joinedAt = 0;
      guest.page.on('console', (m) => {
        if (!joinedAt && /joined a room/.test(m.text())) joinedAt = Date.now();
      });
      const typedWall = Date.now();
      await tap(guest, 'JoinRoom/ButtonConnect');
      const typedToSeated = (await ready) - typed;
      assert(
        guest.lines.some((l) => /joined a room/.test(l)),
        `the guest joined no room: ${guest.lines.slice(-8).join(' | ')}`,
      );
      console.log(
        `  figures (loopback, clock at speed 4): create to code on screen ${createToCode.toFixed(0)} ms; ` +
          `JOIN with the code typed to in the room ${joinedAt ? joinedAt - typedWall : '?'} ms, to seated ("READY!") ${typedToSeated.toFixed(0)} ms`,
      );

      const results = await Promise.all(
        [host, guest].map((p, i) =>
          playMatch(p.page, {
            timeoutMs: MATCH_MS,
            endShot: join(shots, `private-end-${i === 0 ? 'creator' : 'friend'}.png`),
          }),
        ),
      );
      const text = (r) => r.ranking.map((x) => `${x.place} ${x.name} ${x.points}`).join(', ');
      assert(results[0].ranking.length === 2, `no ranking of two seats: ${JSON.stringify(results[0])}`);
      assert(
        text(results[0]) === text(results[1]),
        `the creator ranks ${text(results[0])}, the friend ${text(results[1])}`,
      );
      for (const [i, p] of [host, guest].entries())
        assert(p.errors.length === 0, `page ${i + 1}: console errors:\n${p.errors.join('\n')}`);
    } finally {
      if (host) await host.context.close();
      if (guest) await guest.context.close();
      await own.stop();
    }
  });
}
