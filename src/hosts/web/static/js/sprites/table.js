// The table family: the backgrounds of the table and the menu, the table top with its pointer,
// the spinning ring, the direction arrows and the draw pile with its glow.
import { GOLD, crescent, disc, makeCanvas, roundRect, star } from './shapes.js';

// A sparkle of the ring with its glow, baked per size in device pixels: a blurred shadow each
// frame would cost more than the rest of the ring.
const sparkles = new Map();
function sparkle(px) {
  const size = Math.max(4, Math.round(px));
  let img = sparkles.get(size);
  if (!img) {
    img = makeCanvas(size, size);
    const c = img.getContext('2d');
    const r = size / 4; // the star's radius; the glow fills the rest
    c.shadowColor = 'rgba(255,236,170,0.9)';
    c.shadowBlur = r;
    star(c, size / 2, size / 2, r, 4, 0.35, 'rgba(255,240,190,0.85)');
    if (sparkles.size > 40) sparkles.clear();
    sparkles.set(size, img);
  }
  return img;
}

// Painted each frame, straight from their shapes: the ring spins all the time, and a few
// stroked arcs cost less than turning a bitmap of the whole ring.
export const FLAT = {
  'table-ring': (ctx, w, h) => {
    // uneven dashes and a few sparkles, so the slow spin of the ring can be seen
    const r = (Math.min(w, h) / 2) * 0.9;
    ctx.lineCap = 'round';
    const arcs = [
      [0.15, 1.25],
      [1.55, 2.2],
      [2.5, 3.9],
      [4.2, 4.75],
      [5.05, 5.95],
    ];
    arcs.forEach(([a0, a1], i) => {
      ctx.beginPath();
      ctx.arc(0, 0, r, a0, a1);
      ctx.lineWidth = r * (i % 2 ? 0.022 : 0.035);
      ctx.strokeStyle = i % 2 ? 'rgba(255,255,255,0.22)' : 'rgba(255,232,160,0.32)';
      ctx.stroke();
    });
    const m = ctx.getTransform();
    const s = r * 0.24; // a sparkle's square: the star (radius r * 0.06) and its glow
    const img = sparkle(s * Math.hypot(m.a, m.b));
    for (const a of [1.4, 3.1, 5.0]) ctx.drawImage(img, Math.cos(a) * r - s / 2, Math.sin(a) * r - s / 2, s, s);
  },
};

// How far a flat sprite paints past its rectangle: per side, as a fraction of its size, and
// from the centre, in halves of the rectangle (the ring's sparkles reach 0.9 + 0.12).
export const SPILL = { 'table-ring': [0.06, 1.04] };

// Sprites painted as baked parts over each other: [part, upright]. An upright part keeps its
// look whatever the item's turn, so a turning table redraws only its pointer (a whole turned
// table each frame of a turn would cost more than the rest of the frame).
export const PARTS = {
  table: [
    ['table-top', true],
    ['table-pointer', false],
  ],
};

// Where a turn about the centre changes what a sprite shows: [angle, radius, reach] in its local
// units, the rest of it looking the same at every turn. A turning item is then painted again
// only around these points: the table's pointer (its top stays upright).
export const TURN_MOVES = {
  table: (w, h) => {
    const r = Math.min(w, h) / 2;
    return [[Math.PI / 2, r * 1.02, r * 0.42]];
  },
};

