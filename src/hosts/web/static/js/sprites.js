// Paints the named sprites of the draw list. A painter draws into the item's local frame:
// stage units, origin at the centre, the rectangle spanning (-w/2, -h/2) to (w/2, h/2), y down.
// Art that is costly to draw (gradients, textures, symbols, shadows) is rendered once per size
// and tint into an offscreen canvas; flat shapes are drawn directly. An item that keeps its size
// gets art at exactly its size in device pixels, blitted onto whole pixels (no resampling, the
// cheapest copy there is); one that grows or shrinks uses art in size steps. The art itself lives in one
// module per family under sprites/ (cards, table, effect symbols, panels, buttons, icons, flags,
// skins, the logo scene, the covers of the more-games table, menu).
import { CardArt, cardKey, BAKED as CARD_PARTS } from './sprites/cards.js';
import {
  BAKED as TABLE,
  FLAT as TABLE_SHAPES,
  PARTS as TABLE_PARTS,
  SPILL as TABLE_SPILL,
  TURN_MOVES,
} from './sprites/table.js';
import { BAKED as SYMBOLS } from './sprites/symbols.js';
import { BAKED as PANELS, FLAT as PANEL_SHAPES } from './sprites/panels.js';
import { BAKED as BUTTONS } from './sprites/buttons.js';
import { BAKED as ICONS } from './sprites/icons.js';
import { BAKED as FLAGS } from './sprites/flags.js';
import { BAKED as SKINS } from './sprites/skins.js';
import { BAKED as LOGO } from './sprites/logo.js';
import { BAKED as COVERS } from './sprites/covers.js';
import { BAKED as SETTINGS } from './sprites/settings.js';
import { BAKED as MENU } from './sprites/menu.js';
import { css, makeCanvas } from './sprites/shapes.js';

const isWhite = (r, g, b) => r > 0.995 && g > 0.995 && b > 0.995;
const q8 = (x) => Math.round(Math.max(0, Math.min(1, x)) * 8);
// what baked art that takes a tint is told apart by: white, or each channel in eighths
const tintKey = (r, g, b) => (isWhite(r, g, b) ? 'w' : `${q8(r)}${q8(g)}${q8(b)}`);

// Size bucket in device pixels: quarter-octave steps.
function bucket(px) {
  const q = Math.ceil(Math.log2(Math.max(8, Math.min(2600, px))) * 4) / 4;
  return Math.round(Math.pow(2, q));
}

const rect = (ctx, w, h, t) => {
  ctx.fillStyle = t.fill;
  ctx.fillRect(-w / 2, -h / 2, w, h);
};

// The size step i quarter-octaves from the step b (a value of bucket), or 0 below the least.
function nextStep(b, i) {
  if (!i) return b;
  const s = Math.round(Math.pow(2, Math.round(Math.log2(b) * 4) / 4 + i / 4));
  return s >= 8 && s <= bucket(2600) ? s : 0;
}

// Art baked into a canvas may spill this far past its rectangle (shadows, glows), per side, as a
// fraction of the rectangle's width and height.
const PAD = 0.25;
// The largest art (device pixels) whose neighbouring size steps are made ahead.
const AHEAD_MAX_PIXELS = 400 * 400;
const FULL_SPILL = [PAD, PAD, PAD, PAD, Infinity],
  NO_SPILL = [0, 0, 0, 0, Infinity];

// A whole-pixel step: 0, 1 or -1 when v is within a hair of one, else NaN.
const step = (v) => (Math.abs(v) < 1e-3 ? 0 : Math.abs(Math.abs(v) - 1) < 0.01 ? Math.sign(v) : NaN);

