// Writes the screenshots of the phone table into build/screenshots/ (names starting "phone-"):
// the table mid-match at 390x844 x3 and 360x640 x2, a hand of 7 and of 16 cards, a refused tap
// (the shake), the colour panel while another seat chooses, and the end panel of a win and of a
// loss. Pictures to look at, not a test.
//   node tests/web/screenshots.mjs
import { join } from 'node:path';
import { launchBrowser, openGame, screenshotDir, startServer } from './lib.mjs';
import { playMatch } from './player.mjs';

const dir = screenshotDir();
const shot = (page, name) => page.screenshot({ path: join(dir, `phone-${name}.png`) });
const texts = (page) =>
  page.evaluate(() =>
    window.vexolune
      .drawItems()
      .filter((it) => it.kind === 'text' && it.alpha > 0.5)
      .map((it) => it.text),
  );
const hand = (page) =>
  page.evaluate(() =>
    window.vexolune
      .clickables()
      .filter((c) => /HandPos0\//.test(c.path) && /^card-/.test(c.sprite) && c.sprite !== 'card-back'),
  );
const tap = (page, [x, y]) =>
  page
    .evaluate(
      ([x, y]) => {
        const r = document.getElementById('stage').getBoundingClientRect();
        const s = Math.min(r.width / 1080, r.height / 1920);
        return [r.left + (r.width - 1080 * s) / 2 + x * s, r.top + (r.height - 1920 * s) / 2 + y * s];
      },
      [x, y],
    )
    .then(([px, py]) => page.mouse.click(px, py));

const server = await startServer();
const browser = await launchBrowser();
const written = [];
try {
  // The table mid-match and the end panel, at both sizes; on the way, the colour panel while
  // another seat chooses. Seeds are tried until a win and a loss have been seen.
  const ends = {};
  let choosing = false;
  for (let seed = 1; seed <= 12 && (Object.keys(ends).length < 2 || !choosing); seed++) {
    const viewport = seed % 2 ? 'dense' : 'phone';
    const { context, page } = await openGame(browser, server.url, {
      viewport,
      query: `seats=${(seed % 3) + 2}&seed=${seed}&speed=2`,
    });
    let busy = true;
    const watch = (async () => {
      while (busy && !choosing) {
        if ((await texts(page).catch(() => [])).some((t) => /is choosing/i.test(t))) {
          await shot(page, 'choosing');
          written.push('choosing');
          choosing = true;
        }
        await page.waitForTimeout(40);
      }
    })();
    const mid =
      seed <= 2 ? join(dir, `phone-table-${viewport === 'dense' ? '390x844x3' : '360x640x2'}.png`) : undefined;
    if (mid) written.push(`table at ${viewport}`);
    await playMatch(page, { midShot: mid, timeoutMs: 240000 });
    busy = false;
    await watch;
    const end = (await texts(page)).find((t) => /YOU WIN|YOU LOSE/i.test(t)) || '';
    const kind = /WIN/i.test(end) ? 'win' : /LOSE/i.test(end) ? 'loss' : '';
    if (kind && !ends[kind]) {
      await shot(page, `end-${kind}`);
      ends[kind] = seed;
      written.push(`end ${kind} (seed ${seed})`);
    }
    await context.close();
  }

  for (const [viewport, size] of [
    ['dense', '390x844x3'],
    ['phone', '360x640x2'],
  ]) {
    // A hand of 7 just after the deal, and a refused tap on a card that is not raised.
    const { context, page } = await openGame(browser, server.url, { viewport, query: 'seats=2&seed=5' });
    await page.waitForFunction(
      () =>
        window.vexolune
          .clickables()
          .filter((c) => /HandPos0\//.test(c.path) && /^card-/.test(c.sprite) && c.sprite !== 'card-back').length >= 7,
      null,
      { timeout: 30000 },
    );
    await page.waitForTimeout(1500);
    await shot(page, `hand7-${size}`);
    written.push(`hand7 ${size}`);
    for (let i = 0; i < 60; i++) {
      const cards = await hand(page);
      const flat = cards.filter((c) => !(c.marks || []).includes('Sign'));
      if (cards.some((c) => (c.marks || []).includes('Sign')) && flat.length) {
        await page.waitForTimeout(400);
        await tap(page, flat[0].point);
        await page.waitForTimeout(90);
        await shot(page, `refused-tap-${size}`);
        written.push(`refused tap ${size}`);
        break;
      }
      await page.waitForTimeout(250);
    }
    await context.close();

    // A hand of 16: draw every turn and keep what is drawn.
    const long = await openGame(browser, server.url, { viewport, query: 'seats=2&seed=5&speed=8' });
    const deadline = Date.now() + 120000;
    while (Date.now() < deadline && (await hand(long.page)).length < 16) {
      const target = await long.page.evaluate(() => {
        const c = window.vexolune.clickables();
        return (
          c.find((b) => /KeepOrPlay\/Keep$/.test(b.path)) ||
          c.find((b) => /ChooseColor\/Buttons\//.test(b.path)) ||
          c.find((b) => /\/DrawPile$/.test(b.path)) ||
          null
        );
      });
      if (target) await tap(long.page, target.point);
      await long.page.waitForTimeout(200);
    }
    await long.page.waitForTimeout(800);
    await shot(long.page, `hand16-${size}`);
    written.push(`hand16 ${size}`);
    await long.context.close();
  }
} finally {
  await browser.close();
  await server.stop();
}
console.log(`written to ${dir}: ${written.join(', ')}`);
