// Painters of the named sprites of the draw list. A painter draws into the item's local frame:
// stage units, origin at the centre, the rectangle spanning (-w/2, -h/2) to (w/2, h/2), y down.
// Art that is costly to draw (gradients, textures, symbols) is rendered once per size bucket and
// tint into an offscreen canvas; flat shapes are drawn directly.
import { CardArt, CARD_COLORS, makeCanvas, roundRect, drawSymbol, FONT } from './cards.js';
import { ANIMALS } from './animals.js';

const COLOUR_INDEX = { blue: 0, green: 1, red: 2, yellow: 3 };
const CARD_VALUE = { block: 10, swap: 11, plus2: 12 };
const SEAT_COLOURS = [['#9d6cf5', '#4b2a9e'], ['#5fb8ff', '#1f62b8'], ['#2fcfb9', '#0f7467'], ['#ff7aa8', '#a8245a']];
const GOLD = ['#ffe08a', '#e0a93a', '#9a6a1a'];

const css = (r, g, b, a = 1) => `rgba(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)},${a})`;
const isWhite = (r, g, b) => r > 0.995 && g > 0.995 && b > 0.995;
const q8 = (x) => Math.round(Math.max(0, Math.min(1, x)) * 8);

function mix(hexA, hexB, t) {
  const pa = [1, 3, 5].map((i) => parseInt(hexA.slice(i, i + 2), 16));
  const pb = [1, 3, 5].map((i) => parseInt(hexB.slice(i, i + 2), 16));
  return `rgb(${pa.map((v, i) => Math.round(v + (pb[i] - v) * t)).join(',')})`;
}

function shade(r, g, b, k) { return css(Math.min(1, r * k), Math.min(1, g * k), Math.min(1, b * k)); }

// Size bucket in device pixels: quarter-octave steps.
function bucket(px) {
  const q = Math.ceil(Math.log2(Math.max(8, Math.min(2600, px))) * 4) / 4;
  return Math.round(Math.pow(2, q));
}

function glossyPill(ctx, w, h, top, bottom, radius, border = 'rgba(255,255,255,0.85)') {
  ctx.save();
  ctx.shadowColor = 'rgba(0,0,0,0.45)';
  ctx.shadowBlur = h * 0.18;
  ctx.shadowOffsetY = h * 0.06;
  roundRect(ctx, -w / 2, -h / 2, w, h, radius);
  const g = ctx.createLinearGradient(0, -h / 2, 0, h / 2);
  g.addColorStop(0, top);
  g.addColorStop(1, bottom);
  ctx.fillStyle = g;
  ctx.fill();
  ctx.restore();
  ctx.lineWidth = Math.max(2, h * 0.05);
  ctx.strokeStyle = border;
  roundRect(ctx, -w / 2 + ctx.lineWidth / 2, -h / 2 + ctx.lineWidth / 2, w - ctx.lineWidth, h - ctx.lineWidth, radius - ctx.lineWidth / 2);
  ctx.stroke();
  // upper sheen
  ctx.save();
  roundRect(ctx, -w / 2 + h * 0.1, -h / 2 + h * 0.08, w - h * 0.2, h * 0.42, Math.max(1, radius - h * 0.1));
  const s = ctx.createLinearGradient(0, -h / 2, 0, 0);
  s.addColorStop(0, 'rgba(255,255,255,0.45)');
  s.addColorStop(1, 'rgba(255,255,255,0.02)');
  ctx.fillStyle = s;
  ctx.fill();
  ctx.restore();
}

function disc(ctx, x, y, r, fill) {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.fillStyle = fill;
  ctx.fill();
}

// A disc at the origin lifted off the page by a soft shadow: the base of badges and emblems.
function raisedDisc(ctx, r, fill) {
  ctx.save();
  ctx.shadowColor = 'rgba(0,0,0,0.5)';
  ctx.shadowBlur = r * 0.2;
  disc(ctx, 0, 0, r, fill);
  ctx.restore();
}

