// The main menu family: the mode tiles (plain and chosen), the name plate, the value chips and
// their icons, the energy badge on the play control, the panels' round controls, the name
// field and the league rows.
import { GOLD, disc, roundRect, star } from './shapes.js';

function tile(ctx, w, h, top, bottom, border, glow) {
  const r = Math.min(w, h) * 0.16;
  ctx.save();
  if (glow) {
    ctx.shadowColor = glow;
    ctx.shadowBlur = h * 0.16;
  } else {
    ctx.shadowColor = 'rgba(0,0,0,0.45)';
    ctx.shadowBlur = h * 0.08;
    ctx.shadowOffsetY = h * 0.03;
  }
  const g = ctx.createLinearGradient(0, -h / 2, 0, h / 2);
  g.addColorStop(0, top);
  g.addColorStop(1, bottom);
  roundRect(ctx, (-w / 2) * 0.94, (-h / 2) * 0.88, w * 0.94, h * 0.88, r);
  ctx.fillStyle = g;
  ctx.fill();
  ctx.restore();
  roundRect(ctx, (-w / 2) * 0.94, (-h / 2) * 0.88, w * 0.94, h * 0.88, r);
  ctx.lineWidth = Math.max(2, h * 0.03);
  ctx.strokeStyle = border;
  ctx.stroke();
}

const roundControl = (top, bottom, draw) => (ctx, w, h) => {
  const r = (Math.min(w, h) / 2) * 0.84;
  ctx.save();
  ctx.shadowColor = 'rgba(0,0,0,0.5)';
  ctx.shadowBlur = r * 0.25;
  ctx.shadowOffsetY = r * 0.08;
  const g = ctx.createLinearGradient(0, -r, 0, r);
  g.addColorStop(0, top);
  g.addColorStop(1, bottom);
  disc(ctx, 0, 0, r, g);
  ctx.restore();
  ctx.beginPath();
  ctx.arc(0, 0, r * 0.93, 0, Math.PI * 2);
  ctx.lineWidth = r * 0.08;
  ctx.strokeStyle = 'rgba(255,255,255,0.85)';
  ctx.stroke();
  ctx.strokeStyle = '#ffffff';
  ctx.fillStyle = '#ffffff';
  ctx.lineWidth = r * 0.18;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  draw(ctx, r);
};

function bolt(ctx, s, fill) {
  ctx.beginPath();
  ctx.moveTo(s * 0.12, -s * 0.5);
  ctx.lineTo(-s * 0.3, s * 0.08);
  ctx.lineTo(-s * 0.02, s * 0.08);
  ctx.lineTo(-s * 0.14, s * 0.5);
  ctx.lineTo(s * 0.32, -s * 0.1);
  ctx.lineTo(s * 0.04, -s * 0.1);
  ctx.closePath();
  ctx.fillStyle = fill;
  ctx.fill();
}

function cup(ctx, s) {
  const g = ctx.createLinearGradient(0, -s / 2, 0, s / 2);
  g.addColorStop(0, GOLD[0]);
  g.addColorStop(0.5, GOLD[1]);
  g.addColorStop(1, GOLD[2]);
  ctx.fillStyle = g;
  ctx.strokeStyle = g;
  ctx.beginPath();
  ctx.moveTo(-s * 0.3, -s * 0.38);
  ctx.lineTo(s * 0.3, -s * 0.38);
  ctx.quadraticCurveTo(s * 0.3, s * 0.08, 0, s * 0.12);
  ctx.quadraticCurveTo(-s * 0.3, s * 0.08, -s * 0.3, -s * 0.38);
  ctx.fill();
  ctx.lineWidth = s * 0.07;
  ctx.beginPath();
  ctx.arc(-s * 0.3, -s * 0.2, s * 0.13, Math.PI * 0.5, Math.PI * 1.5);
  ctx.arc(s * 0.3, -s * 0.2, s * 0.13, Math.PI * 1.5, Math.PI * 0.5);
  ctx.stroke();
  ctx.fillRect(-s * 0.06, s * 0.1, s * 0.12, s * 0.2);
  ctx.fillRect(-s * 0.22, s * 0.28, s * 0.44, s * 0.1);
}

