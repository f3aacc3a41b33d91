// Plays the local seat of a match the way a person would: it looks at what the page shows
// (the draw list and the buttons that take a press now, from the page's test hook) and clicks
// with the mouse at the on-screen place of a raised card, the draw pile, keep or play, or a
// colour. Returns the ranking read from the end panel.

const SEAT_NAMES = ['DRAGON', 'MONKEY', 'TIGER', 'HORSE'];

// Stage units -> CSS pixels of the page.
async function stageToPage(page) {
  return page.evaluate(() => {
    const c = document.getElementById('stage');
    const r = c.getBoundingClientRect();
    const scale = Math.min(r.width / 1080, r.height / 1920);
    return { scale, ox: r.left + (r.width - 1080 * scale) / 2, oy: r.top + (r.height - 1920 * scale) / 2 };
  });
}

async function click(page, fit, x, y) {
  await page.mouse.click(fit.ox + x * fit.scale, fit.oy + y * fit.scale);
}

function isCard(c) {
  return /^card-/.test(c.sprite) && c.sprite !== 'card-back';
}

// What to press now, in the order a player would think of it: a colour when the colour panel
// asks, play (or keep) a drawn card, a playable card of the hand (its marker shows above it,
// or it stands raised), and the draw pile when it glows.
export function chooseAction(clickables) {
  const colour = clickables.filter((c) => /ChooseColor\/Buttons\//.test(c.path));
  if (colour.length) return { why: 'colour', target: colour[Math.floor(Math.random() * colour.length)] };
  const play = clickables.find((c) => /KeepOrPlay\/Play$/.test(c.path));
  if (play) return { why: 'play drawn card', target: play };
  const keep = clickables.find((c) => /KeepOrPlay\/Keep$/.test(c.path));
  if (keep) return { why: 'keep', target: keep };
  const hand = clickables.filter((c) => isCard(c) && /HandPos0\//.test(c.path));
  if (hand.length) {
    const baseline = Math.max(...hand.map((c) => c.quad[5]));
    const playable = hand.filter((c) => (c.marks || []).includes('Sign') || c.quad[5] < baseline - 10);
    if (playable.length) return { why: 'playable card', target: playable[0] };
  }
  const pile = clickables.find((c) => /\/DrawPile$/.test(c.path) && (c.marks || []).includes('Highlight'));
  if (pile) return { why: 'draw pile', target: pile };
  return null;
}

// Reads the ranking of the end panel: rows of a place, a seat name and its points, top to
// bottom; empty while the panel is not showing (it carries the "PLAY AGAIN" control).
export function readRanking(items) {
  // only what the end panel draws: everything after its background in drawing order
  const start = items.findIndex((it) => it.sprite === 'panel-end' && it.alpha > 0.5);
  if (start < 0) return [];
  const texts = items.slice(start + 1).filter((it) => it.kind === 'text' && it.alpha > 0.5);
  if (!texts.some((t) => /PLAY AGAIN/i.test(t.text))) return [];
  const rows = [];
  for (const n of texts.filter((t) => SEAT_NAMES.includes(t.text.trim()))) {
    const same = texts.filter((t) => /^-?\d+$/.test(t.text.trim()) && Math.abs(t.y - n.y) < 50);
    const place = same.filter((t) => t.x < n.x).sort((a, b) => b.x - a.x)[0];
    const points = same.filter((t) => t.x > n.x).sort((a, b) => a.x - b.x)[0];
    if (place && points)
      rows.push({ y: n.y, place: Number(place.text), name: n.text.trim(), points: Number(points.text) });
  }
  return rows.sort((a, b) => a.y - b.y).map(({ y, ...r }) => r);
}

export async function playMatch(page, { midShot, endShot, timeoutMs = 180000, onStep } = {}) {
  const t0 = Date.now();
  let actions = 0,
    shotTaken = false,
    lastWhy = '';
  const counts = {};
  while (Date.now() - t0 < timeoutMs) {
    const state = await page.evaluate(() => ({
      items: window.vexolune.drawItems(),
      clickables: window.vexolune.clickables(),
      scene: window.vexolune.sceneName(),
    }));
    const ranking = readRanking(state.items);
    if (ranking.length >= 2) {
      await page.waitForTimeout(600);
      const settled = readRanking(await page.evaluate(() => window.vexolune.drawItems()));
      if (endShot) await page.screenshot({ path: endShot });
      return { ranking: settled, actions, counts, seconds: (Date.now() - t0) / 1000 };
    }
    const action = chooseAction(state.clickables);
    // the table mid-match: some cards played, no panel open
    if (!shotTaken && midShot && actions >= 6 && action && action.why === 'playable card') {
      await page.screenshot({ path: midShot });
      shotTaken = true;
    }
    if (action) {
      const pt = action.target.point;
      if (pt) {
        const fit = await stageToPage(page);
        await click(page, fit, pt[0], pt[1]);
        actions++;
        counts[action.why] = (counts[action.why] || 0) + 1;
        lastWhy = action.why;
        if (onStep) onStep(action);
      }
    }
    await page.waitForTimeout(action ? 250 : 120);
  }
  throw new Error(
    `the match did not reach the end panel in ${timeoutMs / 1000} s (${actions} actions, last: ${lastWhy}, ${JSON.stringify(counts)})`,
  );
}
