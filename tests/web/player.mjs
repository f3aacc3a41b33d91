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

function quadPoint(q, u, v) {
  return [q[0] * u + q[2] * v + q[4], q[1] * u + q[3] * v + q[5]];
}

function insideQuad(q, x, y) {
  // invert the affine map and test the unit square
  const det = q[0] * q[3] - q[1] * q[2];
  if (Math.abs(det) < 1e-9) return false;
  const dx = x - q[4], dy = y - q[5];
  const u = (q[3] * dx - q[2] * dy) / det, v = (-q[1] * dx + q[0] * dy) / det;
  return Math.abs(u) <= 0.5 && Math.abs(v) <= 0.5;
}

// A point of the clickable not covered by any item drawn after it (later items lie on top).
function visiblePoint(target, items) {
  const idx = items.findIndex((it) => it.id === target.id && it.kind === 'image');
  const later = idx >= 0 ? items.slice(idx + 1).filter((it) => it.kind === 'image' && it.alpha > 0.05) : [];
  for (const v of [0, -0.3, 0.3, -0.42, 0.42]) {
    for (const u of [0, -0.3, 0.3, -0.42, 0.42]) {
      const [x, y] = quadPoint(target.quad, u, v);
      if (!later.some((it) => insideQuad(it.quad, x, y))) return [x, y];
    }
  }
  return null;
}

async function click(page, fit, x, y) {
  await page.mouse.click(fit.ox + x * fit.scale, fit.oy + y * fit.scale);
}

function isCard(c) { return /(^|[^0-9])\d{1,2}_\d$/.test(c.sprite); }

// What to press now, in the order a player would think of it.
export function chooseAction(clickables, items) {
  const by = (re) => clickables.filter((c) => re.test(c.path));
  const colour = by(/colou?r/i).filter((c) => !isCard(c));
  if (colour.length) return { why: 'colour', target: colour[0] };
  const play = clickables.find((c) => /^play$/i.test(c.label.trim()) || /ButtonPlay|PlayCard$/i.test(c.path));
  if (play) return { why: 'play drawn card', target: play };
  const keep = clickables.find((c) => /^keep$/i.test(c.label.trim()) || /ButtonKeep/i.test(c.path));
  if (keep) return { why: 'keep', target: keep };
  const cards = clickables.filter(isCard);
  if (cards.length) {
    // the local hand lies at the bottom; raised (playable) cards stand higher than the row
    const baseline = Math.max(...cards.map((c) => c.quad[5]));
    const raised = cards.filter((c) => c.quad[5] < baseline - 10);
    if (raised.length) return { why: 'raised card', target: raised[0] };
  }
  const pile = by(/withdrawal|drawpile|draw_pile|deck/i);
  if (pile.length) return { why: 'draw pile', target: pile[0] };
  return null;
}

// Reads the ranking rows of the end panel: seat names and points in drawing order.
export function readRanking(items) {
  const texts = items.filter((it) => it.kind === 'text' && it.alpha > 0.5);
  const names = texts.filter((t) => SEAT_NAMES.includes(t.text.trim()));
  return names.map((n) => {
    // the points label of a row sits to the right of its name, on the same line
    const same = texts.filter((t) => /^-?\d+$/.test(t.text.trim()) && Math.abs(t.y - n.y) < 40 && t.x > n.x);
    return { name: n.text.trim(), points: same.length ? Number(same[0].text.trim()) : null };
  });
}

export async function playMatch(page, { midShot, endShot, timeoutMs = 180000, onStep } = {}) {
  const t0 = Date.now();
  let actions = 0, shotTaken = false, lastWhy = '';
  const counts = {};
  while (Date.now() - t0 < timeoutMs) {
    const state = await page.evaluate(() => ({ items: window.vexolune.drawItems(), clickables: window.vexolune.clickables(), scene: window.vexolune.sceneName() }));
    const ranking = readRanking(state.items);
    if (ranking.length >= 2 && ranking.every((r) => r.points !== null)) {
      await page.waitForTimeout(600);
      const settled = readRanking(await page.evaluate(() => window.vexolune.drawItems()));
      if (endShot) await page.screenshot({ path: endShot });
      return { ranking: settled, actions, counts, seconds: (Date.now() - t0) / 1000 };
    }
    const action = chooseAction(state.clickables, state.items);
    if (action) {
      const pt = visiblePoint(action.target, state.items);
      if (pt) {
        const fit = await stageToPage(page);
        await click(page, fit, pt[0], pt[1]);
        actions++;
        counts[action.why] = (counts[action.why] || 0) + 1;
        lastWhy = action.why;
        if (onStep) onStep(action);
        if (!shotTaken && midShot && actions >= 4) {
          await page.waitForTimeout(300);
          await page.screenshot({ path: midShot });
          shotTaken = true;
        }
      }
    }
    await page.waitForTimeout(action ? 250 : 120);
  }
  throw new Error(`the match did not reach the end panel in ${timeoutMs / 1000} s (${actions} actions, last: ${lastWhy}, ${JSON.stringify(counts)})`);
}