export const BAKED = {
  'menu-mode': (ctx, w, h) => tile(ctx, w, h, '#2a3170', '#161a44', 'rgba(140,155,255,0.45)'),
  'menu-mode-selected': (ctx, w, h) => {
    tile(ctx, w, h, '#ff5a70', '#b3173a', '#ffffff', 'rgba(255,90,110,0.85)');
    // a tick in the top right corner: chosen, also without colour vision
    // small and in the corner, above the title's line (the layout keeps the title below it)
    const r = h * 0.1,
      x = (w / 2) * 0.94 - r * 1.4,
      y = (-h / 2) * 0.88 + r * 1.25;
    disc(ctx, x, y, r, '#ffffff');
    ctx.strokeStyle = '#d42748';
    ctx.lineWidth = r * 0.32;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.beginPath();
    ctx.moveTo(x - r * 0.45, y);
    ctx.lineTo(x - r * 0.1, y + r * 0.38);
    ctx.lineTo(x + r * 0.5, y - r * 0.35);
    ctx.stroke();
  },
  'menu-plate': (ctx, w, h) => tile(ctx, w, h, 'rgba(40,46,110,0.95)', 'rgba(22,26,68,0.95)', 'rgba(255,224,138,0.7)'),
  'menu-chip': (ctx, w, h) => {
    roundRect(ctx, (-w / 2) * 0.96, (-h / 2) * 0.86, w * 0.96, h * 0.86, h * 0.43);
    ctx.fillStyle = 'rgba(10,12,40,0.7)';
    ctx.fill();
    ctx.lineWidth = Math.max(2, h * 0.03);
    ctx.strokeStyle = 'rgba(140,155,255,0.5)';
    ctx.stroke();
  },
  'menu-energy-badge': (ctx, w, h) => {
    roundRect(ctx, (-w / 2) * 0.94, (-h / 2) * 0.8, w * 0.94, h * 0.8, h * 0.4);
    ctx.fillStyle = 'rgba(6,60,28,0.55)';
    ctx.fill();
  },
  'icon-energy': (ctx, w, h) => {
    const s = Math.min(w, h);
    disc(ctx, 0, 0, s * 0.46, '#ffcf3a');
    disc(ctx, 0, 0, s * 0.38, '#f29a12');
    bolt(ctx, s * 0.8, '#ffffff');
  },
  'icon-trophy': (ctx, w, h) => cup(ctx, Math.min(w, h) * 0.95),
  'icon-elo': (ctx, w, h) => {
    const s = Math.min(w, h);
    star(ctx, 0, 0, s * 0.46, 5, 0.45, GOLD[0]);
    star(ctx, 0, s * 0.02, s * 0.3, 5, 0.45, GOLD[1]);
  },
  'icon-league-lost': (ctx, w, h) => {
    const s = Math.min(w, h);
    ctx.globalAlpha = 0.45;
    cup(ctx, s * 0.9);
    ctx.globalAlpha = 1;
    ctx.strokeStyle = '#ff5a70';
    ctx.lineWidth = s * 0.08;
    ctx.lineCap = 'round';
    ctx.beginPath();
    ctx.moveTo(-s * 0.32, -s * 0.32);
    ctx.lineTo(s * 0.32, s * 0.32);
    ctx.stroke();
  },
  'button-close': roundControl('#ff6b7d', '#a81d38', (ctx, r) => {
    ctx.beginPath();
    ctx.moveTo(-r * 0.32, -r * 0.32);
    ctx.lineTo(r * 0.32, r * 0.32);
    ctx.moveTo(r * 0.32, -r * 0.32);
    ctx.lineTo(-r * 0.32, r * 0.32);
    ctx.stroke();
  }),
  'button-plus': roundControl('#ffcf3a', '#c27b0c', (ctx, r) => {
    ctx.beginPath();
    ctx.moveTo(-r * 0.4, 0);
    ctx.lineTo(r * 0.4, 0);
    ctx.moveTo(0, -r * 0.4);
    ctx.lineTo(0, r * 0.4);
    ctx.stroke();
  }),
  'button-arrow-left': roundControl('#5b6bd6', '#232a6a', (ctx, r) => {
    ctx.beginPath();
    ctx.moveTo(r * 0.16, -r * 0.4);
    ctx.lineTo(-r * 0.24, 0);
    ctx.lineTo(r * 0.16, r * 0.4);
    ctx.stroke();
  }),
  'button-arrow-right': roundControl('#5b6bd6', '#232a6a', (ctx, r) => {
    ctx.beginPath();
    ctx.moveTo(-r * 0.16, -r * 0.4);
    ctx.lineTo(r * 0.24, 0);
    ctx.lineTo(-r * 0.16, r * 0.4);
    ctx.stroke();
  }),
  'input-field': (ctx, w, h) => {
    roundRect(ctx, (-w / 2) * 0.97, (-h / 2) * 0.86, w * 0.97, h * 0.86, h * 0.2);
    ctx.fillStyle = '#f4f6ff';
    ctx.fill();
    ctx.lineWidth = Math.max(3, h * 0.04);
    ctx.strokeStyle = '#ffe08a';
    ctx.stroke();
  },
  'skin-frame': (ctx, w, h) => tile(ctx, w, h, '#323a86', '#1a1e52', 'rgba(255,224,138,0.8)'),
  'league-marker': (ctx, w, h, t) => {
    // in the league panel's tint: the current round's and the others'
    roundRect(ctx, (-w / 2) * 0.9, (-h / 2) * 0.92, w * 0.9, h * 0.92, w * 0.3);
    ctx.fillStyle = t.fill;
    ctx.fill();
  },
  'league-pointer': (ctx, w, h) => {
    ctx.beginPath();
    ctx.moveTo((-w / 2) * 0.9, (-h / 2) * 0.9);
    ctx.lineTo((w / 2) * 0.9, 0);
    ctx.lineTo((-w / 2) * 0.9, (h / 2) * 0.9);
    ctx.closePath();
    ctx.fillStyle = '#ffc94a';
    ctx.fill();
  },
  'league-seat': (ctx, w, h, t) => {
    // the player's seat of a later round, kept free: a ring with a dotted outline
    const r = (Math.min(w, h) / 2) * 0.86;
    disc(ctx, 0, 0, r, t.white ? 'rgba(255,255,255,0.12)' : t.fill);
    ctx.setLineDash([r * 0.25, r * 0.18]);
    ctx.lineWidth = r * 0.1;
    ctx.strokeStyle = 'rgba(255,255,255,0.7)';
    ctx.beginPath();
    ctx.arc(0, 0, r * 0.9, 0, Math.PI * 2);
    ctx.stroke();
    ctx.setLineDash([]);
  },
  'league-current': (ctx, w, h) => {
    roundRect(ctx, (-w / 2) * 0.98, (-h / 2) * 0.96, w * 0.98, h * 0.96, h * 0.16);
    ctx.lineWidth = Math.max(3, h * 0.035);
    ctx.strokeStyle = '#ffc94a';
    ctx.stroke();
  },
  'league-check': (ctx, w, h) => {
    const r = (Math.min(w, h) / 2) * 0.9;
    disc(ctx, 0, 0, r, '#34b252');
    ctx.strokeStyle = '#ffffff';
    ctx.lineWidth = r * 0.3;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.beginPath();
    ctx.moveTo(-r * 0.45, 0);
    ctx.lineTo(-r * 0.1, r * 0.38);
    ctx.lineTo(r * 0.5, -r * 0.35);
    ctx.stroke();
  },
};
