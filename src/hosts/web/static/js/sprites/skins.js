// The skin family of the skin chooser: nine cranes ("skin/crane/0" … "skin/crane/8") and
// eighteen boxes ("skin/box/0" … "skin/box/17"), each on a rounded square tile. Every crane has
// its own sky, paint and load on the hook; every box its own material and mark, so that two
// skins never look alike even as small thumbnails.
import { CARD_COLORS, FONT } from './cards.js';
import { crescent, disc, roundRect, star } from './shapes.js';

function tile(ctx, s, top, bottom) {
  roundRect(ctx, -s / 2, -s / 2, s, s, s * 0.14);
  const g = ctx.createLinearGradient(0, -s / 2, 0, s / 2);
  g.addColorStop(0, top);
  g.addColorStop(1, bottom);
  ctx.fillStyle = g;
  ctx.fill();
}

function heart(ctx, x, y, r, fill) {
  ctx.beginPath();
  ctx.moveTo(x, y + r * 0.9);
  ctx.bezierCurveTo(x - r * 1.4, y - r * 0.1, x - r * 0.6, y - r * 1.1, x, y - r * 0.35);
  ctx.bezierCurveTo(x + r * 0.6, y - r * 1.1, x + r * 1.4, y - r * 0.1, x, y + r * 0.9);
  ctx.fillStyle = fill;
  ctx.fill();
}

function diamond(ctx, x, y, r, fill) {
  ctx.beginPath();
  ctx.moveTo(x, y - r);
  ctx.lineTo(x + r * 0.7, y);
  ctx.lineTo(x, y + r);
  ctx.lineTo(x - r * 0.7, y);
  ctx.closePath();
  ctx.fillStyle = fill;
  ctx.fill();
}

// ---- cranes: a tower crane against a sky, its load on the hook ----

const LOADS = {
  crate: (c, x, y, r) => {
    c.fillStyle = '#b9793a';
    c.fillRect(x - r, y - r, r * 2, r * 2);
    c.strokeStyle = '#6e4218';
    c.lineWidth = r * 0.25;
    c.strokeRect(x - r, y - r, r * 2, r * 2);
  },
  ball: (c, x, y, r) => disc(c, x, y, r, '#e23a34'),
  star: (c, x, y, r) => star(c, x, y, r * 1.2, 5, 0.45, '#ffd23a'),
  heart: (c, x, y, r) => heart(c, x, y, r, '#ff5c8a'),
  moon: (c, x, y, r) => crescent(c, x, y, r * 1.2, '#f6cf57'),
  gem: (c, x, y, r) => diamond(c, x, y, r * 1.2, '#3ee0d0'),
  coin: (c, x, y, r) => {
    disc(c, x, y, r, '#e0a93a');
    disc(c, x, y, r * 0.7, '#ffe08a');
  },
  card: (c, x, y, r) => {
    roundRect(c, x - r * 0.7, y - r, r * 1.4, r * 2, r * 0.2);
    c.fillStyle = '#ffffff';
    c.fill();
    diamond(c, x, y, r * 0.6, '#2970e6');
  },
  bell: (c, x, y, r) => {
    c.beginPath();
    c.moveTo(x - r, y + r * 0.7);
    c.quadraticCurveTo(x - r * 0.8, y - r, x, y - r);
    c.quadraticCurveTo(x + r * 0.8, y - r, x + r, y + r * 0.7);
    c.closePath();
    c.fillStyle = '#c9cdf5';
    c.fill();
  },
};

// sky top, sky bottom, paint, trim, load
const CRANES = [
  ['#7cc8ff', '#d8f0ff', '#f6cc2c', '#222222', 'crate'],
  ['#ff9a5c', '#ffe1b8', '#e23a34', '#ffffff', 'ball'],
  ['#7de3b5', '#e6fff2', '#2970e6', '#ffffff', 'star'],
  ['#b79cf0', '#efe6ff', '#34b252', '#f6cc2c', 'heart'],
  ['#37b7b0', '#b9f1ea', '#ff8a1f', '#555b66', 'gem'],
  ['#151a4a', '#3c2f7a', '#ff7ad0', '#9d6cf5', 'moon'],
  ['#ff6f61', '#ffd36b', '#ffffff', '#d0312d', 'coin'],
  ['#f4ead2', '#d9c89e', '#1b1b1b', '#e0a93a', 'card'],
  ['#0c1440', '#23307e', null, '#ffffff', 'bell'],
];

