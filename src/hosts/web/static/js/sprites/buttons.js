// The button family: glossy pills (colour choice, keep and play, menu and ad buttons, the
// tinted seat-count buttons) and the round icon buttons of the match (exit, settings).
import { CARD_COLORS, COLOUR_INDEX } from './cards.js';
import { disc, glossyPill, mix, shade } from './shapes.js';
import { colourSymbols, drawColourMark } from './colourmarks.js';

const roundIcon = (draw) => (ctx, w, h) => {
  const r = (Math.min(w, h) / 2) * 0.86;
  ctx.save();
  ctx.shadowColor = 'rgba(0,0,0,0.5)';
  ctx.shadowBlur = r * 0.25;
  ctx.shadowOffsetY = r * 0.08;
  const g = ctx.createLinearGradient(0, -r, 0, r);
  g.addColorStop(0, '#5b6bd6');
  g.addColorStop(1, '#232a6a');
  disc(ctx, 0, 0, r, g);
  ctx.restore();
  ctx.beginPath();
  ctx.arc(0, 0, r * 0.94, 0, Math.PI * 2);
  ctx.lineWidth = r * 0.08;
  ctx.strokeStyle = 'rgba(255,255,255,0.85)';
  ctx.stroke();
  draw(ctx, r);
};

export const BAKED = {
  'button-keep': (ctx, w, h) => glossyPill(ctx, w * 0.96, h * 0.9, '#5b6bd6', '#2c357f', h * 0.45),
  'button-play': (ctx, w, h) => glossyPill(ctx, w * 0.96, h * 0.9, '#48d07a', '#178a45', h * 0.45),
  button: (ctx, w, h) => glossyPill(ctx, w * 0.96, h * 0.9, '#5b6bd6', '#2c357f', h * 0.4),
  'button-ad': (ctx, w, h) => glossyPill(ctx, w * 0.96, h * 0.9, '#ffc94a', '#c98512', h * 0.4),
  'button-round': (ctx, w, h, t) => {
    const top = t.white ? '#5b6bd6' : shade(t.r, t.g, t.b, 1.15);
    const bottom = t.white ? '#2c357f' : shade(t.r, t.g, t.b, 0.6);
    glossyPill(ctx, w * 0.94, h * 0.9, top, bottom, Math.min(w, h) * 0.3);
  },
  'button-exit': roundIcon((ctx, r) => {
    // a door with an arrow leaving it
    ctx.lineWidth = r * 0.13;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.strokeStyle = '#ffffff';
    ctx.beginPath();
    ctx.moveTo(r * 0.05, -r * 0.45);
    ctx.lineTo(-r * 0.4, -r * 0.45);
    ctx.lineTo(-r * 0.4, r * 0.45);
    ctx.lineTo(r * 0.05, r * 0.45);
    ctx.stroke();
    ctx.beginPath();
    ctx.moveTo(-r * 0.1, 0);
    ctx.lineTo(r * 0.5, 0);
    ctx.moveTo(r * 0.28, -r * 0.22);
    ctx.lineTo(r * 0.5, 0);
    ctx.lineTo(r * 0.28, r * 0.22);
    ctx.stroke();
  }),
  'button-setting': roundIcon((ctx, r) => {
    // a cog
    ctx.fillStyle = '#ffffff';
    ctx.beginPath();
    const teeth = 8;
    for (let i = 0; i < teeth * 2; i++) {
      const a = (i * Math.PI) / teeth;
      const rr = i % 2 ? r * 0.42 : r * 0.56;
      ctx.lineTo(Math.cos(a - 0.2) * rr, Math.sin(a - 0.2) * rr);
      ctx.lineTo(Math.cos(a + 0.2) * rr, Math.sin(a + 0.2) * rr);
    }
    ctx.closePath();
    ctx.fill();
    disc(ctx, 0, 0, r * 0.2, '#2c357f');
  }),
};

for (const [name, idx] of Object.entries(COLOUR_INDEX)) {
  BAKED['button-colour-' + name] = (ctx, w, h) => {
    const base = CARD_COLORS[idx];
    glossyPill(ctx, w * 0.94, h * 0.94, mix(base, '#ffffff', 0.25), mix(base, '#000000', 0.25), w * 0.24);
    if (colourSymbols()) drawColourMark(ctx, idx, 0, 0, Math.min(w, h) * 0.22);
  };
}
