// Draws the application icons (a fan of cards on a night-blue tile) with signed distance fields
// and writes them as PNG files, so the repository holds no binary art.
import { deflateSync } from 'node:zlib';

const CRC_TABLE = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

export function encodePng(size, rgba) {
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    raw[y * (size * 4 + 1)] = 0;
    Buffer.from(rgba.buffer, y * size * 4, size * 4).copy(raw, y * (size * 4 + 1) + 1);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8;
  ihdr[9] = 6;
  ihdr[10] = 0;
  ihdr[11] = 0;
  ihdr[12] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// Signed distance to a rounded rectangle centred at the origin (half sizes hx, hy, corner r).
function sdRoundRect(x, y, hx, hy, r) {
  const qx = Math.abs(x) - hx + r,
    qy = Math.abs(y) - hy + r;
  return Math.hypot(Math.max(qx, 0), Math.max(qy, 0)) + Math.min(Math.max(qx, qy), 0) - r;
}

const hex = (h) => [parseInt(h.slice(1, 3), 16), parseInt(h.slice(3, 5), 16), parseInt(h.slice(5, 7), 16)];
const CARDS = [
  { angle: -0.42, dx: -0.15, color: hex('#1fa35a') },
  { angle: -0.14, dx: -0.05, color: hex('#f3b90a') },
  { angle: 0.14, dx: 0.05, color: hex('#e23a3c') },
  { angle: 0.42, dx: 0.15, color: hex('#1f6fe0') },
];

// Colour of the icon at (u, v) in [-1, 1]²; `bleed` fills the whole square (maskable icons).
function shade(u, v, bleed, scale) {
  let col = [0, 0, 0],
    alpha = 0;
  const over = (c, a) => {
    col = col.map((x, i) => x * (1 - a) + c[i] * a);
    alpha = alpha * (1 - a) + a;
  };
  const tile = bleed ? -1 : sdRoundRect(u, v, 0.94, 0.94, 0.36);
  if (tile < 0) {
    const r = Math.hypot(u, v + 0.2);
    const t = Math.min(1, r / 1.4);
    over([61 * (1 - t) + 18 * t, 63 * (1 - t) + 19 * t, 154 * (1 - t) + 51 * t], 1);
  }
  const s = scale;
  for (const card of CARDS) {
    // rotate about a pivot below the fan so the cards spread like a hand
    const px = 0,
      py = 0.9 * s;
    let x = u - px - card.dx * s,
      y = v - py;
    const c = Math.cos(-card.angle),
      sn = Math.sin(-card.angle);
    const rx = x * c - y * sn,
      ry = x * sn + y * c + 0.9 * s;
    const cy = ry + 0.02 * s;
    const d = sdRoundRect(rx, cy, 0.3 * s, 0.44 * s, 0.07 * s);
    const shadow = sdRoundRect(rx + 0.03 * s, cy - 0.03 * s, 0.3 * s, 0.44 * s, 0.07 * s);
    if (shadow < 0.04 * s) over([0, 0, 0], 0.25 * Math.min(1, (0.04 * s - shadow) / (0.04 * s)));
    if (d < 0) {
      const inner = sdRoundRect(rx, cy, 0.25 * s, 0.39 * s, 0.05 * s);
      over(inner < 0 ? card.color : [251, 251, 248], 1);
      // the top card carries the white diamond
      if (card === CARDS[CARDS.length - 1] && Math.abs(rx) / (0.19 * s) + Math.abs(cy) / (0.27 * s) < 1)
        over([255, 255, 255], 1);
    }
  }
  return [col, alpha];
}

export function drawIcon(size, { bleed = false } = {}) {
  const rgba = new Uint8Array(size * size * 4);
  const ss = 3;
  const scale = bleed ? 0.72 : 0.92; // maskable icons keep the art inside the safe circle
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let r = 0,
        g = 0,
        b = 0,
        a = 0;
      for (let j = 0; j < ss; j++) {
        for (let i = 0; i < ss; i++) {
          const u = ((x + (i + 0.5) / ss) / size) * 2 - 1;
          const v = ((y + (j + 0.5) / ss) / size) * 2 - 1;
          const [c, al] = shade(u, v, bleed, scale);
          r += c[0] * al;
          g += c[1] * al;
          b += c[2] * al;
          a += al;
        }
      }
      const n = ss * ss,
        o = (y * size + x) * 4;
      rgba[o] = a ? Math.round(r / a) : 0;
      rgba[o + 1] = a ? Math.round(g / a) : 0;
      rgba[o + 2] = a ? Math.round(b / a) : 0;
      rgba[o + 3] = Math.round((a / n) * 255);
    }
  }
  return encodePng(size, rgba);
}
