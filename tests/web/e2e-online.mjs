// Browser tests of whole online matches: the page enters "GameplayOnline" (?mode=online), meets
// strangers through the real server and plays as a person would. Registered by e2e.mjs.
import { join } from 'node:path';
import { openGame, screenshotDir, startCrowd, startDelayRelay, startServer } from './lib.mjs';
import { playMatch } from './player.mjs';

const assert = (cond, message) => {
  if (!cond) throw new Error(message);
};
const MATCH_MS = 300000;

// A page of the online mode on the given server, its console lines kept.
async function onlinePage(browser, server, seed) {
  const opened = await openGame(browser, server.url, { viewport: 'phone', query: `mode=online&speed=4&seed=${seed}` });
  const lines = [];
  opened.page.on('console', (m) => lines.push(m.text()));
  await opened.page.waitForFunction(() => window.vexolune.sceneName() === 'GameplayOnline', null, { timeout: 20000 });
  return { ...opened, lines };
}

// Waits until the page's client is in a room (its log says so).
async function seated(p) {
  for (let i = 0; i < 300 && !p.lines.some((l) => /joined a room/.test(l)); i++) await p.page.waitForTimeout(50);
  assert(
    p.lines.some((l) => /joined a room/.test(l)),
    `the page joined no room: ${p.lines.slice(-10).join(' | ')}`,
  );
}

const rankingText = (r) => r.map((x) => `${x.place} ${x.name} ${x.points}`).join(', ');