function crane(ctx, s, [skyTop, skyBottom, paint, trim, load], i) {
  ctx.save();
  tile(ctx, s, skyTop, skyBottom);
  ctx.clip();
  const u = s / 100;
  // ground
  ctx.fillStyle = 'rgba(0,0,0,0.22)';
  ctx.fillRect(-s / 2, u * 34, s, s);
  const colourAt = (k) => (paint ? paint : CARD_COLORS[k % 4]);
  // mast: a lattice tower
  const mx = -u * 18,
    mw = u * 12,
    top = -u * 30,
    base = u * 36;
  ctx.fillStyle = colourAt(0);
  ctx.fillRect(mx - mw / 2, top, mw, base - top);
  ctx.strokeStyle = trim;
  ctx.lineWidth = u * 1.6;
  const seg = (base - top) / 6;
  ctx.beginPath();
  for (let k = 0; k < 6; k++) {
    const y0 = top + seg * k;
    ctx.moveTo(mx - mw / 2, y0);
    ctx.lineTo(mx + mw / 2, y0 + seg);
    ctx.moveTo(mx + mw / 2, y0);
    ctx.lineTo(mx - mw / 2, y0 + seg);
  }
  ctx.stroke();
  if (!paint)
    for (let k = 0; k < 6; k++) {
      ctx.fillStyle = colourAt(k);
      ctx.globalAlpha = 0.85;
      ctx.fillRect(mx - mw / 2, top + seg * k, mw, seg * 0.5);
    }
  ctx.globalAlpha = 1;
  // jib and counter-jib
  const jy = top - u * 4;
  ctx.fillStyle = colourAt(1);
  ctx.fillRect(mx - u * 26, jy, u * 80, u * 7);
  ctx.strokeStyle = trim;
  ctx.beginPath();
  for (let x = mx - u * 26; x < mx + u * 54; x += u * 7) {
    ctx.moveTo(x, jy + u * 7);
    ctx.lineTo(x + u * 3.5, jy);
    ctx.lineTo(x + u * 7, jy + u * 7);
  }
  ctx.stroke();
  // counterweight and cab
  ctx.fillStyle = trim;
  ctx.fillRect(mx - u * 26, jy + u * 7, u * 10, u * 8);
  ctx.fillStyle = colourAt(2);
  roundRect(ctx, mx + mw / 2 - u * 1, jy + u * 7, u * 11, u * 10, u * 2);
  ctx.fill();
  ctx.fillStyle = 'rgba(180,230,255,0.9)';
  ctx.fillRect(mx + mw / 2 + u * 2, jy + u * 9, u * 6, u * 4);
  // peak and ties
  ctx.strokeStyle = trim;
  ctx.lineWidth = u * 1.2;
  ctx.beginPath();
  ctx.moveTo(mx, jy - u * 12);
  ctx.lineTo(mx - u * 24, jy);
  ctx.moveTo(mx, jy - u * 12);
  ctx.lineTo(mx + u * 50, jy);
  ctx.stroke();
  ctx.fillStyle = colourAt(3);
  ctx.beginPath();
  ctx.moveTo(mx - u * 4, jy);
  ctx.lineTo(mx, jy - u * 13);
  ctx.lineTo(mx + u * 4, jy);
  ctx.closePath();
  ctx.fill();
  // trolley, cable, hook and load (each crane's hook hangs at its own length)
  const hx = mx + u * (30 + (i % 3) * 6),
    hy = jy + u * (26 + (i % 4) * 5);
  ctx.fillStyle = trim;
  ctx.fillRect(hx - u * 3, jy + u * 6, u * 6, u * 3);
  ctx.beginPath();
  ctx.moveTo(hx, jy + u * 9);
  ctx.lineTo(hx, hy);
  ctx.stroke();
  ctx.lineWidth = u * 1.8;
  ctx.beginPath();
  ctx.arc(hx, hy + u * 2.5, u * 2.5, -Math.PI / 2, Math.PI * 0.9);
  ctx.stroke();
  LOADS[load](ctx, hx, hy + u * 12, u * 7);
  ctx.restore();
  ctx.lineWidth = Math.max(1, s * 0.03);
  ctx.strokeStyle = 'rgba(255,255,255,0.85)';
  roundRect(ctx, -s / 2, -s / 2, s, s, s * 0.14);
  ctx.stroke();
}