export const BAKED = {
  'table-background': (ctx, w, h) => {
    const g = ctx.createRadialGradient(0, -h * 0.02, w * 0.05, 0, 0, h * 0.62);
    g.addColorStop(0, '#2b3187');
    g.addColorStop(0.55, '#171a55');
    g.addColorStop(1, '#080a26');
    ctx.fillStyle = g;
    ctx.fillRect(-w / 2, -h / 2, w, h);
    // faint stars, placed by a fixed sequence so every size shows the same sky
    let s = 12345;
    const rnd = () => (s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
    for (let i = 0; i < 140; i++) {
      const x = (rnd() - 0.5) * w,
        y = (rnd() - 0.5) * h,
        r = (0.8 + rnd() * 2.2) * (w / 1080);
      disc(ctx, x, y, r, `rgba(255,255,255,${0.08 + rnd() * 0.25})`);
    }
    // soft light pools around the table and the hand
    const pool = ctx.createRadialGradient(0, h * 0.4, 0, 0, h * 0.4, w * 0.7);
    pool.addColorStop(0, 'rgba(120,140,255,0.18)');
    pool.addColorStop(1, 'rgba(120,140,255,0)');
    ctx.fillStyle = pool;
    ctx.fillRect(-w / 2, -h / 2, w, h);
  },
  'menu-background': (ctx, w, h) => {
    BAKED['table-background'](ctx, w, h);
    crescent(ctx, w * 0.28, -h * 0.36, w * 0.12, 'rgba(246,207,87,0.25)');
  },
  // The table in two parts (see PARTS): the top, lit from above whatever its turn, and the pointer
  // to the seat to play (rotation 0 points at the bottom seat), which turns with it.
  'table-top': (ctx, w, h) => {
    const r = Math.min(w, h) / 2;
    ctx.save();
    ctx.shadowColor = 'rgba(0,0,0,0.55)';
    ctx.shadowBlur = r * 0.12;
    ctx.shadowOffsetY = r * 0.04;
    const rim = ctx.createLinearGradient(0, -r, 0, r);
    rim.addColorStop(0, GOLD[0]);
    rim.addColorStop(0.5, GOLD[1]);
    rim.addColorStop(1, GOLD[2]);
    disc(ctx, 0, 0, r * 0.97, rim);
    ctx.restore();
    const felt = ctx.createRadialGradient(-r * 0.2, -r * 0.25, r * 0.1, 0, 0, r);
    felt.addColorStop(0, '#1f8a75');
    felt.addColorStop(0.7, '#0f5a4d');
    felt.addColorStop(1, '#093a33');
    disc(ctx, 0, 0, r * 0.9, felt);
    ctx.beginPath();
    ctx.arc(0, 0, r * 0.78, 0, Math.PI * 2);
    ctx.lineWidth = r * 0.012;
    ctx.strokeStyle = 'rgba(255,232,160,0.35)';
    ctx.setLineDash([r * 0.05, r * 0.035]);
    ctx.stroke();
    ctx.setLineDash([]);
    crescent(ctx, 0, 0, r * 0.16, 'rgba(255,232,160,0.16)');
  },
  'table-pointer': (ctx, w, h) => {
    const r = Math.min(w, h) / 2;
    ctx.save();
    ctx.shadowColor = 'rgba(255,220,120,0.8)';
    ctx.shadowBlur = r * 0.08;
    ctx.beginPath();
    ctx.moveTo(0, r * 1.14);
    ctx.lineTo(-r * 0.14, r * 0.9);
    ctx.quadraticCurveTo(0, r * 0.95, r * 0.14, r * 0.9);
    ctx.closePath();
    const pg = ctx.createLinearGradient(0, r * 0.9, 0, r * 1.14);
    pg.addColorStop(0, GOLD[0]);
    pg.addColorStop(1, GOLD[1]);
    ctx.fillStyle = pg;
    ctx.fill();
    ctx.restore();
  },
  'direction-arrow': (ctx, w, h) => {
    // A curved arrow along the table's edge; at rotation 0 (the bottom piece) it points left,
    // the way play goes round from the bottom seat. A Swap turns the pieces half a turn.
    const s = Math.min(w, h);
    ctx.save();
    ctx.shadowColor = 'rgba(0,0,0,0.5)';
    ctx.shadowBlur = s * 0.1;
    ctx.beginPath();
    ctx.moveTo(-s * 0.46, 0);
    ctx.lineTo(-s * 0.08, -s * 0.3);
    ctx.lineTo(-s * 0.08, -s * 0.12);
    ctx.quadraticCurveTo(s * 0.25, -s * 0.1, s * 0.44, -s * 0.02);
    ctx.lineTo(s * 0.44, s * 0.14);
    ctx.quadraticCurveTo(s * 0.25, s * 0.08, -s * 0.08, s * 0.12);
    ctx.lineTo(-s * 0.08, s * 0.3);
    ctx.closePath();
    const g = ctx.createLinearGradient(-s / 2, 0, s / 2, 0);
    g.addColorStop(0, GOLD[0]);
    g.addColorStop(1, 'rgba(224,169,58,0.5)');
    ctx.fillStyle = g;
    ctx.fill();
    ctx.restore();
  },
  'draw-pile': (ctx, w, h, t, px, art) => {
    // a few backs stacked with a slight offset
    const img = art.get('back', px.h);
    for (let i = 3; i >= 0; i--) {
      ctx.save();
      ctx.shadowColor = 'rgba(0,0,0,0.35)';
      ctx.shadowBlur = w * 0.05;
      ctx.drawImage(img, -w / 2 + i * w * 0.025 - w * 0.03, -h / 2 - i * h * 0.02 + h * 0.03, w * 0.98, h * 0.98);
      ctx.restore();
    }
  },
  'draw-pile-highlight': (ctx, w, h) => {
    // a glowing frame around the pile; the pile itself stays visible through the middle
    ctx.save();
    ctx.shadowColor = 'rgba(255,214,90,1)';
    ctx.shadowBlur = Math.min(w, h) * 0.12;
    ctx.lineWidth = Math.min(w, h) * 0.05;
    ctx.strokeStyle = 'rgba(255,226,120,0.95)';
    roundRect(ctx, -w / 2 + w * 0.08, -h / 2 + h * 0.07, w * 0.84, h * 0.86, w * 0.12);
    ctx.stroke();
    ctx.stroke();
    ctx.restore();
  },
};