export function onlineTests(test, env) {
  test('one page and three crowd clients play a random 4-seat match to the end panel, the search and the table on screen', async () => {
    const { browser } = env();
    const own = await startServer();
    let page = null,
      crowd = null;
    try {
      page = await onlinePage(browser, own, 3);
      await seated(page);
      // alone in the room: the search is on screen
      await page.page.waitForTimeout(500);
      await page.page.screenshot({ path: join(screenshotDir(), 'online-search.png') });
      crowd = startCrowd(own.socket, { players: 3, seed: 5, speed: 4 });
      const result = await playMatch(page.page, {
        timeoutMs: MATCH_MS,
        endShot: join(screenshotDir(), 'online-end-crowd.png'),
      });
      assert(result.ranking.length === 4, `the end panel shows no ranking of four seats (${JSON.stringify(result)})`);
      const code = await Promise.race([crowd.done, new Promise((r) => setTimeout(() => r('still running'), 60000))]);
      assert(code === 0, `vexolune-crowd ended with ${code}:\n${crowd.output().slice(-2000)}`);
      assert(
        crowd.matches.length === 1,
        `vexolune-crowd printed ${crowd.matches.length} match lines:\n${crowd.output().slice(-2000)}`,
      );
      const line = crowd.matches[0];
      assert(
        line.ended === true && line.equal === true,
        `the crowd's tables differ: ${JSON.stringify(line).slice(0, 2000)}`,
      );
      // the page's end panel and the crowd's agree on every place
      const theirs = line.ranking.map((x) => ({ place: x.place, name: x.name, points: x.points }));
      assert(
        rankingText(theirs) === rankingText(result.ranking),
        `the page ranks ${rankingText(result.ranking)}, the crowd ${rankingText(theirs)}`,
      );
      assert(page.errors.length === 0, `console errors:\n${page.errors.join('\n')}`);
    } finally {
      if (page) await page.context.close();
      if (crowd) await crowd.stop();
      await own.stop();
    }
  });

  // A phone's network: the page at 300 ms of latency (Chromium's network emulation for its
  // requests; its socket, which the emulation does not hold, through a relay that holds each way
  // 150 ms), and the three crowd clients' messages held 150 ± 100 ms each way.
  test('at phone latencies a page and three crowd clients meet on distinct seats and play to equal end panels', async () => {
    const { browser } = env();
    const own = await startServer();
    const slow = await startDelayRelay(own.port, 150);
    let page = null,
      crowd = null;
    try {
      page = await onlinePage(browser, { url: slow.url }, 7);
      const cdp = await page.context.newCDPSession(page.page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', {
        offline: false,
        latency: 300,
        downloadThroughput: -1,
        uploadThroughput: -1,
      });
      await seated(page);
      // The emulation holds the socket's frames too: the page measures the round trip it makes.
      let ping = 0;
      for (let i = 0; i < 100 && ping < 250; i++) {
        ping = await page.page.evaluate(() =>
          Number(
            (
              window.vexolune.drawItems().find((x) => x.kind === 'text' && /^PING: /.test(x.text)) || {
                text: 'PING: 0',
              }
            ).text.slice(6),
          ),
        );
        if (ping < 250) await page.page.waitForTimeout(100);
      }
      assert(ping >= 250, `the page's ping stayed at ${ping} ms under a 300 ms emulated latency`);
      crowd = startCrowd(own.socket, { players: 3, seed: 9, speed: 4, latency: 150, jitter: 100 });
      const result = await playMatch(page.page, {
        timeoutMs: MATCH_MS,
        endShot: join(screenshotDir(), 'online-end-latency.png'),
      });
      assert(result.ranking.length === 4, `the end panel shows no ranking of four seats (${JSON.stringify(result)})`);
      const code = await Promise.race([crowd.done, new Promise((r) => setTimeout(() => r('still running'), 60000))]);
      assert(code === 0, `vexolune-crowd ended with ${code}:\n${crowd.output().slice(-2000)}`);
      const line = crowd.matches[0];
      assert(
        line && line.ended === true && line.equal === true,
        `the crowd's tables differ: ${JSON.stringify(line).slice(0, 2000)}`,
      );
      const theirs = line.ranking.map((x) => ({ place: x.place, name: x.name, points: x.points }));
      assert(
        rankingText(theirs) === rankingText(result.ranking),
        `the page ranks ${rankingText(result.ranking)}, the crowd ${rankingText(theirs)}`,
      );
      assert(
        !page.lines.some((l) => /Network error|network error/.test(l)),
        `the page logged a network error: ${page.lines.filter((l) => /etwork error/.test(l)).join(' | ')}`,
      );
      assert(page.errors.length === 0, `console errors:\n${page.errors.join('\n')}`);
    } finally {
      if (page) await page.context.close();
      if (crowd) await crowd.stop();
      await slow.stop();
      await own.stop();
    }
  });

  test('a page closed during play ends the match on the other pages with "There is a player disconnected!"', async () => {
    const { browser } = env();
    const own = await startServer();
    const pages = [];
    try {
      for (let i = 0; i < 4; i++) {
        pages.push(await onlinePage(browser, own, 21 + i));
        await seated(pages[i]);
      }
      // play has begun on every page once its own hand lies face up
      const faceUp = (p) =>
        p.page.evaluate(
          () => window.vexolune.drawItems().filter((i) => /^card-/.test(i.sprite) && i.sprite !== 'card-back').length,
        );
      for (const [i, p] of pages.entries()) {
        let n = 0;
        for (let k = 0; k < 400 && n < 7; k++) {
          n = await faceUp(p);
          if (n < 7) await p.page.waitForTimeout(50);
        }
        assert(n >= 7, `page ${i + 1}: its hand never showed (${n} cards face up)`);
      }
      await pages[3].page.close();
      const shown = (p) =>
        p.page.evaluate(
          () =>
            window.vexolune
              .drawItems()
              .find((i) => i.kind === 'text' && i.alpha > 0.5 && i.text === 'There is a player disconnected!') || null,
        );
      for (const [i, p] of pages.slice(0, 3).entries()) {
        let item = null;
        for (let k = 0; k < 600 && !item; k++) {
          item = await shown(p);
          if (!item) await p.page.waitForTimeout(50);
        }
        assert(
          item,
          `page ${i + 1}: the end panel does not say "There is a player disconnected!": ${p.lines.slice(-8).join(' | ')}`,
        );
        if (i === 0) await p.page.screenshot({ path: join(screenshotDir(), 'online-player-disconnected.png') });
      }
      for (const [i, p] of pages.slice(0, 3).entries())
        assert(p.errors.length === 0, `page ${i + 1}: console errors:\n${p.errors.join('\n')}`);
    } finally {
      for (const p of pages) await p.context.close();
      await own.stop();
    }
  });

  test('four pages in one browser play a random 4-seat match to the end panel and rank it alike', async () => {
    const { browser } = env();
    const own = await startServer();
    const pages = [];
    try {
      // one after the other, so that each takes the next seat
      for (let i = 0; i < 4; i++) {
        pages.push(await onlinePage(browser, own, 11 + i));
        await seated(pages[i]);
      }
      // the second page's seat is not the first: its table is turned, its own hand at the bottom
      const results = await Promise.all(
        pages.map((p, i) =>
          playMatch(p.page, {
            timeoutMs: MATCH_MS,
            midShot: i === 1 ? join(screenshotDir(), 'online-table-second-seat.png') : undefined,
          }),
        ),
      );
      for (const [i, r] of results.entries())
        assert(r.ranking.length === 4, `page ${i + 1}: no ranking of four seats (${JSON.stringify(r)})`);
      const first = rankingText(results[0].ranking);
      for (const [i, r] of results.entries())
        assert(rankingText(r.ranking) === first, `page ${i + 1} ranks ${rankingText(r.ranking)}, page 1 ${first}`);
      for (const [i, p] of pages.entries())
        assert(p.errors.length === 0, `page ${i + 1}: console errors:\n${p.errors.join('\n')}`);
    } finally {
      for (const p of pages) await p.context.close();
      await own.stop();
    }
  });
}