function star(ctx, x, y, r, points, inner, fill) {
  ctx.beginPath();
  for (let i = 0; i < points * 2; i++) {
    const a = -Math.PI / 2 + (i * Math.PI) / points;
    const rr = i % 2 ? r * inner : r;
    ctx.lineTo(x + Math.cos(a) * rr, y + Math.sin(a) * rr);
  }
  ctx.closePath();
  ctx.fillStyle = fill;
  ctx.fill();
}

// A crescent: the disc minus a second disc shifted to the upper right (clipped to the first,
// so the part of the second disc outside it does not show).
export function crescent(ctx, x, y, r, fill) {
  ctx.save();
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.clip();
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.arc(x + r * 0.42, y - r * 0.22, r * 0.82, 0, Math.PI * 2, true);
  ctx.fillStyle = fill;
  ctx.fill('evenodd');
  ctx.restore();
}

// ---- flags of the league countries: simple shapes, recognisable at icon size ----------------
function stripes(ctx, w, h, colours, vertical) {
  colours.forEach((c, i) => {
    ctx.fillStyle = c;
    if (vertical) ctx.fillRect(-w / 2 + (w * i) / colours.length, -h / 2, w / colours.length + 0.5, h);
    else ctx.fillRect(-w / 2, -h / 2 + (h * i) / colours.length, w, h / colours.length + 0.5);
  });
}

function nordic(ctx, w, h, field, cross, inner) {
  ctx.fillStyle = field;
  ctx.fillRect(-w / 2, -h / 2, w, h);
  const t = h * 0.26, cx = -w / 2 + w * 0.36;
  ctx.fillStyle = cross;
  ctx.fillRect(-w / 2, -t / 2, w, t);
  ctx.fillRect(cx - t / 2, -h / 2, t, h);
  if (inner) {
    const u = t * 0.5;
    ctx.fillStyle = inner;
    ctx.fillRect(-w / 2, -u / 2, w, u);
    ctx.fillRect(cx - u / 2, -h / 2, u, h);
  }
}