// Draws img with its top-left corner at (x, y) of the local frame, k local units per image pixel
// (kx across, ky down). When that lands the image's pixels one to one on the screen's, upright,
// turned by quarter turns or mirrored, it is snapped to whole pixels so the copy needs no filter.
// Only the part [sx, sy, sw, sh] of the image that holds art is drawn (the rest is clear).
export function blit(ctx, img, x, y, kx, ky, [sx, sy, sw, sh] = [0, 0, img.width, img.height]) {
  if (sw <= 0 || sh <= 0) return;
  x += sx * kx;
  y += sy * ky;
  const m = ctx.getTransform();
  const A = step(m.a * kx),
    B = step(m.b * kx),
    C = step(m.c * ky),
    D = step(m.d * ky);
  if (Number.isNaN(A + B + C + D) || A * D - B * C === 0) {
    ctx.drawImage(img, sx, sy, sw, sh, x, y, sw * kx, sh * ky);
    return;
  }
  // a corner on a half pixel rounds the same way whatever the rounding noise of the item's map
  const snap = (v) => Math.round(v + 1 / 64);
  ctx.setTransform(A, B, C, D, snap(m.a * x + m.c * y + m.e), snap(m.b * x + m.d * y + m.f));
  ctx.drawImage(img, sx, sy, sw, sh, 0, 0, sw, sh);
  ctx.setTransform(m);
}

export class SpritePainter {
  constructor(cards = new CardArt()) {
    this.cards = cards;
    this.unknown = new Set();
    this.cache = new Map();
    // size steps to bake in idle time (see paintBaked), and their keys
    this.stepsAhead = [];
    this.stepsQueued = new Set();
    this.spills = new Map();
    // painted each frame: (ctx, w, h, tint) => void
    this.flat = new Map(Object.entries({ '': rect, white: rect, ...PANEL_SHAPES, ...TABLE_SHAPES }));
    this.flatSpill = new Map(Object.entries(TABLE_SPILL).map(([name, [v, reach]]) => [name, [v, v, v, v, reach]]));
    // painted as baked parts over each other: name => [[part, upright], ...]
    this.parts = new Map(Object.entries(TABLE_PARTS));
    // where a turn changes a sprite: (w, h) => [[angle, radius, reach], ...]
    this.turnMoves = new Map(Object.entries(TURN_MOVES));
    // painted once per size and tint into a canvas: (ctx, w, h, tint, px, cardArt) => void
    this.baked = new Map();
    for (const family of [
      TABLE,
      CARD_PARTS,
      SYMBOLS,
      PANELS,
      BUTTONS,
      ICONS,
      FLAGS,
      SKINS,
      LOGO,
      COVERS,
      SETTINGS,
      MENU,
    ]) {
      for (const [name, fn] of Object.entries(family)) {
        if (this.baked.has(name))
          console.warn(`The sprite "${name}" has two painters in the web host; the later one is used.`);
        this.baked.set(name, fn);
      }
    }
  }

  // Whether a sprite looks the same whatever its item's tint: baked art whose painter takes no
  // tint (an arrow function declaring fewer than four parameters cannot read it), or parts that
  // are all so. Such art is baked once for every tint, and an item that changes only its tint
  // is not painted again (the logo scene's backdrop changes its tint every frame).
  tintFree(name) {
    const parts = this.parts.get(name);
    if (parts) return parts.every(([part]) => this.tintFree(part));
    const fn = this.baked.get(name);
    return !!fn && fn.length < 4;
  }

  // Every sprite name with a painter of its own (card faces are found by cardKey).
  names() {
    return [...this.flat.keys(), ...this.parts.keys(), ...this.baked.keys()];
  }

  // How far past its rectangle a sprite may paint: [left, top, right, bottom] as fractions of
  // its width and height, and its reach from the centre in halves of the rectangle, measured on
  // its baked art (until it is baked: the whole margin).
  spill(name) {
    const parts = this.parts.get(name);
    if (parts) return parts.map(([part]) => this.spill(part)).reduce((p, q) => p.map((v, i) => Math.max(v, q[i])));
    if (!this.baked.has(name)) return this.flatSpill.get(name) || NO_SPILL;
    return this.spills.get(name) || FULL_SPILL;
  }