// ---- boxes: one material and mark each ----

function face(ctx, r, fill, edge) {
  roundRect(ctx, -r, -r, r * 2, r * 2, r * 0.12);
  ctx.fillStyle = fill;
  ctx.fill();
  ctx.lineWidth = r * 0.08;
  ctx.strokeStyle = edge;
  ctx.stroke();
}

const grad = (ctx, r, a, b) => {
  const g = ctx.createLinearGradient(0, -r, 0, r);
  g.addColorStop(0, a);
  g.addColorStop(1, b);
  return g;
};

function clipFace(ctx, r, draw) {
  ctx.save();
  roundRect(ctx, -r, -r, r * 2, r * 2, r * 0.12);
  ctx.clip();
  draw();
  ctx.restore();
}

const BOXES = [
  // 0 wooden crate: planks and a cross brace
  (c, r) => {
    face(c, r, '#c58a4a', '#6e4218');
    c.strokeStyle = '#8a5526';
    c.lineWidth = r * 0.05;
    for (let k = -1; k <= 1; k++) {
      c.beginPath();
      c.moveTo(-r, k * r * 0.5);
      c.lineTo(r, k * r * 0.5);
      c.stroke();
    }
    c.lineWidth = r * 0.16;
    c.strokeStyle = '#9b6230';
    c.strokeRect(-r * 0.85, -r * 0.85, r * 1.7, r * 1.7);
    c.beginPath();
    c.moveTo(-r * 0.8, -r * 0.8);
    c.lineTo(r * 0.8, r * 0.8);
    c.stroke();
  },
  // 1 cardboard with tape and an up arrow
  (c, r) => {
    face(c, r, '#d6a86a', '#8c6430');
    c.fillStyle = '#e9cf9b';
    c.fillRect(-r * 0.18, -r, r * 0.36, r * 2);
    c.fillStyle = '#5a3c12';
    c.beginPath();
    c.moveTo(r * 0.55, -r * 0.55);
    c.lineTo(r * 0.8, -r * 0.2);
    c.lineTo(r * 0.3, -r * 0.2);
    c.closePath();
    c.fill();
    c.fillRect(r * 0.48, -r * 0.22, r * 0.14, r * 0.45);
  },
  // 2 gift: red with a gold ribbon and bow
  (c, r) => {
    face(c, r, grad(c, r, '#ff4d5e', '#b3142a'), '#7a0d1c');
    c.fillStyle = '#ffd23a';
    c.fillRect(-r * 0.16, -r, r * 0.32, r * 2);
    c.fillRect(-r, -r * 0.16, r * 2, r * 0.32);
    c.beginPath();
    c.ellipse(-r * 0.3, -r * 0.45, r * 0.3, r * 0.16, -0.5, 0, Math.PI * 2);
    c.ellipse(r * 0.3, -r * 0.45, r * 0.3, r * 0.16, 0.5, 0, Math.PI * 2);
    c.fill();
  },
  // 3 steel with rivets
  (c, r) => {
    face(c, r, grad(c, r, '#d9dee6', '#7b8594'), '#3f4650');
    for (const [x, y] of [
      [-1, -1],
      [1, -1],
      [-1, 1],
      [1, 1],
      [0, -1],
      [0, 1],
      [-1, 0],
      [1, 0],
    ])
      disc(c, x * r * 0.75, y * r * 0.75, r * 0.08, '#4a525e');
    c.strokeStyle = 'rgba(255,255,255,0.6)';
    c.lineWidth = r * 0.05;
    c.strokeRect(-r * 0.55, -r * 0.55, r * 1.1, r * 1.1);
  },
  // 4 ice cube
  (c, r) => {
    face(c, r, 'rgba(160,225,255,0.95)', '#5fb8ff');
    c.fillStyle = 'rgba(255,255,255,0.75)';
    c.beginPath();
    c.moveTo(-r * 0.75, -r * 0.2);
    c.lineTo(-r * 0.2, -r * 0.75);
    c.lineTo(-r * 0.05, -r * 0.6);
    c.lineTo(-r * 0.6, -r * 0.05);
    c.closePath();
    c.fill();
    disc(c, r * 0.45, r * 0.4, r * 0.1, 'rgba(255,255,255,0.8)');
  },
  // 5 gold block with a shine
  (c, r) => {
    face(c, r, grad(c, r, '#ffe08a', '#c48a1a'), '#8a5a0a');
    star(c, -r * 0.4, -r * 0.4, r * 0.3, 4, 0.25, '#ffffff');
    c.strokeStyle = '#fff3c4';
    c.lineWidth = r * 0.06;
    c.strokeRect(-r * 0.7, -r * 0.7, r * 1.4, r * 1.4);
  },
  // 6 stone with cracks
  (c, r) => {
    face(c, r, grad(c, r, '#a7a39a', '#6c685f'), '#3d3a34');
    c.strokeStyle = '#3d3a34';
    c.lineWidth = r * 0.06;
    c.beginPath();
    c.moveTo(-r * 0.6, -r);
    c.lineTo(-r * 0.3, -r * 0.3);
    c.lineTo(-r * 0.55, r * 0.2);
    c.moveTo(-r * 0.3, -r * 0.3);
    c.lineTo(r * 0.4, -r * 0.1);
    c.lineTo(r * 0.6, r * 0.7);
    c.stroke();
  },
  // 7 brick
  (c, r) =>
    clipFace(c, r, () => {
      c.fillStyle = '#e7dcc8';
      c.fillRect(-r, -r, r * 2, r * 2);
      const rows = 4,
        bh = (r * 2) / rows;
      for (let y = 0; y < rows; y++)
        for (let x = -1; x < 3; x++) {
          const off = y % 2 ? r * 0.5 : 0;
          c.fillStyle = (x + y) % 2 ? '#b5442c' : '#c9573a';
          c.fillRect(-r + x * r + off + r * 0.04, -r + y * bh + r * 0.04, r - r * 0.08, bh - r * 0.08);
        }
    }),
  // 8 chequer black and white
  (c, r) =>
    clipFace(c, r, () => {
      const n = 4,
        q = (r * 2) / n;
      for (let y = 0; y < n; y++)
        for (let x = 0; x < n; x++) {
          c.fillStyle = (x + y) % 2 ? '#111111' : '#f4f4f4';
          c.fillRect(-r + x * q, -r + y * q, q, q);
        }
    }),
  // 9 pink with polka dots
  (c, r) => {
    face(c, r, '#ff8fc1', '#c2457e');
    for (let y = -1; y <= 1; y++)
      for (let x = -1; x <= 1; x++) disc(c, x * r * 0.55 + (y % 2 ? r * 0.27 : 0), y * r * 0.55, r * 0.13, '#ffffff');
  },
  // 10 hazard stripes
  (c, r) =>
    clipFace(c, r, () => {
      c.fillStyle = '#f6cc2c';
      c.fillRect(-r, -r, r * 2, r * 2);
      c.fillStyle = '#1b1b1b';
      for (let k = -4; k < 4; k++) {
        c.beginPath();
        c.moveTo(k * r * 0.5, -r);
        c.lineTo(k * r * 0.5 + r * 0.25, -r);
        c.lineTo(k * r * 0.5 + r * 0.25 + r * 2, r);
        c.lineTo(k * r * 0.5 + r * 2, r);
        c.closePath();
        c.fill();
      }
    }),
  // 11 navy with a star
  (c, r) => {
    face(c, r, grad(c, r, '#2a3c8f', '#121c4f'), '#0a1030');
    star(c, 0, r * 0.05, r * 0.7, 5, 0.45, '#ffd23a');
  },
  // 12 white with a heart
  (c, r) => {
    face(c, r, '#fbf3f5', '#e0a0b0');
    heart(c, 0, r * 0.05, r * 0.55, '#e23a34');
  },
  // 13 orange question box
  (c, r) => {
    face(c, r, grad(c, r, '#ffb547', '#e0761a'), '#8a430a');
    c.fillStyle = '#ffffff';
    c.font = `900 ${r * 1.3}px ${FONT}`;
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    c.fillText('?', 0, r * 0.08);
    for (const [x, y] of [
      [-1, -1],
      [1, -1],
      [-1, 1],
      [1, 1],
    ])
      disc(c, x * r * 0.78, y * r * 0.78, r * 0.07, '#8a430a');
  },
  // 14 green jelly
  (c, r) => {
    face(c, r, grad(c, r, '#8cf07a', '#2f9e2a'), '#1f6a1c');
    c.fillStyle = 'rgba(255,255,255,0.55)';
    roundRect(c, -r * 0.75, -r * 0.8, r * 1.5, r * 0.45, r * 0.2);
    c.fill();
    disc(c, -r * 0.3, r * 0.2, r * 0.09, '#1f6a1c');
    disc(c, r * 0.3, r * 0.2, r * 0.09, '#1f6a1c');
    c.strokeStyle = '#1f6a1c';
    c.lineWidth = r * 0.07;
    c.beginPath();
    c.arc(0, r * 0.3, r * 0.25, 0.2 * Math.PI, 0.8 * Math.PI);
    c.stroke();
  },
  // 15 circuit board
  (c, r) => {
    face(c, r, '#0f5a3a', '#07301f');
    c.strokeStyle = '#e0c060';
    c.lineWidth = r * 0.06;
    c.beginPath();
    c.moveTo(-r, -r * 0.4);
    c.lineTo(-r * 0.3, -r * 0.4);
    c.lineTo(0, -r * 0.1);
    c.lineTo(r, -r * 0.1);
    c.moveTo(-r * 0.6, r);
    c.lineTo(-r * 0.6, r * 0.3);
    c.lineTo(r * 0.3, r * 0.3);
    c.lineTo(r * 0.3, -r * 0.7);
    c.stroke();
    for (const [x, y] of [
      [-0.3, -0.4],
      [0.3, 0.3],
      [-0.6, 0.3],
      [0.3, -0.7],
    ])
      disc(c, x * r, y * r, r * 0.1, '#e0c060');
    c.fillStyle = '#1b1b1b';
    c.fillRect(r * 0.35, r * 0.45, r * 0.45, r * 0.35);
  },
  // 16 the four card colours
  (c, r) =>
    clipFace(c, r, () => {
      CARD_COLORS.forEach((col, k) => {
        c.fillStyle = col;
        c.fillRect(k % 2 ? 0 : -r, k < 2 ? -r : 0, r, r);
      });
      disc(c, 0, 0, r * 0.35, '#ffffff');
    }),
  // 17 galaxy
  (c, r) => {
    const g = c.createRadialGradient(-r * 0.2, -r * 0.2, r * 0.1, 0, 0, r * 1.4);
    g.addColorStop(0, '#8a4fd8');
    g.addColorStop(1, '#120a33');
    face(c, r, g, '#05031a');
    for (const [x, y, s] of [
      [-0.6, -0.5, 0.12],
      [0.5, -0.6, 0.08],
      [0.2, 0.1, 0.16],
      [-0.4, 0.55, 0.09],
      [0.65, 0.55, 0.07],
    ])
      star(c, x * r, y * r, s * r, 4, 0.3, '#ffffff');
  },
];

export const BAKED = {};
CRANES.forEach((scheme, i) => {
  BAKED[`skin/crane/${i}`] = (ctx, w, h) => crane(ctx, Math.min(w, h), scheme, i);
});
BOXES.forEach((draw, i) => {
  BAKED[`skin/box/${i}`] = (ctx, w, h) => {
    const s = Math.min(w, h);
    ctx.save();
    ctx.shadowColor = 'rgba(0,0,0,0.45)';
    ctx.shadowBlur = s * 0.06;
    ctx.shadowOffsetY = s * 0.03;
    roundRect(ctx, -s * 0.4, -s * 0.4, s * 0.8, s * 0.8, s * 0.05);
    ctx.fillStyle = 'rgba(0,0,0,0.3)';
    ctx.fill();
    ctx.restore();
    draw(ctx, s * 0.4);
  };
});
