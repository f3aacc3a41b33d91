// Colour symbols: each of the four card colours also has a shape of its own, so a player who
// cannot tell the colours apart can still play. Blue a ring, green a triangle, red a square,
// yellow a star: shapes that differ in outline even at the size of a card corner (a full disc
// and a square are too alike there). The game
// turns them on and off (its "colour symbols" setting); art painted while they are on shows them.

let on = false;

export function setColourSymbols(value) {
  on = !!value;
}
export function colourSymbols() {
  return on;
}

export const MARK_NAMES = ['ring', 'triangle', 'square', 'star'];

function path(ctx, colourIndex, x, y, r) {
  ctx.beginPath();
  if (colourIndex === 0) {
    ctx.arc(x, y, r * 0.92, 0, Math.PI * 2);
    ctx.moveTo(x + r * 0.46, y);
    ctx.arc(x, y, r * 0.46, 0, Math.PI * 2, true);
  } else if (colourIndex === 1) {
    ctx.moveTo(x, y - r);
    ctx.lineTo(x + r * 0.98, y + r * 0.72);
    ctx.lineTo(x - r * 0.98, y + r * 0.72);
    ctx.closePath();
  } else if (colourIndex === 2) {
    ctx.rect(x - r * 0.8, y - r * 0.8, r * 1.6, r * 1.6);
  } else {
    for (let i = 0; i < 10; i++) {
      const a = -Math.PI / 2 + (i * Math.PI) / 5;
      const rr = i % 2 ? r * 0.45 : r * 1.05;
      if (i === 0) ctx.moveTo(x + Math.cos(a) * rr, y + Math.sin(a) * rr);
      else ctx.lineTo(x + Math.cos(a) * rr, y + Math.sin(a) * rr);
    }
    ctx.closePath();
  }
}

// The shape of colour 0 to 3, centred on (x, y), about 2r across: white with a dark edge, which
// reads on every colour of the cards and buttons.
export function drawColourMark(ctx, colourIndex, x, y, r, fill = '#ffffff') {
  if (!(colourIndex >= 0 && colourIndex <= 3)) return;
  ctx.save();
  ctx.lineJoin = 'round';
  path(ctx, colourIndex, x, y, r);
  ctx.lineWidth = Math.max(1, r * 0.3);
  ctx.strokeStyle = 'rgba(10,12,30,0.75)';
  ctx.stroke();
  ctx.fillStyle = fill;
  ctx.fill();
  ctx.restore();
}

// The card colour nearest to a tint ([r, g, b], 0 to 1), or -1 when the tint is near none of
// them (a wild card in the middle of turning to its colour).
export function nearestColour(tint, colours) {
  let best = -1,
    bestD = Infinity;
  colours.forEach((hex, i) => {
    const c = [1, 3, 5].map((k) => parseInt(hex.slice(k, k + 2), 16) / 255);
    const d = Math.hypot(c[0] - tint[0], c[1] - tint[1], c[2] - tint[2]);
    if (d < bestD) {
      bestD = d;
      best = i;
    }
  });
  return bestD < 0.3 ? best : -1;
}
