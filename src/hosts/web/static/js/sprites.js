// Paints the named sprites of the draw list. A painter draws into the item's local frame:
// stage units, origin at the centre, the rectangle spanning (-w/2, -h/2) to (w/2, h/2), y down.
// Art that is costly to draw (gradients, textures, symbols) is rendered once per size bucket and
// tint into an offscreen canvas; flat shapes are drawn directly. The art itself lives in one
// module per family under sprites/ (cards, table, effect symbols, panels, buttons, icons, flags).
import { CardArt, cardKey, BAKED as CARD_PARTS } from './sprites/cards.js';
import { BAKED as TABLE } from './sprites/table.js';
import { BAKED as SYMBOLS } from './sprites/symbols.js';
import { BAKED as PANELS, FLAT as PANEL_SHAPES } from './sprites/panels.js';
import { BAKED as BUTTONS } from './sprites/buttons.js';
import { BAKED as ICONS } from './sprites/icons.js';
import { BAKED as FLAGS } from './sprites/flags.js';
import { css, makeCanvas } from './sprites/shapes.js';

const isWhite = (r, g, b) => r > 0.995 && g > 0.995 && b > 0.995;
const q8 = (x) => Math.round(Math.max(0, Math.min(1, x)) * 8);

// Size bucket in device pixels: quarter-octave steps.
function bucket(px) {
  const q = Math.ceil(Math.log2(Math.max(8, Math.min(2600, px))) * 4) / 4;
  return Math.round(Math.pow(2, q));
}

const rect = (ctx, w, h, t) => { ctx.fillStyle = t.fill; ctx.fillRect(-w / 2, -h / 2, w, h); };

export class SpritePainter {
  constructor(cards = new CardArt()) {
    this.cards = cards;
    this.unknown = new Set();
    this.cache = new Map();
    // painted each frame: (ctx, w, h, tint) => void
    this.flat = new Map(Object.entries({ '': rect, white: rect, ...PANEL_SHAPES }));
    // painted once per size and tint into a canvas: (ctx, w, h, tint, px, cardArt) => void
    this.baked = new Map();
    for (const family of [TABLE, CARD_PARTS, SYMBOLS, PANELS, BUTTONS, ICONS, FLAGS]) {
      for (const [name, fn] of Object.entries(family)) {
        if (this.baked.has(name)) console.warn(`The sprite "${name}" has two painters in the web host; the later one is used.`);
        this.baked.set(name, fn);
      }
    }
  }

  // Every sprite name with a painter of its own (card faces are found by cardKey).
  names() { return [...this.flat.keys(), ...this.baked.keys()]; }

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
      fn(c, w, h, tint, { w: bw, h: bh }, this.cards);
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
    const card = cardKey(sprite);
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