  // Measures how far the art in canvas reaches past the rectangle, keeping the widest seen.
  measureSpill(name, canvas, bw, bh) {
    const { width: cw, height: ch } = canvas;
    const data = canvas.getContext('2d').getImageData(0, 0, cw, ch).data;
    const rowEmpty = (y) => {
      for (let x = 0, i = y * cw * 4 + 3; x < cw; x++, i += 4) if (data[i]) return false;
      return true;
    };
    const colEmpty = (x, y0, y1) => {
      for (let y = y0, i = (y0 * cw + x) * 4 + 3; y < y1; y++, i += cw * 4) if (data[i]) return false;
      return true;
    };
    let top = 0,
      bottom = ch,
      left = 0,
      right = cw;
    while (top < bottom && rowEmpty(top)) top++;
    while (bottom > top && rowEmpty(bottom - 1)) bottom--;
    while (left < right && colEmpty(left, top, bottom)) left++;
    while (right > left && colEmpty(right - 1, top, bottom)) right--;
    const x0 = (cw - bw) / 2,
      y0 = (ch - bh) / 2;
    // the reach from the centre, in halves of the rectangle (1: its edge), from the outermost
    // art of each row: round art that turns then needs only the box of its circle
    let reach = 0;
    for (let y = top; y < bottom; y++) {
      let l = left,
        r = right - 1;
      while (l <= r && !data[(y * cw + l) * 4 + 3]) l++;
      while (r > l && !data[(y * cw + r) * 4 + 3]) r--;
      if (l > r) continue;
      const v = Math.max(Math.abs(y - ch / 2), Math.abs(y + 1 - ch / 2)) / (bh / 2);
      const u = Math.max(Math.abs(l - cw / 2), Math.abs(r + 1 - cw / 2)) / (bw / 2);
      reach = Math.max(reach, Math.hypot(u, v));
    }
    const m = [(x0 - left) / bw, (y0 - top) / bh, (right - x0 - bw) / bw, (bottom - y0 - bh) / bh, reach].map((v) =>
      Math.max(0, v),
    );
    const had = this.spills.get(name);
    this.spills.set(name, had ? had.map((v, i) => Math.max(v, m[i])) : m);
    return [left, top, right - left, bottom - top];
  }

  // Baked art is found by name, size in device pixels and, for a painter that takes one, tint.
  bakedKey(name, fn, bw, bh, tint) {
    return `${name}|${bw}x${bh}|${fn.length < 4 ? '' : tint.key}`;
  }

  // Paints the art of a w x h item into a canvas, bw x bh device pixels and its margin, and
  // keeps it under key.
  bake(key, name, fn, w, h, bw, bh, tint) {
    const cw = Math.ceil(bw * (1 + 2 * PAD)),
      ch = Math.ceil(bh * (1 + 2 * PAD));
    const canvas = makeCanvas(cw, ch);
    const c = canvas.getContext('2d');
    c.translate(cw / 2, ch / 2);
    c.scale(bw / w, bh / h);
    fn(c, w, h, tint, { w: bw, h: bh }, this.cards);
    const baked = { canvas, art: this.measureSpill(name, canvas, bw, bh) };
    if (this.cache.size > 1000) this.cache.clear(); // a size storm (resizing) must not grow without end
    this.cache.set(key, baked);
    return baked;
  }

  // Makes size steps ahead while idle time lasts (timeLeft: ms, at least `least` of it left for
  // each); true while some are left.
  prepare(timeLeft, least = 4) {
    while (this.stepsAhead.length && timeLeft() > least) this.stepsAhead.shift()();
    return this.stepsAhead.length > 0;
  }

