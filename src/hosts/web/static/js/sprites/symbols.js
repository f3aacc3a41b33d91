// The effect family: the action badges shown big in the middle of the table (their tint is the
// colour of the card played) and the small marks beside a seat that is blocked or draws. A badge
// is "symbol-<name>" for each emblem name, the names the game's card kinds give their symbols.
import { drawEmblem, emblemNames, emblemOf, FONT } from './cards.js';
import { disc, raisedDisc } from './shapes.js';

// The emblem (or its caption) on a disc of the card's colour.
const symbolBadge = (name) => (ctx, w, h, t) => {
  const r = Math.min(w, h) / 2;
  const base = t.white ? '#2b2f6e' : t.fill;
  ctx.save();
  ctx.shadowColor = 'rgba(0,0,0,0.55)';
  ctx.shadowBlur = r * 0.18;
  disc(ctx, 0, 0, r * 0.92, '#ffffff');
  ctx.restore();
  const g = ctx.createRadialGradient(-r * 0.3, -r * 0.35, r * 0.1, 0, 0, r);
  g.addColorStop(0, 'rgba(255,255,255,0.35)');
  g.addColorStop(1, 'rgba(0,0,0,0.25)');
  disc(ctx, 0, 0, r * 0.84, base);
  disc(ctx, 0, 0, r * 0.84, g);
  const { caption } = emblemOf(name);
  if (caption) {
    ctx.font = `900 ${r * 0.62}px ${FONT}`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.lineJoin = 'round';
    ctx.lineWidth = r * 0.08;
    ctx.strokeStyle = 'rgba(0,0,0,0.45)';
    ctx.strokeText(caption, 0, r * 0.04);
    ctx.fillStyle = '#ffffff';
    ctx.fillText(caption, 0, r * 0.04);
  } else {
    drawEmblem(ctx, name, 0, 0, r * 1.25, '#ffffff', 0);
  }
};

// The emblem alone on a white ring, in its own colours whatever the card's.
const bareBadge = (name) => (ctx, w, h) => {
  const r = Math.min(w, h) / 2;
  ctx.save();
  ctx.shadowColor = 'rgba(0,0,0,0.55)';
  ctx.shadowBlur = r * 0.18;
  disc(ctx, 0, 0, r * 0.92, '#ffffff');
  ctx.restore();
  drawEmblem(ctx, name, 0, 0, r * 2.2, '#ffffff', 4);
};

const BADGES = Object.fromEntries(
  emblemNames().map((name) => [`symbol-${name}`, (emblemOf(name).bareBadge ? bareBadge : symbolBadge)(name)]),
);

export const BAKED = {
  'mark-blocked': (ctx, w, h) => {
    const r = (Math.min(w, h) / 2) * 0.9;
    raisedDisc(ctx, r, '#ffffff');
    disc(ctx, 0, 0, r * 0.86, '#e23a3c');
    drawEmblem(ctx, 'block', 0, 0, r * 1.5, '#ffffff', 2);
  },
  'mark-draw': (ctx, w, h, t, px, art) => {
    const s = Math.min(w, h);
    ctx.save();
    ctx.shadowColor = 'rgba(0,0,0,0.5)';
    ctx.shadowBlur = s * 0.1;
    const back = art.get('back', s * 2);
    ctx.save();
    ctx.rotate(-0.2);
    ctx.drawImage(back, -s * 0.3, -s * 0.38, s * 0.44, s * 0.64);
    ctx.restore();
    ctx.save();
    ctx.rotate(0.15);
    ctx.drawImage(back, -s * 0.12, -s * 0.34, s * 0.44, s * 0.64);
    ctx.restore();
    ctx.restore();
    disc(ctx, s * 0.24, s * 0.24, s * 0.2, '#f3b90a');
    ctx.font = `900 ${s * 0.3}px ${FONT}`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillStyle = '#1c1c2c';
    ctx.fillText('+', s * 0.24, s * 0.25);
  },
  ...BADGES,
  'symbol-swap-tint': (ctx, w, h, t) => {
    // the arrows of the Swap badge again, in the colour of the card played, inside the white ones
    const r = Math.min(w, h) / 2;
    if (t.white) return;
    ctx.save();
    ctx.scale(0.9, 0.9);
    drawEmblem(ctx, 'swap', 0, 0, r * 1.25, t.fill, 0);
    ctx.restore();
  },
};