const FLAGS = {
  argentina: (c, w, h) => { stripes(c, w, h, ['#74acdf', '#ffffff', '#74acdf']); star(c, 0, 0, h * 0.12, 12, 0.6, '#f6b40e'); },
  brazil: (c, w, h) => {
    c.fillStyle = '#009b3a'; c.fillRect(-w / 2, -h / 2, w, h);
    c.beginPath(); c.moveTo(0, -h * 0.4); c.lineTo(w * 0.42, 0); c.lineTo(0, h * 0.4); c.lineTo(-w * 0.42, 0); c.closePath();
    c.fillStyle = '#fedf00'; c.fill(); disc(c, 0, 0, h * 0.22, '#002776');
  },
  canada: (c, w, h) => {
    stripes(c, w, h, ['#d52b1e', '#ffffff', '#ffffff', '#d52b1e'], true);
    star(c, 0, h * 0.02, h * 0.24, 7, 0.5, '#d52b1e');
  },
  chile: (c, w, h) => {
    stripes(c, w, h, ['#ffffff', '#d52b1e']);
    c.fillStyle = '#0039a6'; c.fillRect(-w / 2, -h / 2, w / 3, h / 2);
    star(c, -w / 2 + w / 6, -h / 4, h * 0.12, 5, 0.4, '#ffffff');
  },
  egypt: (c, w, h) => { stripes(c, w, h, ['#ce1126', '#ffffff', '#000000']); star(c, 0, 0, h * 0.09, 5, 0.5, '#c09300'); },
  finland: (c, w, h) => nordic(c, w, h, '#ffffff', '#003580'),
  france: (c, w, h) => stripes(c, w, h, ['#0055a4', '#ffffff', '#ef4135'], true),
  germany: (c, w, h) => stripes(c, w, h, ['#000000', '#dd0000', '#ffce00']),
  ghana: (c, w, h) => { stripes(c, w, h, ['#ce1126', '#fcd116', '#006b3f']); star(c, 0, 0, h * 0.15, 5, 0.4, '#000000'); },
  greece: (c, w, h) => {
    stripes(c, w, h, ['#0d5eaf', '#ffffff', '#0d5eaf', '#ffffff', '#0d5eaf', '#ffffff', '#0d5eaf', '#ffffff', '#0d5eaf']);
    c.fillStyle = '#0d5eaf'; c.fillRect(-w / 2, -h / 2, h * 5 / 9, h * 5 / 9);
    c.fillStyle = '#ffffff'; c.fillRect(-w / 2, -h / 2 + h * 2 / 9, h * 5 / 9, h / 9); c.fillRect(-w / 2 + h * 2 / 9, -h / 2, h / 9, h * 5 / 9);
  },
  india: (c, w, h) => {
    stripes(c, w, h, ['#ff9933', '#ffffff', '#138808']);
    c.beginPath(); c.arc(0, 0, h * 0.12, 0, Math.PI * 2); c.lineWidth = h * 0.03; c.strokeStyle = '#000080'; c.stroke();
  },
  italy: (c, w, h) => stripes(c, w, h, ['#009246', '#ffffff', '#ce2b37'], true),
  japan: (c, w, h) => { c.fillStyle = '#ffffff'; c.fillRect(-w / 2, -h / 2, w, h); disc(c, 0, 0, h * 0.3, '#bc002d'); },
  kenya: (c, w, h) => {
    stripes(c, w, h, ['#000000', '#ffffff', '#bb0000', '#bb0000', '#ffffff', '#006600']);
    c.beginPath(); c.ellipse(0, 0, h * 0.14, h * 0.32, 0, 0, Math.PI * 2); c.fillStyle = '#bb0000'; c.fill();
  },
  mexico: (c, w, h) => { stripes(c, w, h, ['#006847', '#ffffff', '#ce1126'], true); disc(c, 0, 0, h * 0.13, '#8c5a2b'); },
  norway: (c, w, h) => nordic(c, w, h, '#ba0c2f', '#ffffff', '#00205b'),
  peru: (c, w, h) => stripes(c, w, h, ['#d91023', '#ffffff', '#d91023'], true),
  poland: (c, w, h) => stripes(c, w, h, ['#ffffff', '#dc143c']),
  portugal: (c, w, h) => {
    c.fillStyle = '#ff0000'; c.fillRect(-w / 2, -h / 2, w, h);
    c.fillStyle = '#006600'; c.fillRect(-w / 2, -h / 2, w * 0.4, h);
    disc(c, -w / 2 + w * 0.4, 0, h * 0.2, '#ffcc00'); disc(c, -w / 2 + w * 0.4, 0, h * 0.12, '#ff0000');
  },
  spain: (c, w, h) => { stripes(c, w, h, ['#aa151b', '#f1bf00', '#f1bf00', '#aa151b']); c.fillStyle = '#aa151b'; c.fillRect(-w * 0.28, -h * 0.12, w * 0.1, h * 0.24); },
  sweden: (c, w, h) => nordic(c, w, h, '#006aa7', '#fecc00'),
  thailand: (c, w, h) => stripes(c, w, h, ['#a51931', '#f4f5f8', '#2d2a4a', '#2d2a4a', '#f4f5f8', '#a51931']),
  turkey: (c, w, h) => {
    c.fillStyle = '#e30a17'; c.fillRect(-w / 2, -h / 2, w, h);
    disc(c, -w * 0.1, 0, h * 0.25, '#ffffff'); disc(c, -w * 0.05, 0, h * 0.2, '#e30a17');
    star(c, w * 0.12, 0, h * 0.11, 5, 0.4, '#ffffff');
  },
  vietnam: (c, w, h) => { c.fillStyle = '#da251d'; c.fillRect(-w / 2, -h / 2, w, h); star(c, 0, h * 0.03, h * 0.3, 5, 0.38, '#ffff00'); },
};

export class SpritePainter {
  constructor(cards = new CardArt()) {
    this.cards = cards;
    this.unknown = new Set();
    this.cache = new Map();
    this.flat = new Map();   // painted each frame: (ctx, w, h, tint) => void
    this.baked = new Map();  // painted once per size and tint into a canvas
    this.defineFlat();
    this.defineBaked();
  }