  paintBaked(ctx, name, fn, w, h, pxW, pxH, tint, exact) {
    const bw = exact ? Math.max(1, Math.round(pxW)) : bucket(pxW),
      bh = exact ? Math.max(1, Math.round(pxH)) : bucket(pxH);
    const key = this.bakedKey(name, fn, bw, bh, tint);
    let baked = this.cache.get(key);
    if (!baked) {
      baked = this.bake(key, name, fn, w, h, bw, bh, tint);
      // An item that grows, shrinks or turns edge-on goes on through the size steps next to
      // this one: they are made in idle time, before it gets there. Not for art of a large
      // part of the screen (a background, a panel's window): it does not grow, and one of its
      // steps costs an idle period tens of milliseconds, a frame missed.
      if (!exact && bw * bh <= AHEAD_MAX_PIXELS) {
        for (const [i, j] of [
          [1, 0],
          [-1, 0],
          [0, 1],
          [0, -1],
          [1, 1],
          [-1, -1],
        ]) {
          const sw = nextStep(bw, i),
            sh = nextStep(bh, j);
          const k = this.bakedKey(name, fn, sw, sh, tint);
          if (sw && sh && !this.cache.has(k) && !this.stepsQueued.has(k)) {
            this.stepsQueued.add(k);
            this.stepsAhead.push(() => {
              this.stepsQueued.delete(k);
              if (!this.cache.has(k)) this.bake(k, name, fn, w, h, sw, sh, tint);
            });
          }
        }
      }
    }
    const kx = w / bw,
      ky = h / bh,
      { canvas } = baked;
    blit(ctx, canvas, (-canvas.width / 2) * kx, (-canvas.height / 2) * ky, kx, ky, baked.art);
  }

  // Whether a sprite's art is made at exactly pxW x pxH: a card's face or baked art (shapes
  // are filled each frame).
  exactReady(sprite, r, g, b, pxW, pxH) {
    const card = cardKey(sprite);
    if (card) return this.cards.has(card, pxH, isWhite(r, g, b) ? null : [r, g, b], Math.max(1, Math.round(pxW)));
    const bw = Math.max(1, Math.round(pxW)),
      bh = Math.max(1, Math.round(pxH));
    const tint = { key: tintKey(r, g, b) };
    const parts = this.parts.get(sprite);
    const names = parts ? parts.map(([part]) => part) : [sprite];
    return names.every((name) => {
      const fn = this.baked.get(name);
      return !fn || this.cache.has(this.bakedKey(name, fn, bw, bh, tint));
    });
  }

  // r, g, b: the item's tint; style: a gradient (over the tint) when the item has one; exact:
  // the item keeps its size in pixels, so its art is made at that size.
  paint(ctx, sprite, r, g, b, style, w, h, pxW, pxH, exact = false) {
    const white = isWhite(r, g, b);
    const tint = { r, g, b, white, fill: style || css(r, g, b), key: tintKey(r, g, b) };
    const flat = this.flat.get(sprite);
    if (flat) {
      flat(ctx, w, h, tint);
      return;
    }
    const parts = this.parts.get(sprite);
    if (parts) {
      const m = ctx.getTransform();
      for (const [part, upright] of parts) {
        // upright: the item's scale without its turn
        if (upright) ctx.setTransform(Math.hypot(m.a, m.b), 0, 0, Math.hypot(m.c, m.d), m.e, m.f);
        this.paintBaked(ctx, part, this.baked.get(part), w, h, pxW, pxH, tint, exact);
        ctx.setTransform(m);
      }
      return;
    }
    const card = cardKey(sprite);
    if (card) {
      if (exact && white) this.cards.rests(Math.max(1, Math.round(pxW)), Math.max(1, Math.round(pxH)));
      const img = this.cards.get(card, pxH, white ? null : [r, g, b], exact ? Math.max(1, Math.round(pxW)) : 0);
      if (img) blit(ctx, img, -w / 2, -h / 2, w / img.width, h / img.height);
      return;
    }
    const baked = this.baked.get(sprite);
    if (baked) {
      this.paintBaked(ctx, sprite, baked, w, h, pxW, pxH, tint, exact);
      return;
    }
    if (!this.unknown.has(sprite)) {
      this.unknown.add(sprite);
      console.warn(`The sprite "${sprite}" has no painter in the web host; it shows as a plain rectangle.`);
    }
    ctx.fillStyle = tint.fill;
    ctx.fillRect(-w / 2, -h / 2, w, h);
  }
}