  // ---- shapes drawn every frame -----------------------------------------------------------
  defineFlat() {
    const F = this.flat;
    const rect = (ctx, w, h, t) => { ctx.fillStyle = t.fill; ctx.fillRect(-w / 2, -h / 2, w, h); };
    F.set('', rect);
    F.set('white', rect);
    F.set('name-plate', (ctx, w, h, t) => {
      roundRect(ctx, -w / 2, -h / 2, w, h, h / 2);
      ctx.fillStyle = t.fill;
      ctx.fill();
    });
  }

  // ---- art baked into offscreen canvases ----------------------------------------------------
  defineBaked() {
    const B = this.baked;
    B.set('table-background', (ctx, w, h) => {
      const g = ctx.createRadialGradient(0, -h * 0.02, w * 0.05, 0, 0, h * 0.62);
      g.addColorStop(0, '#2b3187');
      g.addColorStop(0.55, '#171a55');
      g.addColorStop(1, '#080a26');
      ctx.fillStyle = g;
      ctx.fillRect(-w / 2, -h / 2, w, h);
      // faint stars, placed by a fixed sequence so every size shows the same sky
      let s = 12345;
      const rnd = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
      for (let i = 0; i < 140; i++) {
        const x = (rnd() - 0.5) * w, y = (rnd() - 0.5) * h, r = (0.8 + rnd() * 2.2) * (w / 1080);
        disc(ctx, x, y, r, `rgba(255,255,255,${0.08 + rnd() * 0.25})`);
      }
      // soft light pools around the table and the hand
      const pool = ctx.createRadialGradient(0, h * 0.4, 0, 0, h * 0.4, w * 0.7);
      pool.addColorStop(0, 'rgba(120,140,255,0.18)');
      pool.addColorStop(1, 'rgba(120,140,255,0)');
      ctx.fillStyle = pool;
      ctx.fillRect(-w / 2, -h / 2, w, h);
    });
    B.set('menu-background', (ctx, w, h) => {
      B.get('table-background')(ctx, w, h);
      crescent(ctx, w * 0.28, -h * 0.36, w * 0.12, 'rgba(246,207,87,0.25)');
    });
    B.set('table', (ctx, w, h) => {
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
      // the pointer to the seat to play (rotation 0 points at the bottom seat)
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
      crescent(ctx, 0, 0, r * 0.16, 'rgba(255,232,160,0.16)');
    });
    B.set('table-ring', (ctx, w, h) => {
      // uneven dashes and a few sparkles, so the slow spin of the ring can be seen
      const r = Math.min(w, h) / 2 * 0.9;
      ctx.lineCap = 'round';
      const arcs = [[0.15, 1.25], [1.55, 2.2], [2.5, 3.9], [4.2, 4.75], [5.05, 5.95]];
      arcs.forEach(([a0, a1], i) => {
        ctx.beginPath();
        ctx.arc(0, 0, r, a0, a1);
        ctx.lineWidth = r * (i % 2 ? 0.022 : 0.035);
        ctx.strokeStyle = i % 2 ? 'rgba(255,255,255,0.22)' : 'rgba(255,232,160,0.32)';
        ctx.stroke();
      });
      for (const a of [1.4, 3.1, 5.0]) {
        ctx.save();
        ctx.shadowColor = 'rgba(255,236,170,0.9)';
        ctx.shadowBlur = r * 0.06;
        star(ctx, Math.cos(a) * r, Math.sin(a) * r, r * 0.06, 4, 0.35, 'rgba(255,240,190,0.85)');
        ctx.restore();
      }
    });
    B.set('direction-arrow', (ctx, w, h) => {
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
    });
    B.set('draw-pile', (ctx, w, h, t, px) => {
      // a few backs stacked with a slight offset
      const img = this.cards.get('back', px.h);
      for (let i = 3; i >= 0; i--) {
        ctx.save();
        ctx.shadowColor = 'rgba(0,0,0,0.35)';
        ctx.shadowBlur = w * 0.05;
        ctx.drawImage(img, -w / 2 + i * w * 0.025 - w * 0.03, -h / 2 - i * h * 0.02 + h * 0.03, w * 0.98, h * 0.98);
        ctx.restore();
      }
    });
    B.set('draw-pile-highlight', (ctx, w, h) => {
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
    });
    B.set('card-sign', (ctx, w, h) => {
      const s = Math.min(w, h) / 2;
      ctx.save();
      ctx.shadowColor = 'rgba(255,220,90,0.95)';
      ctx.shadowBlur = s * 0.6;
      star(ctx, 0, 0, s * 0.95, 4, 0.38, '#ffe27a');
      ctx.restore();
      disc(ctx, 0, 0, s * 0.18, '#ffffff');
    });
    B.set('card-number-centre', (ctx, w, h) => {
      const rx = w / 2 * 0.92, ry = h / 2 * 0.92;
      ctx.beginPath();
      ctx.moveTo(0, -ry); ctx.lineTo(rx, 0); ctx.lineTo(0, ry); ctx.lineTo(-rx, 0); ctx.closePath();
      ctx.lineJoin = 'round';
      ctx.fillStyle = 'rgba(10,12,40,0.28)';
      ctx.fill();
      ctx.lineWidth = Math.min(w, h) * 0.07;
      ctx.strokeStyle = 'rgba(255,255,255,0.92)';
      ctx.stroke();
    });
    B.set('mark-blocked', (ctx, w, h) => {
      const r = Math.min(w, h) / 2 * 0.9;
      raisedDisc(ctx, r, '#ffffff');
      disc(ctx, 0, 0, r * 0.86, '#e23a3c');
      drawSymbol(ctx, 10, 0, 0, r * 1.5, '#ffffff', 2);
    });
    B.set('mark-draw', (ctx, w, h) => {
      const s = Math.min(w, h);
      ctx.save();
      ctx.shadowColor = 'rgba(0,0,0,0.5)';
      ctx.shadowBlur = s * 0.1;
      const back = this.cards.get('back', s * 2);
      ctx.save(); ctx.rotate(-0.2); ctx.drawImage(back, -s * 0.3, -s * 0.38, s * 0.44, s * 0.64); ctx.restore();
      ctx.save(); ctx.rotate(0.15); ctx.drawImage(back, -s * 0.12, -s * 0.34, s * 0.44, s * 0.64); ctx.restore();
      ctx.restore();
      disc(ctx, s * 0.24, s * 0.24, s * 0.2, '#f3b90a');
      ctx.font = `900 ${s * 0.3}px ${FONT}`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillStyle = '#1c1c2c';
      ctx.fillText('+', s * 0.24, s * 0.25);
    });
    // The action displays in the middle of the table; their tint is the colour of the card.
    const symbolBadge = (value) => (ctx, w, h, t) => {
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
      if (value === 12 || value === 14) {
        ctx.font = `900 ${r * 0.62}px ${FONT}`;
        ctx.textAlign = 'center';
        ctx.textBaseline = 'middle';
        ctx.lineJoin = 'round';
        ctx.lineWidth = r * 0.08;
        ctx.strokeStyle = 'rgba(0,0,0,0.45)';
        ctx.strokeText(value === 12 ? '+2' : '+4', 0, r * 0.04);
        ctx.fillStyle = '#ffffff';
        ctx.fillText(value === 12 ? '+2' : '+4', 0, r * 0.04);
      } else {
        drawSymbol(ctx, value, 0, 0, r * 1.25, '#ffffff', 0);
      }
    };
    B.set('symbol-block', symbolBadge(10));
    B.set('symbol-swap', symbolBadge(11));
    B.set('symbol-plus2', symbolBadge(12));
    B.set('symbol-plus4', symbolBadge(14));
    B.set('symbol-fourcolor', (ctx, w, h) => {
      const r = Math.min(w, h) / 2;
      ctx.save();
      ctx.shadowColor = 'rgba(0,0,0,0.55)';
      ctx.shadowBlur = r * 0.18;
      disc(ctx, 0, 0, r * 0.92, '#ffffff');
      ctx.restore();
      drawSymbol(ctx, 13, 0, 0, r * 2.2, '#ffffff', 4);
    });
    B.set('symbol-swap-tint', (ctx, w, h, t) => {
      // the arrows of the Swap badge again, in the colour of the card played, inside the white ones
      const r = Math.min(w, h) / 2;
      if (t.white) return;
      ctx.save();
      ctx.scale(0.9, 0.9);
      drawSymbol(ctx, 11, 0, 0, r * 1.25, t.fill, 0);
      ctx.restore();
    });
    B.set('panel-colour', (ctx, w, h) => {
      ctx.save();
      ctx.shadowColor = 'rgba(0,0,0,0.6)';
      ctx.shadowBlur = w * 0.06;
      roundRect(ctx, -w / 2, -h / 2, w, h, w * 0.12);
      const g = ctx.createLinearGradient(0, -h / 2, 0, h / 2);
      g.addColorStop(0, 'rgba(40,44,110,0.96)');
      g.addColorStop(1, 'rgba(16,18,54,0.96)');
      ctx.fillStyle = g;
      ctx.fill();
      ctx.restore();
      ctx.lineWidth = w * 0.012;
      ctx.strokeStyle = 'rgba(255,232,160,0.55)';
      roundRect(ctx, -w / 2 + w * 0.02, -h / 2 + w * 0.02, w * 0.96, h * 0.96, w * 0.1);
      ctx.stroke();
    });
    for (const [name, idx] of Object.entries(COLOUR_INDEX)) {
      B.set('button-colour-' + name, (ctx, w, h) => {
        const base = CARD_COLORS[idx];
        glossyPill(ctx, w * 0.94, h * 0.94, mix(base, '#ffffff', 0.25), mix(base, '#000000', 0.25), w * 0.24);
      });
    }
    B.set('button-keep', (ctx, w, h) => glossyPill(ctx, w * 0.96, h * 0.9, '#5b6bd6', '#2c357f', h * 0.45));
    B.set('button-play', (ctx, w, h) => glossyPill(ctx, w * 0.96, h * 0.9, '#48d07a', '#178a45', h * 0.45));
    B.set('button', (ctx, w, h) => glossyPill(ctx, w * 0.96, h * 0.9, '#5b6bd6', '#2c357f', h * 0.4));
    B.set('button-ad', (ctx, w, h) => glossyPill(ctx, w * 0.96, h * 0.9, '#ffc94a', '#c98512', h * 0.4));
    B.set('button-round', (ctx, w, h, t) => {
      const top = t.white ? '#5b6bd6' : shade(t.r, t.g, t.b, 1.15);
      const bottom = t.white ? '#2c357f' : shade(t.r, t.g, t.b, 0.6);
      glossyPill(ctx, w * 0.94, h * 0.9, top, bottom, Math.min(w, h) * 0.3);
    });
    const roundIcon = (draw) => (ctx, w, h) => {
      const r = Math.min(w, h) / 2 * 0.86;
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
    B.set('button-exit', roundIcon((ctx, r) => {
      // a door with an arrow leaving it
      ctx.lineWidth = r * 0.13;
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      ctx.strokeStyle = '#ffffff';
      ctx.beginPath();
      ctx.moveTo(r * 0.05, -r * 0.45); ctx.lineTo(-r * 0.4, -r * 0.45); ctx.lineTo(-r * 0.4, r * 0.45); ctx.lineTo(r * 0.05, r * 0.45);
      ctx.stroke();
      ctx.beginPath();
      ctx.moveTo(-r * 0.1, 0); ctx.lineTo(r * 0.5, 0);
      ctx.moveTo(r * 0.28, -r * 0.22); ctx.lineTo(r * 0.5, 0); ctx.lineTo(r * 0.28, r * 0.22);
      ctx.stroke();
    }));
    B.set('button-setting', roundIcon((ctx, r) => {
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
    }));
    B.set('panel-status', (ctx, w, h) => {
      const g = ctx.createLinearGradient(-w / 2, 0, w / 2, 0);
      g.addColorStop(0, 'rgba(10,12,40,0)');
      g.addColorStop(0.2, 'rgba(10,12,40,0.78)');
      g.addColorStop(0.8, 'rgba(10,12,40,0.78)');
      g.addColorStop(1, 'rgba(10,12,40,0)');
      ctx.fillStyle = g;
      ctx.fillRect(-w / 2, -h / 2, w, h);
      const line = ctx.createLinearGradient(-w / 2, 0, w / 2, 0);
      line.addColorStop(0, 'rgba(255,220,120,0)');
      line.addColorStop(0.5, 'rgba(255,220,120,0.9)');
      line.addColorStop(1, 'rgba(255,220,120,0)');
      ctx.fillStyle = line;
      ctx.fillRect(-w / 2, -h / 2, w, Math.max(2, h * 0.03));
      ctx.fillRect(-w / 2, h / 2 - Math.max(2, h * 0.03), w, Math.max(2, h * 0.03));
    });
    B.set('panel-window', (ctx, w, h) => {
      B.get('panel-colour')(ctx, w, h);
    });
    B.set('panel-end', (ctx, w, h) => {
      const g = ctx.createLinearGradient(0, -h / 2, 0, h / 2);
      g.addColorStop(0, 'rgba(8,10,34,0.92)');
      g.addColorStop(0.5, 'rgba(20,24,72,0.9)');
      g.addColorStop(1, 'rgba(8,10,34,0.95)');
      ctx.fillStyle = g;
      ctx.fillRect(-w / 2, -h / 2, w, h);
      // a card-table frame behind the ranking
      const pw = w * 0.88, ph = h * 0.43, py = -h * 0.042; // below the title, around the four rows
      ctx.save();
      ctx.shadowColor = 'rgba(0,0,0,0.6)';
      ctx.shadowBlur = w * 0.04;
      roundRect(ctx, -pw / 2, py - ph / 2, pw, ph, w * 0.05);
      const pg = ctx.createLinearGradient(0, py - ph / 2, 0, py + ph / 2);
      pg.addColorStop(0, '#1f8a75');
      pg.addColorStop(1, '#0b4a40');
      ctx.fillStyle = pg;
      ctx.fill();
      ctx.restore();
      ctx.lineWidth = w * 0.01;
      ctx.strokeStyle = GOLD[1];
      roundRect(ctx, -pw / 2 + w * 0.012, py - ph / 2 + w * 0.012, pw - w * 0.024, ph - w * 0.024, w * 0.04);
      ctx.stroke();
      // confetti in the four colours along the top
      let s = 99;
      const rnd = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
      for (let i = 0; i < 70; i++) {
        ctx.save();
        ctx.translate((rnd() - 0.5) * w, -h / 2 + rnd() * h * 0.22);
        ctx.rotate(rnd() * Math.PI);
        ctx.fillStyle = CARD_COLORS[i % 4];
        ctx.globalAlpha = 0.5 + rnd() * 0.4;
        ctx.fillRect(-w * 0.008, -w * 0.016, w * 0.016, w * 0.032);
        ctx.restore();
      }
    });
    B.set('points-box', (ctx, w, h) => {
      roundRect(ctx, -w / 2, -h / 2, w, h, h * 0.3);
      ctx.fillStyle = 'rgba(6,8,30,0.55)';
      ctx.fill();
      ctx.lineWidth = Math.max(2, h * 0.04);
      ctx.strokeStyle = 'rgba(255,232,160,0.7)';
      ctx.stroke();
    });
    for (let i = 0; i < 4; i++) {
      B.set('icon-seat-' + i, (ctx, w, h) => {
        const r = Math.min(w, h) / 2 * 0.9;
        raisedDisc(ctx, r, '#ffffff');
        const g = ctx.createLinearGradient(0, -r, 0, r);
        g.addColorStop(0, SEAT_COLOURS[i][0]);
        g.addColorStop(1, SEAT_COLOURS[i][1]);
        disc(ctx, 0, 0, r * 0.88, g);
        ctx.save();
        ctx.beginPath();
        ctx.arc(0, 0, r * 0.88, 0, Math.PI * 2);
        ctx.clip();
        ctx.translate(0, r * 0.06);
        ANIMALS[i](ctx, r * 0.92);
        ctx.restore();
      });
    }
    B.set('icon-my-logo', (ctx, w, h) => {
      const r = Math.min(w, h) / 2 * 0.9;
      raisedDisc(ctx, r, '#ffe08a');
      const g = ctx.createRadialGradient(0, 0, r * 0.1, 0, 0, r);
      g.addColorStop(0, '#3d3f9a');
      g.addColorStop(1, '#121333');
      disc(ctx, 0, 0, r * 0.86, g);
      ctx.save();
      ctx.shadowColor = 'rgba(246,207,87,0.7)';
      ctx.shadowBlur = r * 0.25;
      crescent(ctx, -r * 0.05, r * 0.02, r * 0.5, '#f6cf57');
      ctx.restore();
    });
    for (const [country, draw] of Object.entries(FLAGS)) {
      B.set('flag-' + country, (ctx, w, h) => {
        const fw = Math.min(w, h), fh = fw;
        ctx.save();
        roundRect(ctx, -fw / 2, -fh / 2, fw, fh, fh * 0.12);
        ctx.clip();
        draw(ctx, fw, fh);
        ctx.restore();
        ctx.lineWidth = Math.max(1, fh * 0.04);
        ctx.strokeStyle = 'rgba(255,255,255,0.8)';
        roundRect(ctx, -fw / 2, -fh / 2, fw, fh, fh * 0.12);
        ctx.stroke();
      });
    }
  }

  // The card art a sprite name stands for: a card id for CardArt, or null.
  static cardKey(name) {
    if (name === 'card-back') return 'back';
    let m = /^card-number-(blue|green|red|yellow)$/.exec(name);
    if (m) return 'field_' + COLOUR_INDEX[m[1]];
    m = /^card-(block|swap|plus2)-(blue|green|red|yellow)$/.exec(name);
    if (m) return `${CARD_VALUE[m[1]]}_${COLOUR_INDEX[m[2]]}`;
    if (name === 'card-fourcolor') return '13_4';
    if (name === 'card-plus4') return '14_4';
    m = /(?:^|[^0-9])(\d{1,2}_\d)$/.exec(name);
    return m ? m[1] : null;
  }

  paintBaked(ctx, name, fn, w, h, pxW, pxH, tint) {
    const bw = bucket(pxW), bh = bucket(pxH);
    const key = `${name}|${bw}x${bh}|${tint.key}`;
    let img = this.cache.get(key);
    if (!img) {
      // art may spill past its rectangle (shadows, glows): give it a margin
      const pad = 0.25;
      const cw = Math.ceil(bw * (1 + 2 * pad)), ch = Math.ceil(bh * (1 + 2 * pad));
      const canvas = makeCanvas(cw, ch);
      const c = canvas.getContext('2d');
      c.translate(cw / 2, ch / 2);
      c.scale(bw / w, bh / h);
      fn(c, w, h, tint, { w: bw, h: bh });
      img = { canvas, pad };
      if (this.cache.size > 600) this.cache.clear(); // a size storm (resizing) must not grow without end
      this.cache.set(key, img);
    }
    const p = img.pad;
    ctx.drawImage(img.canvas, -w / 2 - w * p, -h / 2 - h * p, w * (1 + 2 * p), h * (1 + 2 * p));
  }

  // r, g, b: the item's tint; style: a gradient (over the tint) when the item has one.
  paint(ctx, sprite, r, g, b, style, w, h, pxW, pxH) {
    const white = isWhite(r, g, b);
    const tint = { r, g, b, white, fill: style || css(r, g, b), key: white ? 'w' : `${q8(r)}${q8(g)}${q8(b)}` };
    const flat = this.flat.get(sprite);
    if (flat) { flat(ctx, w, h, tint); return; }
    const card = SpritePainter.cardKey(sprite);
    if (card) {
      const img = this.cards.get(card, pxH, white ? null : [r, g, b]);
      if (img) ctx.drawImage(img, -w / 2, -h / 2, w, h);
      return;
    }
    const baked = this.baked.get(sprite);
    if (baked) { this.paintBaked(ctx, sprite, baked, w, h, pxW, pxH, tint); return; }
    if (!this.unknown.has(sprite)) {
      this.unknown.add(sprite);
      console.warn(`The sprite "${sprite}" has no painter in the web host; it shows as a plain rectangle.`);
    }
    ctx.fillStyle = tint.fill;
    ctx.fillRect(-w / 2, -h / 2, w, h);
  }
}
