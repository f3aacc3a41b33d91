// Paints the engine's draw list with Canvas 2D, in list order. Each item carries the affine map
// of its unit square in stage units (1080 x 1920, y down); the painter adds the stage-to-screen
// scale and paints images by sprite name (sprites.js) and labels with the canvas text API.
import { CardArt } from './sprites/cards.js';
import { SpritePainter, blit } from './sprites.js';
import { makeCanvas } from './sprites/shapes.js';
import { PixelCache } from './pixelcache.js';

export const STAGE_W = 1080;
export const STAGE_H = 1920;

// The draw record as this page reads it: word index, kind and word count of each field, named as
// in the module (DrawItem). checkDrawLayout holds them against the module's own table at boot.
const FIELDS = {
  objectId: [0, 'u32'],
  kind: [1, 'u32'],
  x: [2, 'f32'],
  y: [3, 'f32'],
  width: [4, 'f32'],
  height: [5, 'f32'],
  rotation: [6, 'f32'],
  a: [7, 'f32'],
  b: [8, 'f32'],
  c: [9, 'f32'],
  d: [10, 'f32'],
  e: [11, 'f32'],
  f: [12, 'f32'],
  color: [13, 'f32', 4],
  gradientTop: [17, 'f32', 4],
  gradientBottom: [21, 'f32', 4],
  flags: [25, 'u32'],
  spriteOffset: [26, 'u32'],
  spriteLength: [27, 'u32'],
  textOffset: [28, 'u32'],
  textLength: [29, 'u32'],
  fontSize: [30, 'f32'],
  alignment: [31, 'u32'],
  fillAmount: [32, 'f32'],
  depth: [33, 'u32'],
};
export const F = Object.fromEntries(Object.entries(FIELDS).map(([name, [index]]) => [name, index]));
export const ITEM_WORDS = 34;
const VALUES = { kindImage: 1, kindText: 2, flagGradient: 1, flagBold: 2, flagGradientHorizontal: 4 };
const KIND_IMAGE = VALUES.kindImage,
  KIND_TEXT = VALUES.kindText;
const FLAG_GRADIENT = VALUES.flagGradient,
  FLAG_BOLD = VALUES.flagBold,
  FLAG_GRADIENT_H = VALUES.flagGradientHorizontal;

// Compares the module's description of its draw record ({ size, fields: [{ name, offset, kind,
// count }], values }) with what the page reads. Returns the mismatches in plain words; none
// means the page reads every field where the module writes it.
export function checkDrawLayout(layout) {
  const problems = [];
  if (!layout || !Array.isArray(layout.fields)) return ['the game module does not describe its draw records'];
  if (layout.size !== ITEM_WORDS * 4)
    problems.push(`a draw record is ${layout.size} bytes in the game module, the page reads ${ITEM_WORDS * 4}`);
  const byName = new Map(layout.fields.map((f) => [f.name, f]));
  for (const [name, [index, kind, count = 1]] of Object.entries(FIELDS)) {
    const m = byName.get(name);
    if (!m) {
      problems.push(`the field "${name}" is missing from the game module`);
      continue;
    }
    if (m.offset !== index * 4)
      problems.push(`"${name}" is at byte ${m.offset} in the game module, the page reads byte ${index * 4}`);
    if (m.kind !== kind) problems.push(`"${name}" is ${m.kind} in the game module, the page reads ${kind}`);
    if (m.count !== count) problems.push(`"${name}" has ${m.count} words in the game module, the page reads ${count}`);
  }
  for (const [name, value] of Object.entries(VALUES)) {
    const m = layout.values ? layout.values[name] : undefined;
    if (m !== value) problems.push(`the value "${name}" is ${m} in the game module, the page uses ${value}`);
  }
  return problems;
}
const TEXT_FONT = '"Segoe UI", Roboto, "Helvetica Neue", "Liberation Sans", "DejaVu Sans", Arial, sans-serif';

export function stageFit(width, height) {
  const scale = Math.min(width / STAGE_W, height / STAGE_H);
  return { scale, ox: (width - STAGE_W * scale) / 2, oy: (height - STAGE_H * scale) / 2 };
}

// Frames an item's size holds before its art is made at exactly that size (see paint).
const SETTLE = 4;

const css = (r, g, b, a = 1) => `rgba(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)},${a})`;

// Integer device-pixel rectangles [x0, y0, x1, y1] of the area to paint again.
const overlaps = (p, q) => p[0] < q[2] && q[0] < p[2] && p[1] < q[3] && q[1] < p[3];
function mergeRects(rects) {
  // rects that touch become their bounding box, until none touch
  for (let merged = true; merged;) {
    merged = false;
    for (let i = 0; i < rects.length && !merged; i++) {
      for (let j = i + 1; j < rects.length; j++) {
        const p = rects[i],
          q = rects[j];
        if (!overlaps(p, q)) continue;
        rects[i] = [Math.min(p[0], q[0]), Math.min(p[1], q[1]), Math.max(p[2], q[2]), Math.max(p[3], q[3])];
        rects.splice(j, 1);
        merged = true;
        break;
      }
    }
  }
  return rects;
}

export class Painter {
  constructor(canvas) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d', { alpha: false });
    this.cards = new CardArt();
    this.sprites = new SpritePainter(this.cards);
    this.failed = new Set();
    this.labels = new PixelCache(8e6, 3000); // label bitmaps by text, size, colour and pixel scale
    // bitmaps of turned items at rest, by what they are drawn from (see turnedArt)
    this.turned = new PixelCache(8e6, 2000);
    this.measurer = makeCanvas(1, 1).getContext('2d');
    this.widths = new Map(); // text widths per pixel of font size, by line and weight (see textWidth)
    // label bitmaps to make in idle time, and the label styles they were queued for
    this.labelAhead = [];
    this.labelStyles = new Set();
    // items' art at their exact size to make in idle time, and what is queued (see makeExactAhead)
    this.exactAhead = [];
    this.exactQueued = new Set();
    this.exactMade = new Set();
    this.sceneAhead = []; // the next scene's art, to make in idle time (see prepareScene)
    this.scratch = null;
    // What the canvas shows, item by item: it keeps its pixels between frames, so a frame paints
    // again only where an item differs from the last frame's.
    this.shownKey = '';
    this.shown = {
      count: 0,
      words: new Uint32Array(0),
      sprites: [],
      texts: [],
      exact: new Uint8Array(0),
      still: new Uint8Array(0),
      held: new Uint8Array(0),
      boxes: [],
    };
    this.stats = { items: 0, painted: 0, area: 0 };
    this.layer = null;
    this.lastUnchanged = -1;
    // The items above the last one that changed, when they stay put, are kept over a clear
    // layer too (this.top: { canvas, from, count, region }), painted within the region where the
    // items below them change (the spinning ring under the piles): there a frame copies it.
    this.top = null;
    this.topCanvas = null;
    this.lastAbove = -1;
    this.topHint = null;
    // whether a black veil over the stage is left to the step that shows the surface (stats.veil)
    this.veils = false;
    // Art that grows, shrinks or slides on a fraction of a pixel is copied without filtering
    // where the canvas is drawn on the CPU: filtered copies cost several times as much there,
    // and a picture in motion shows no difference. At rest it is copied pixel for pixel anyway.
    this.sharpMotion = false;
  }

  // The area around a portrait stage on wide or tall screens: the same felt as the table,
  // darker, so the stage reads as the playing field. Painted when the canvas changes size only:
  // the stage's items never reach it.
  paintBackdrop(stage) {
    const { ctx, canvas } = this;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    const g = ctx.createRadialGradient(
      canvas.width / 2,
      canvas.height / 2,
      0,
      canvas.width / 2,
      canvas.height / 2,
      Math.max(canvas.width, canvas.height) * 0.7,
    );
    g.addColorStop(0, '#1a2350');
    g.addColorStop(1, '#060918');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    const [x0, y0, x1, y1] = stage;
    if (x0 > 0 || y0 > 0 || x1 < canvas.width || y1 < canvas.height) {
      // the night sky of the table, dimmed, continues around the stage
      ctx.globalAlpha = 0.4;
      ctx.setTransform(1, 0, 0, 1, canvas.width / 2, canvas.height / 2);
      // dimmed and soft, it is made at a quarter of the canvas's size and scaled up: made at the
      // full size it cost a tall phone's first frame over 100 ms
      this.sprites.paint(
        ctx,
        'table-background',
        1,
        1,
        1,
        null,
        canvas.width,
        canvas.height,
        canvas.width / 4,
        canvas.height / 4,
      );
      ctx.globalAlpha = 1;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.shadowColor = 'rgba(0,0,0,0.6)';
      ctx.shadowBlur = 40;
      ctx.fillStyle = '#000';
      ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
    }
    ctx.restore();
  }

  // Whether the art of item i at its exact size is made already (a label's bitmap, a card face).
  exactReady(o, image, sprite, text, words, floats, S, dpr) {
    if (!image) return this.labels.has(this.labelKey(o, words, floats, S, dpr, text));
    return this.sprites.exactReady(
      sprite,
      floats[o + F.color],
      floats[o + F.color + 1],
      floats[o + F.color + 2],
      Math.hypot(floats[o + F.a], floats[o + F.b]) * S,
      Math.hypot(floats[o + F.c], floats[o + F.d]) * S,
    );
  }

  // The device-pixel box an item may paint into, clamped to the stage, or null.
  box(o, words, floats, strings, S, fit, dpr, stage) {
    const w = floats[o + F.width],
      h = floats[o + F.height];
    if (!(w > 0 && h > 0)) return null;
    let lx0, ly0, lx1, ly1; // extents in the item's own units
    let reach = Infinity; // from the centre, in halves of the rectangle
    if (words[o + F.kind] === KIND_IMAGE) {
      const [l, t, r, btm, far] = this.sprites.spill(strings(words[o + F.spriteOffset], words[o + F.spriteLength]));
      lx0 = -w * (0.5 + l);
      ly0 = -h * (0.5 + t);
      lx1 = w * (0.5 + r);
      ly1 = h * (0.5 + btm);
      reach = far;
    } else {
      const text = strings(words[o + F.textOffset], words[o + F.textLength]);
      const drawn = this.labels.get(this.labelKey(o, words, floats, S, dpr, text));
      if (drawn) {
        [lx0, ly0, lx1, ly1] = drawn.ink;
      } else {
        // labels may run past their rectangle (see paintText) and are never smaller than the floor
        const size = Math.max(floats[o + F.fontSize], (12 * dpr) / S);
        const lines = text ? text.split('\n').length : 1;
        lx1 = w * 0.85 + Math.max(2, size * 0.2);
        ly1 = Math.max(h / 2, size * 1.15 * lines) + size;
        lx0 = -lx1;
        ly0 = -ly1;
      }
    }
    const a = floats[o + F.a] / w,
      b = floats[o + F.b] / w,
      c = floats[o + F.c] / h,
      d = floats[o + F.d] / h;
    const cx = S * floats[o + F.e] + fit.ox,
      cy = S * floats[o + F.f] + fit.oy;
    // the four corners on the screen
    let x0 = Infinity,
      y0 = Infinity,
      x1 = -Infinity,
      y1 = -Infinity;
    for (const u of [lx0, lx1]) {
      for (const v of [ly0, ly1]) {
        const X = cx + S * (a * u + c * v),
          Y = cy + S * (b * u + d * v);
        if (X < x0) x0 = X;
        if (X > x1) x1 = X;
        if (Y < y0) y0 = Y;
        if (Y > y1) y1 = Y;
      }
    }
    if (reach < Infinity) {
      // turned round art: the box of its circle (an ellipse when stretched) may be tighter
      const rx = ((S * reach) / 2) * Math.hypot(floats[o + F.a], floats[o + F.c]),
        ry = ((S * reach) / 2) * Math.hypot(floats[o + F.b], floats[o + F.d]);
      x0 = Math.max(x0, cx - rx);
      x1 = Math.min(x1, cx + rx);
      y0 = Math.max(y0, cy - ry);
      y1 = Math.min(y1, cy + ry);
    }
    x0 = Math.max(stage[0], Math.floor(x0) - 2);
    x1 = Math.min(stage[2], Math.ceil(x1) + 2);
    y0 = Math.max(stage[1], Math.floor(y0) - 2);
    y1 = Math.min(stage[3], Math.ceil(y1) + 2);
    return x0 < x1 && y0 < y1 ? [x0, y0, x1, y1] : null;
  }

  // When item i differs from the last frame's only by a turn about its centre and its sprite
  // says where a turn changes it, the device-pixel boxes swept by those places; else null.
  turnedBoxes(i, sprite, old, words, floats, S, fit, stage) {
    const moves = this.sprites.turnMoves.get(sprite);
    if (!moves || i >= old.count || old.sprites[i] !== sprite) return null;
    const o = i * ITEM_WORDS;
    const ow = new Float32Array(old.words.buffer, o * 4, ITEM_WORDS);
    // the centre and the size may move by a rounding error of the turn
    const near = (k) => k === F.x || k === F.y || k === F.width || k === F.height || k === F.e || k === F.f;
    for (let k = 0; k < ITEM_WORDS; k++) {
      if ((k >= F.rotation && k <= F.d) || old.words[o + k] === words[o + k]) continue;
      if (!near(k) || !(Math.abs(ow[k] - floats[o + k]) < 1e-3 * Math.max(1, Math.abs(ow[k])))) return null;
    }
    const w = floats[o + F.width],
      h = floats[o + F.height];
    const mats = [
      [ow[F.a], ow[F.b], ow[F.c], ow[F.d]],
      [floats[o + F.a], floats[o + F.b], floats[o + F.c], floats[o + F.d]],
    ];
    const [p, q] = mats;
    const turn = (m) => Math.atan2(m[1], m[0]);
    const len = (x, y) => Math.hypot(x, y);
    // the same scale and no shear: the new map is the old one turned
    if (
      Math.abs(len(p[0], p[1]) - len(q[0], q[1])) > 1e-3 * len(q[0], q[1]) ||
      Math.abs(len(p[2], p[3]) - len(q[2], q[3])) > 1e-3 * len(q[2], q[3])
    )
      return null;
    const da = Math.atan2(Math.sin(turn(q) - turn(p)), Math.cos(turn(q) - turn(p)));
    const dc = Math.atan2(q[3], q[2]) - Math.atan2(p[3], p[2]);
    if (Math.abs(Math.atan2(Math.sin(dc - da), Math.cos(dc - da))) > 1e-3 || Math.abs(da) > 0.5) return null;
    const cx = S * floats[o + F.e] + fit.ox,
      cy = S * floats[o + F.f] + fit.oy;
    const k = (S * len(q[0], q[1])) / w; // device pixels per local unit
    const boxes = [];
    for (const [angle, radius, reach] of moves(w, h)) {
      const u = Math.cos(angle) * radius,
        v = Math.sin(angle) * radius;
      // the arc between the two places bulges by its sagitta
      const pad = k * (reach + radius * (1 - Math.cos(da / 2))) + 2;
      let x0 = Infinity,
        y0 = Infinity,
        x1 = -Infinity,
        y1 = -Infinity;
      for (const m of mats) {
        const X = cx + S * ((m[0] / w) * u + (m[2] / h) * v),
          Y = cy + S * ((m[1] / w) * u + (m[3] / h) * v);
        x0 = Math.min(x0, X);
        x1 = Math.max(x1, X);
        y0 = Math.min(y0, Y);
        y1 = Math.max(y1, Y);
      }
      const bx = [
        Math.max(stage[0], Math.floor(x0 - pad)),
        Math.max(stage[1], Math.floor(y0 - pad)),
        Math.min(stage[2], Math.ceil(x1 + pad)),
        Math.min(stage[3], Math.ceil(y1 + pad)),
      ];
      if (bx[0] < bx[2] && bx[1] < bx[3]) boxes.push(bx);
    }
    return boxes;
  }

  // words: Uint32Array view of the items, floats: Float32Array view of the same bytes,
  // strings(off, len): decoded text of the draw string table.
  paint(count, words, floats, strings, dpr = 1) {
    const { ctx, canvas } = this;
    const fit = stageFit(canvas.width, canvas.height);
    const S = fit.scale;
    // the stage on whole device pixels, so that painting a part again leaves no seam
    const stage = [
      Math.round(fit.ox),
      Math.round(fit.oy),
      Math.round(fit.ox + STAGE_W * S),
      Math.round(fit.oy + STAGE_H * S),
    ];
    const key = `${canvas.width}x${canvas.height}@${dpr}`;
    const old = this.shown;
    let all = false;
    // A black veil over the whole stage (the scene fades) changes every pixel of the stage each
    // frame; where the step that shows the surface can darken the screen itself, it is left to
    // that step, and the surface holds the picture under it.
    const veil = this.veils && count > 0 ? this.veilOf(count - 1, words, floats, strings) : -1;
    if (veil >= 0) count--;
    if (this.shownKey !== key) {
      this.paintBackdrop(stage);
      this.turned.clear();
      this.shownKey = key;
      all = true;
    }

    // Compare each item with the one at its place in the last frame: where they differ, both
    // boxes are painted again. An item at rest or sliding keeps its size in pixels and is drawn
    // from art at exactly that size once it has held it a few frames; one that grows or turns
    // edge-on uses art in size steps.
    const n = count * ITEM_WORDS;
    const next = {
      count,
      words: words.slice(0, n),
      sprites: new Array(count),
      texts: new Array(count),
      exact: new Uint8Array(count),
      still: new Uint8Array(count),
      held: new Uint8Array(count),
      recoloured: new Uint8Array(count),
      boxes: new Array(count),
    };
    const dirty = [],
      low = [],
      high = [];
    let budget = 1; // new labels given their exact bitmap in this frame
    if (this.layer && (all || count < this.layer.count)) this.layer = null;
    let unchanged = -1; // how many items from the bottom are as they were
    let above = 0; // the items from here up are as they were
    for (let i = 0; i < count; i++) {
      const o = i * ITEM_WORDS;
      const image = words[o + F.kind] === KIND_IMAGE;
      const sprite = image ? strings(words[o + F.spriteOffset], words[o + F.spriteLength]) : '';
      const text = image ? '' : strings(words[o + F.textOffset], words[o + F.textLength]);
      next.sprites[i] = sprite;
      next.texts[i] = text;
      const bx = this.box(o, words, floats, strings, S, fit, dpr, stage);
      next.boxes[i] = bx;
      let same = !all && i < old.count && old.sprites[i] === sprite && old.texts[i] === text;
      // art that does not take its tint is the same under another one (its opacity still counts)
      const tintFree = same && image && this.sprites.tintFree(sprite);
      if (same) {
        for (let k = 0; k < ITEM_WORDS; k++) {
          if (old.words[o + k] === words[o + k] || (tintFree && k >= F.color && k < F.color + 3)) continue;
          same = false;
          break;
        }
      }
      // A label is drawn from a bitmap, and art is made at the item's exact size, once its size
      // in pixels (and a label's colour) has held for a few frames: a hand that grows by a pixel
      // every few frames would otherwise make its faces and labels anew at each size. Items
      // settle a frame or three apart, so that a hand coming to rest does not make all its art
      // in one frame. A new label is taken to stay put.
      let still = image ? 0 : 255;
      const known =
        i < old.count &&
        old.sprites[i] === sprite &&
        old.texts[i] === text &&
        (old.words[o + F.kind] === KIND_IMAGE) === image;
      if (known) {
        const ow = new Float32Array(old.words.buffer, o * 4, ITEM_WORDS);
        let keeps =
          Math.round(Math.hypot(ow[F.a], ow[F.b]) * S) ===
            Math.round(Math.hypot(floats[o + F.a], floats[o + F.b]) * S) &&
          Math.round(Math.hypot(ow[F.c], ow[F.d]) * S) === Math.round(Math.hypot(floats[o + F.c], floats[o + F.d]) * S);
        // a label whose box or font size changes (a card turning over, a panel growing) is laid
        // out anew each frame: it grows from size steps until it settles
        if (
          !image &&
          (old.words[o + F.width] !== words[o + F.width] ||
            old.words[o + F.height] !== words[o + F.height] ||
            old.words[o + F.fontSize] !== words[o + F.fontSize])
        )
          keeps = false;
        if (!image)
          for (let k = F.color; k < F.color + 3; k++) if (old.words[o + k] !== words[o + k]) next.recoloured[i] = 1;
        still = keeps && !next.recoloured[i] ? Math.min(255, old.still[i] + 1) : 0;
      }
      next.still[i] = still;
      // frames the item has been as it is (a turned one then gets a bitmap: see paintItem)
      next.held[i] = same ? Math.min(255, old.held[i] + 1) : 0;
      let exact = still >= SETTLE + (i & 3) ? 1 : 0;
      // Art at an item's exact size costs glyphs, a scaled face or a bake to make: it is made
      // in idle time, and the item keeps to its size steps until it is there (what each item
      // was drawn from is kept with it, so a part painted again matches). A label new in this
      // frame is drawn from something made now anyway: one a frame gets its exact bitmap.
      if (exact && !(i < old.count && old.exact[i] === 1)) {
        const key = this.exactKey(o, image, sprite, text, words, floats, S, dpr);
        if (!this.exactMade.has(key) && !this.exactReady(o, image, sprite, text, words, floats, S, dpr)) {
          if (!known && budget > 0) budget--;
          else {
            this.makeExactAhead(key, i, next, words, S, fit, dpr, bx);
            exact = 0;
          }
        }
      }
      next.exact[i] = exact;
      // a label that stops changing its colour is drawn from a bitmap again, no longer as glyphs
      if (all || (same && exact === old.exact[i] && next.recoloured[i] === old.recoloured[i])) continue;
      if (unchanged < 0) unchanged = i;
      above = i + 1;
      // the layer below is mended where its own items changed
      const into =
        this.layer && i < this.layer.count ? [dirty, low] : this.top && i >= this.top.from ? [dirty, high] : [dirty];
      const turned =
        exact === old.exact[i] && bx && old.boxes[i] && this.turnedBoxes(i, sprite, old, words, floats, S, fit, stage);
      for (const list of into) {
        if (turned) {
          list.push(...turned);
          continue;
        }
        if (bx) list.push(bx);
        if (i < old.count && old.boxes[i]) list.push(old.boxes[i]);
      }
    }
    for (let i = count; i < old.count; i++) if (old.boxes[i]) dirty.push(old.boxes[i]);
    if (unchanged < 0) unchanged = all ? 0 : Math.min(count, old.count);
    this.shown = next;
    this.shownDpr = dpr;

    let rects = all ? [stage] : this.holdWhole(mergeRects(dirty), next, floats);
    const area = rects.reduce((sum, r) => sum + (r[2] - r[0]) * (r[3] - r[1]), 0);
    if (area > 0.7 * (stage[2] - stage[0]) * (stage[3] - stage[1])) rects = [stage];
    // rects: what the canvas shows anew (null: all of it, the backdrop too)
    this.stats = {
      items: count,
      painted: 0,
      area: rects.length ? Math.min(area, (stage[2] - stage[0]) * (stage[3] - stage[1])) : 0,
      rects: all ? null : rects,
      veil: Math.max(0, veil),
      stage,
    };
    if (!rects.length) {
      this.lastUnchanged = unchanged;
      this.lastAbove = above;
      return;
    }

    // The lower items that mostly stay put are kept in a layer of their own: where the canvas
    // is painted again, that layer is copied and only the items above it are drawn. Where one
    // of its own items changed, the layer is painted again first.
    if (this.layer && low.length) {
      const lctx = this.layer.canvas.getContext('2d', { alpha: false });
      this.paintItems(
        lctx,
        0,
        this.layer.count,
        this.holdWhole(mergeRects(low), next, floats, this.layer.count),
        next,
        words,
        floats,
        S,
        fit,
        dpr,
        null,
      );
    }
    if (!this.layer && unchanged >= 2 && unchanged < count && unchanged === this.lastUnchanged) {
      const layer = makeCanvas(canvas.width, canvas.height);
      const lctx = layer.getContext('2d', { alpha: false });
      this.paintItems(lctx, 0, unchanged, [stage], next, words, floats, S, fit, dpr, null);
      this.layer = { canvas: layer, count: unchanged };
    }
    this.lastUnchanged = unchanged;
    const top = this.topFor(rects, high, all, count, above, next, words, floats, S, fit, dpr);
    this.lastAbove = above;
    this.paintItems(ctx, 0, top ? top.from : count, rects, next, words, floats, S, fit, dpr, this.layer, top);
  }

  // The layer of the items above the changed ones that this frame may copy: made when the same
  // items have stayed put two frames running, mended where its own items changed (high: their
  // boxes), grown when the frame paints outside it; null where the frame paints them itself.
  topFor(rects, high, all, count, above, next, words, floats, S, fit, dpr) {
    const inside = (r, q) => q[0] <= r[0] && q[1] <= r[1] && q[2] >= r[2] && q[3] >= r[3];
    const hull = (list, start) =>
      list.reduce(
        (b, r) => [Math.min(b[0], r[0]), Math.min(b[1], r[1]), Math.max(b[2], r[2]), Math.max(b[3], r[3])],
        start,
      );
    const bottom = this.layer ? this.layer.count : 0;
    let top = this.top;
    if (top && (all || top.count !== count || top.from < bottom)) top = this.top = null;
    if (!top) {
      // what it would have to cover, kept over the frames in which it could not be made
      this.topHint = hull(rects, this.topHint || rects[0]);
      const from = Math.max(above, bottom);
      if (all || above !== this.lastAbove || count - from < 2) return null;
      const { canvas } = this;
      if (!this.topCanvas || this.topCanvas.width !== canvas.width || this.topCanvas.height !== canvas.height)
        this.topCanvas = makeCanvas(canvas.width, canvas.height);
      top = { canvas: this.topCanvas, from, count, region: null };
      this.topCanvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
    }
    // the items just under it have stayed put too: it takes them in
    let redo = false;
    if (top.region && above < top.from && above === this.lastAbove && count - Math.max(above, bottom) >= 2) {
      top.from = Math.max(above, bottom);
      redo = true;
    }
    const tctx = top.canvas.getContext('2d');
    const mend = high.length ? this.holdWhole(mergeRects(high), next, floats, count, top.from, true) : [];
    const need = [...rects, ...mend];
    if (!redo && top.region && need.every((r) => inside(r, top.region))) {
      if (mend.length) this.paintItems(tctx, top.from, count, mend, next, words, floats, S, fit, dpr, null, null, true);
      return top;
    }
    // (re)painted whole over the hull of what it held and what it must hold now, so that the
    // shapes filled as paths lie wholly inside it, as in a whole repaint
    const region = this.holdWhole(
      [hull(need, top.region || this.topHint || need[0])],
      next,
      floats,
      count,
      top.from,
      true,
    );
    top.region = hull(region, region[0]);
    this.paintItems(tctx, top.from, count, [top.region], next, words, floats, S, fit, dpr, null, null, true);
    this.topHint = null;
    return (this.top = top);
  }

  // What item i's art at its exact size is known by: a label's bitmap key, or the sprite, its
  // size in device pixels and its tint.
  exactKey(o, image, sprite, text, words, floats, S, dpr) {
    if (!image) return this.labelKey(o, words, floats, S, dpr, text);
    const pxW = Math.round(Math.hypot(floats[o + F.a], floats[o + F.b]) * S),
      pxH = Math.round(Math.hypot(floats[o + F.c], floats[o + F.d]) * S);
    return `${sprite}|${pxW}x${pxH}|${floats[o + F.color]},${floats[o + F.color + 1]},${floats[o + F.color + 2]}`;
  }

  // Queues the making of item i's art at its exact size for idle time, once: the item is
  // painted into a scratch canvas from a copy of its record, which leaves the art in the caches.
  makeExactAhead(key, i, next, words, S, fit, dpr, bx) {
    if (this.exactQueued.has(key)) return;
    this.exactQueued.add(key);
    const o = i * ITEM_WORDS;
    const copy = words.slice(o, o + ITEM_WORDS);
    // its art does not depend on its opacity or fill (one fading in may be clear now)
    const floats = new Float32Array(copy.buffer);
    floats[F.color + 3] = 1;
    floats[F.fillAmount] = 1;
    const one = {
      count: 1,
      words: copy,
      sprites: [next.sprites[i]],
      texts: [next.texts[i]],
      exact: Uint8Array.of(1),
      still: Uint8Array.of(255),
      held: Uint8Array.of(0),
      recoloured: Uint8Array.of(0),
      boxes: [bx],
    };
    const area = bx ? (bx[2] - bx[0]) * (bx[3] - bx[1]) : 0;
    let at = this.exactAhead.findIndex((t) => t.area < area);
    if (at < 0) at = this.exactAhead.length;
    this.exactAhead.splice(at, 0, {
      area,
      make: () => {
        this.exactQueued.delete(key);
        if (this.exactMade.size > 4000) this.exactMade.clear();
        this.exactMade.add(key);
        if (!this.scratch) this.scratch = makeCanvas(1, 1).getContext('2d');
        const { painted } = this.stats;
        this.paintItem(this.scratch, 0, one, copy, floats, S, fit, dpr);
        this.stats.painted = painted;
      },
    });
  }

  // Queues, for idle time, the art of a scene the game goes to next, from the draw list of its
  // first frames (count items of words; strings as in paint): each item is painted into a
  // scratch canvas as its first frame paints it (its size steps; a label's bitmap) and as it
  // is painted once it rests (its exact size), which leaves the art in the caches. The art
  // an item is drawn from stays what the item alone decides; this only makes it sooner.
  prepareScene(count, words, strings, dpr) {
    const fit = stageFit(this.canvas.width, this.canvas.height);
    const S = fit.scale;
    for (let i = 0; i < count; i++) {
      const o = i * ITEM_WORDS;
      const copy = words.slice(o, o + ITEM_WORDS);
      const floats = new Float32Array(copy.buffer);
      const image = copy[F.kind] === KIND_IMAGE;
      const sprite = image ? strings(copy[F.spriteOffset], copy[F.spriteLength]) : '';
      const text = image ? '' : strings(copy[F.textOffset], copy[F.textLength]);
      if (image ? sprite === '' || sprite === 'white' || this.sprites.flat.has(sprite) : !text) continue;
      floats[F.color + 3] = 1;
      floats[F.fillAmount] = 1;
      for (const exact of [0, 1]) {
        const one = {
          count: 1,
          words: copy,
          sprites: [sprite],
          texts: [text],
          exact: Uint8Array.of(exact),
          still: Uint8Array.of(exact ? 255 : 0),
          held: Uint8Array.of(0),
          recoloured: Uint8Array.of(0),
          boxes: [null],
        };
        this.sceneAhead.push(() => {
          if (!this.scratch) this.scratch = makeCanvas(1, 1).getContext('2d');
          const { painted } = this.stats;
          this.paintItem(this.scratch, 0, one, copy, floats, S, fit, dpr);
          this.stats.painted = painted;
        });
      }
    }
  }

  // Makes art ahead of need while idle time lasts (timeLeft: ms); true while some is left.
  // While frames keep the page busy (a panel fading in) there is seldom more than a few ms:
  // the size steps come while there is any, and at least one item's exact art (the largest
  // first) each time.
  prepare(timeLeft) {
    // the size steps an item in motion comes to next, then the art items at rest wait for
    this.sprites.prepare(timeLeft, 3);
    // then the art of the scene that comes next, while this one holds still
    while (this.sceneAhead.length && timeLeft() > 12) this.sceneAhead.shift()();
    if (this.exactAhead.length && timeLeft() > 2) this.exactAhead.shift().make();
    while (this.exactAhead.length && timeLeft() > 4) this.exactAhead.shift().make();
    while (this.labelAhead.length && timeLeft() > 4) this.labelAhead.shift()();
    return (
      this.cards.prepare(timeLeft) ||
      this.sceneAhead.length > 0 ||
      this.labelAhead.length > 0 ||
      this.exactAhead.length > 0 ||
      this.sprites.stepsAhead.length > 0
    );
  }
  hasAhead() {
    return (
      this.sceneAhead.length > 0 ||
      this.cards.ahead.length > 0 ||
      this.labelAhead.length > 0 ||
      this.exactAhead.length > 0 ||
      this.sprites.stepsAhead.length > 0
    );
  }

  // The opacity of item i when it is a plain black rectangle over the whole stage, else -1.
  veilOf(i, words, floats, strings) {
    const o = i * ITEM_WORDS;
    if (words[o + F.kind] !== KIND_IMAGE || words[o + F.flags] & FLAG_GRADIENT || floats[o + F.fillAmount] < 1)
      return -1;
    if (strings(words[o + F.spriteOffset], words[o + F.spriteLength]) !== '') return -1;
    if (floats[o + F.color] !== 0 || floats[o + F.color + 1] !== 0 || floats[o + F.color + 2] !== 0) return -1;
    if (floats[o + F.b] !== 0 || floats[o + F.c] !== 0 || !(floats[o + F.width] > 0 && floats[o + F.height] > 0))
      return -1;
    const hw = Math.abs(floats[o + F.a]) / 2,
      hh = Math.abs(floats[o + F.d]) / 2,
      cx = floats[o + F.e],
      cy = floats[o + F.f];
    if (cx - hw > 0.5 || cx + hw < STAGE_W - 0.5 || cy - hh > 0.5 || cy + hh < STAGE_H - 0.5) return -1;
    return Math.max(0, Math.min(1, floats[o + F.color + 3]));
  }

  // Whether item i is filled as a path (or clipped by one): the coverage of its anti-aliased
  // edges then depends on the clip that cuts it, so it must be painted whole or not at all.
  // Upright rectangles and bitmaps come out alike under any clip. Over a clear layer a turned
  // bitmap's edges do not either (turned: count those too).
  cutByClip(i, next, floats, turned = false) {
    const o = i * ITEM_WORDS;
    const a = floats[o + F.a],
      b = floats[o + F.b],
      c = floats[o + F.c],
      d = floats[o + F.d];
    if (turned && !((Math.abs(b) < 1e-6 && Math.abs(c) < 1e-6) || (Math.abs(a) < 1e-6 && Math.abs(d) < 1e-6)))
      return true;
    if (next.words[o + F.kind] !== KIND_IMAGE) return this.glyphsDrawn(i, next, floats);
    if (floats[o + F.fillAmount] < 1) return true;
    const sprite = next.sprites[i];
    if (!this.sprites.flat.has(sprite)) return false;
    if (sprite === '' || sprite === 'white') return floats[o + F.b] !== 0 || floats[o + F.c] !== 0;
    return true;
  }

  // Whether label i is drawn as glyphs, not from a bitmap: while its colour changes or it is
  // stretched (paintKind draws it so; their dark edge is stroked as a path, see cutByClip).
  glyphsDrawn(i, next, floats) {
    const o = i * ITEM_WORDS;
    if (next.exact[i] === 1 || !next.texts[i]) return false;
    if (next.recoloured[i]) return true;
    const kx = Math.hypot(floats[o + F.a], floats[o + F.b]) / floats[o + F.width],
      ky = Math.hypot(floats[o + F.c], floats[o + F.d]) / floats[o + F.height];
    return !(floats[o + F.fontSize] * ky > 0) || Math.abs(kx - ky) > 1e-3 * ky;
  }

  // Grows the rects (merged, whole device pixels) until each item cut by the clip that one of
  // them meets lies wholly in one, as in a whole repaint.
  holdWhole(rects, next, floats, to = next.count, from = 0, turned = false) {
    const within = (bx) => rects.some((r) => r[0] <= bx[0] && r[1] <= bx[1] && r[2] >= bx[2] && r[3] >= bx[3]);
    for (let grown = rects.length > 0; grown;) {
      grown = false;
      for (let i = from; i < to; i++) {
        const bx = next.boxes[i];
        if (!bx || within(bx) || !rects.some((r) => overlaps(r, bx)) || !this.cutByClip(i, next, floats, turned))
          continue;
        rects = mergeRects([...rects, bx.slice()]);
        grown = true;
      }
    }
    return rects;
  }

  // Paints the whole stage again from what it shows, with no layer, and counts the pixels that
  // come out otherwise than the frames left them (more than a faint edge apart): the browser
  // tests' check that painting only what changed adds up to the whole picture.
  check() {
    const { ctx, canvas } = this;
    const sh = this.shown;
    if (!sh.count) return { pixels: 0, differ: 0, worst: 0 };
    const before = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    const fit = stageFit(canvas.width, canvas.height);
    const S = fit.scale;
    const stage = [
      Math.round(fit.ox),
      Math.round(fit.oy),
      Math.round(fit.ox + STAGE_W * S),
      Math.round(fit.oy + STAGE_H * S),
    ];
    const floats = new Float32Array(sh.words.buffer, sh.words.byteOffset, sh.words.length);
    this.paintItems(ctx, 0, sh.count, [stage], sh, sh.words, floats, S, fit, this.shownDpr, null);
    const after = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    let differ = 0,
      worst = 0;
    const where = [Infinity, Infinity, -Infinity, -Infinity];
    for (let i = 0; i < before.length; i += 4) {
      const d = Math.max(
        Math.abs(before[i] - after[i]),
        Math.abs(before[i + 1] - after[i + 1]),
        Math.abs(before[i + 2] - after[i + 2]),
      );
      if (d > 8) {
        differ++;
        const x = (i / 4) % canvas.width,
          y = Math.floor(i / 4 / canvas.width);
        where[0] = Math.min(where[0], x);
        where[1] = Math.min(where[1], y);
        where[2] = Math.max(where[2], x + 1);
        where[3] = Math.max(where[3], y + 1);
      }
      if (d > worst) worst = d;
    }
    if (!differ) return { pixels: before.length / 4, differ, worst };
    // where they are, and the topmost items painted there: what a failing check names
    const items = [];
    for (let i = sh.count - 1; i >= 0 && items.length < 8; i--) {
      if (sh.boxes[i] && overlaps(sh.boxes[i], where))
        items.push(`${i} ${sh.sprites[i] || JSON.stringify(sh.texts[i])} [${sh.boxes[i]}]`);
    }
    return { pixels: before.length / 4, differ, worst, where, items };
  }

  // Paints items [from, to) where they meet rects (whole device pixels, apart), over black or,
  // when given, over the layer that holds the items below `to`'s first ones. Each rect is
  // painted under a clip of its own: where the canvas is drawn on the CPU, a clip of several
  // rects makes every pixel drawn under it cost several times a plain rectangle's. What a
  // clip's shape changes (the edges of shapes filled as paths) lies wholly in one rect (see
  // holdWhole), so each pixel comes out as under one clip of them all.
  // top: the layer of the items from `to` up, copied over them; clear: paint over what is there
  // (a clear layer) instead of black.
  paintItems(ctx, from, to, rects, next, words, floats, S, fit, dpr, layer, top = null, clear = false) {
    if (layer) from = Math.max(from, layer.count);
    for (const r of rects) {
      const [x, y, w, h] = [r[0], r[1], r[2] - r[0], r[3] - r[1]];
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.beginPath();
      ctx.rect(x, y, w, h);
      ctx.clip();
      if (layer) {
        ctx.drawImage(layer.canvas, x, y, w, h, x, y, w, h);
      } else if (clear) {
        ctx.clearRect(x, y, w, h);
      } else {
        // under the items the stage is black, as the backdrop left it
        ctx.fillStyle = '#000';
        ctx.fillRect(x, y, w, h);
      }
      for (let i = from; i < to; i++) {
        const bx = next.boxes[i];
        if (bx && overlaps(r, bx)) this.paintItem(ctx, i, next, words, floats, S, fit, dpr);
      }
      if (top) {
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.globalAlpha = 1;
        ctx.drawImage(top.canvas, x, y, w, h, x, y, w, h);
      }
      ctx.restore();
      ctx.globalAlpha = 1;
    }
  }

  // shift: [dx, dy], whole device pixels to move the item by (a bitmap of it being made).
  paintItem(ctx, i, next, words, floats, S, fit, dpr, shift = null) {
    const o = i * ITEM_WORDS;
    const alpha = floats[o + F.color + 3];
    if (alpha <= 0.002) return;
    const a = floats[o + F.a],
      b = floats[o + F.b],
      c = floats[o + F.c],
      d = floats[o + F.d];
    if (Math.abs(a * d - b * c) < 1e-6) return; // edge-on
    const e = floats[o + F.e],
      f = floats[o + F.f];
    const w = floats[o + F.width],
      h = floats[o + F.height];
    if (w <= 0 || h <= 0) return;
    // Turned art at rest (a fanned hand, the discard pile, their labels), once it is as it was
    // the frame before, is drawn once into a bitmap of its box, turned, and copied from there
    // pixel for pixel: a turned copy filters every pixel, several times the cost of a straight
    // one where the canvas is drawn on the CPU.
    const bx = next.boxes[i];
    if (
      !shift &&
      next.exact[i] === 1 &&
      next.held[i] > 0 &&
      bx &&
      !this.uprightMap(a, b, c, d) &&
      this.turnedAtRest(i, next)
    ) {
      const img = this.turnedArt(i, next, words, floats, S, fit, dpr, bx);
      if (img) {
        this.stats.painted++;
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.globalAlpha = 1;
        ctx.drawImage(img, bx[0], bx[1]);
        return;
      }
    }
    ctx.globalAlpha = Math.min(1, alpha);
    this.stats.painted++;
    // local frame in stage units with the origin at the rectangle's centre
    const [dx, dy] = shift || [0, 0];
    ctx.setTransform((S * a) / w, (S * b) / w, (S * c) / h, (S * d) / h, S * e + fit.ox + dx, S * f + fit.oy + dy);
    // (turned art keeps its filter: unfiltered, its edges would show steps)
    const sharp = this.sharpMotion && next.exact[i] !== 1 && this.uprightMap(a, b, c, d);
    if (sharp) ctx.imageSmoothingEnabled = false;
    this.paintKind(ctx, i, next, words, floats, S, fit, dpr, o, a, b, c, d, w, h);
    if (sharp) ctx.imageSmoothingEnabled = true;
  }

  // Upright, mirrored or turned by quarter turns: copied without a turn's filtering anyway.
  uprightMap(a, b, c, d) {
    return (Math.abs(b) < 1e-6 && Math.abs(c) < 1e-6) || (Math.abs(a) < 1e-6 && Math.abs(d) < 1e-6);
  }

  // Cached art and labels qualify; shapes filled each frame (the spinning ring) and art in parts
  // (the turning table) do not.
  turnedAtRest(i, next) {
    const sprite = next.sprites[i];
    if (next.words[i * ITEM_WORDS + F.kind] !== KIND_IMAGE) return next.texts[i] !== '';
    return !this.sprites.flat.has(sprite) && !this.sprites.parts.has(sprite);
  }

  // The bitmap of turned item i at rest over its box bx, made when missing: keyed by everything
  // it is drawn from, so it is the same whenever the item is. null for a box too large.
  turnedArt(i, next, words, floats, S, fit, dpr, bx) {
    const W = bx[2] - bx[0],
      H = bx[3] - bx[1];
    if (W * H > 400000) return null;
    const o = i * ITEM_WORDS;
    let key = `${next.sprites[i]}\u0001${next.texts[i]}\u0001${bx}`;
    for (let k = F.width; k <= F.fillAmount; k++) if (k < F.spriteOffset || k > F.textLength) key += ',' + words[o + k];
    let img = this.turned.get(key);
    if (img) return img;
    img = makeCanvas(W, H);
    this.paintItem(img.getContext('2d'), i, next, words, floats, S, fit, dpr, [-bx[0], -bx[1]]);
    this.stats.painted--;
    return this.turned.set(key, img, W * H);
  }

  paintKind(ctx, i, next, words, floats, S, fit, dpr, o, a, b, c, d, w, h) {
    const kind = words[o + F.kind];
    if (kind === KIND_IMAGE) {
      const sprite = next.sprites[i];
      const fill = floats[o + F.fillAmount];
      const r = floats[o + F.color],
        g = floats[o + F.color + 1],
        bl = floats[o + F.color + 2];
      let style = null;
      const flags = words[o + F.flags];
      if (flags & FLAG_GRADIENT) {
        const t = o + F.gradientTop,
          btm = o + F.gradientBottom;
        const grad =
          flags & FLAG_GRADIENT_H
            ? ctx.createLinearGradient(-w / 2, 0, w / 2, 0)
            : ctx.createLinearGradient(0, -h / 2, 0, h / 2);
        grad.addColorStop(0, css(r * floats[t], g * floats[t + 1], bl * floats[t + 2], floats[t + 3]));
        grad.addColorStop(1, css(r * floats[btm], g * floats[btm + 1], bl * floats[btm + 2], floats[btm + 3]));
        style = grad;
      }
      if (fill < 1) {
        if (fill <= 0) return;
        ctx.save();
        ctx.beginPath();
        ctx.rect(-w / 2, -h / 2, w * fill, h);
        ctx.clip();
      }
      // pixel size of the item on screen, for picking the resolution of cached art
      const pxW = Math.hypot(a, b) * S,
        pxH = Math.hypot(c, d) * S;
      try {
        this.sprites.paint(ctx, sprite, r, g, bl, style, w, h, pxW, pxH, next.exact[i] === 1);
      } catch (err) {
        // one faulty painter must not stop the frame: report it once and go on
        if (!this.failed.has(sprite)) {
          this.failed.add(sprite);
          console.error(`Painting the sprite "${sprite}" failed: ${err && err.message ? err.message : err}`);
        }
      }
      if (fill < 1) ctx.restore();
    } else if (kind === KIND_TEXT) {
      const text = next.texts[i];
      if (!text) return;
      const bold = (words[o + F.flags] & FLAG_BOLD) !== 0;
      const given = floats[o + F.fontSize];
      const minSize = (12 * dpr) / S;
      const alignment = words[o + F.alignment];
      const r = floats[o + F.color],
        g = floats[o + F.color + 1],
        bl = floats[o + F.color + 2];
      if (next.exact[i] !== 1) {
        const ky = (Math.hypot(c, d) * S) / h;
        // Growing or shrinking: from a bitmap made at the next quarter-octave step of its font's
        // pixel size and scaled down, as the hand's labels are while it changes its spacing.
        // Glyphs, when its colour changes or it is stretched (a bitmap would be made each frame).
        if (this.glyphsDrawn(i, next, floats)) {
          this.paintText(ctx, text, this.textSize(text, given, minSize, bold, w, h), bold, alignment, w, h, r, g, bl);
          return;
        }
        this.paintStep(ctx, this.stepOf(text, given, minSize, bold, alignment, w, h, r, g, bl, ky));
        return;
      }
      // Glyphs cost more than a copy: a label that keeps its size is drawn once into a bitmap at
      // its size in device pixels and copied from there.
      const kx = (Math.hypot(a, b) * S) / w,
        ky = (Math.hypot(c, d) * S) / h;
      const key = this.labelKey(o, words, floats, S, dpr, text);
      let label = this.labels.get(key);
      // Squeezed to less than half its width (the face of a card lying edge-on): narrowed from
      // the bitmap of the label at its full width, as while the card turns.
      const sq = label ? null : this.fullWidth(text, given, bold, alignment, w);
      if (sq && sq.by < 0.5 && Math.abs(kx - ky) <= 1e-3 * ky) {
        this.paintStep(ctx, this.stepOf(text, given, minSize, bold, alignment, w, h, r, g, bl, ky));
        return;
      }
      if (!label) {
        label = this.makeLabel(
          key,
          text,
          this.textSize(text, given, minSize, bold, w, h),
          bold,
          alignment,
          w,
          h,
          r,
          g,
          bl,
          kx,
          ky,
          2,
        );
        // A card's value at rest: the other values of that label are made ahead, at rest and at
        // the size steps of a card on its way to or from here.
        if (/^[0-9]$/.test(text) && this.labelStyles.size < 16 && !(sq && sq.by < 1)) {
          const style = key.slice(text.length);
          if (!this.labelStyles.has(style)) {
            this.labelStyles.add(style);
            for (let v = 0; v <= 9; v++) {
              const t = String(v);
              this.labelAhead.push(() => {
                if (!this.labels.has(t + style))
                  this.makeLabel(
                    t + style,
                    t,
                    this.textSize(t, given, minSize, bold, w, h),
                    bold,
                    alignment,
                    w,
                    h,
                    r,
                    g,
                    bl,
                    kx,
                    ky,
                    2,
                  );
              });
              // the quarter-octave steps from two octaves below to one above
              for (let j = 1; j >= -8; j--) {
                const scale = Math.pow(2, j / 4);
                this.labelAhead.push(() => this.stepOf(t, given, minSize, bold, alignment, w, h, r, g, bl, ky * scale));
              }
            }
          }
        }
      }
      blit(ctx, label.img, label.x0, label.y0, 1 / kx, 1 / ky, label.art);
    }
  }

  // The bitmap of a growing label at ky pixels per unit, made at the next quarter-octave step of
  // the pixel size of its glyphs and scaled down: { label, k, by }, drawn at k pixels per unit
  // and narrowed by `by`. A one-line label centred across its box looks the same in any box that
  // holds it; squeezed into a narrow one (a card turning over) it is that label narrowed, as
  // the glyphs would be: its bitmap does not depend on the box's width.
  stepOf(text, given, minSize, bold, alignment, w, h, r, g, b, ky) {
    const size = this.textSize(text, given, minSize, bold, w, h);
    const full = this.fullWidth(text, size, bold, alignment, w);
    const px = size * ky;
    const k = Math.pow(2, Math.ceil(Math.log2(px) * 4) / 4) / size;
    // rounded so that a label that only grows finds its steps again; one line centred on the
    // middle of its box lies there whatever the box's height (a plate that grows, a card that
    // turns), so it is made in a box of its line's height
    const mid = full && Math.floor(alignment / 3) === 1;
    const W = Math.round((full ? full.w : w) * k * 4) / 4,
      H = Math.round((mid ? size * 1.15 : h) * k * 4) / 4;
    const key = `~${text}|${Math.round(size * k * 8) / 8}|${full ? 'centred' : W}x${mid ? 'line' : H}|${bold ? 1 : 0}|${alignment}|${r},${g},${b}`;
    const label =
      this.labels.get(key) || this.makeLabel(key, text, size * k, bold, alignment, W, H, r, g, b, 1, 1, 2 * k);
    return { label, k, by: full ? full.by : 1 };
  }

  paintStep(ctx, { label, k, by }) {
    blit(ctx, label.img, (label.x0 / k) * by, label.y0 / k, by / k, 1 / k, label.art);
  }

  // A one-line label centred across its box at the font size it is drawn at: { w, by }, the
  // width of a box it fills unsqueezed and the factor the glyphs are narrowed by to fit its own
  // box (1: they fit); null for a label laid out otherwise.
  fullWidth(text, size, bold, alignment, w) {
    if (alignment % 3 !== 1 || text.includes('\n') || !(size > 0)) return null;
    const width = this.textWidth(text, size, bold);
    const maxW = w * 1.35;
    return { w: width / 1.35 + 1e-3, by: width > maxW ? maxW / width : 1 };
  }

  // The width of one line at a font size. Labels that move or grow ask for it every frame at a
  // size that changes with them, and setting a font and measuring costs more than the rest of
  // their paint: each line is measured once, at 100 px, and scaled (widths grow with the size to
  // about a thousandth).
  textWidth(line, size, bold) {
    const key = `${bold ? 1 : 0}|${line}`;
    let width = this.widths.get(key);
    if (width === undefined) {
      this.measurer.font = `${bold ? 800 : 700} 100px ${TEXT_FONT}`;
      width = this.measurer.measureText(line).width / 100;
      if (this.widths.size > 4000) this.widths.clear();
      this.widths.set(key, width);
    }
    return width * size;
  }

  // Draws a label into a bitmap of kx, ky pixels per unit and keeps it under key; edge: the
  // least room around the text, in units. The bitmap holds just the ink (measured first), so a
  // new size costs the glyphs and little more.
  makeLabel(key, text, size, bold, alignment, w, h, r, g, b, kx, ky, edge) {
    // the room a label may take, as box() reckons it
    const lines = text.split('\n').length;
    const hw = w * 0.85 + Math.max(edge, size * 0.2),
      hh = Math.max(h / 2, size * 1.15 * lines) + size;
    const ink = this.paintText(this.measurer, text, size, bold, alignment, w, h, r, g, b, false);
    // the ink within the bitmap's room, which box() then takes for the label's extent
    ink[0] = Math.max(ink[0], -hw);
    ink[1] = Math.max(ink[1], -hh);
    ink[2] = Math.min(ink[2], hw);
    ink[3] = Math.min(ink[3], hh);
    if (!(ink[0] <= ink[2] && ink[1] <= ink[3])) ink.splice(0, 4, 0, 0, 0, 0);
    // whole pixels round the ink, the item's centre at (cx, cy) of the bitmap
    const cx = Math.ceil(-ink[0] * kx) + 1,
      cy = Math.ceil(-ink[1] * ky) + 1;
    const img = makeCanvas(Math.max(1, cx + Math.ceil(ink[2] * kx) + 1), Math.max(1, cy + Math.ceil(ink[3] * ky) + 1));
    const lctx = img.getContext('2d');
    lctx.setTransform(kx, 0, 0, ky, cx, cy);
    this.paintText(lctx, text, size, bold, alignment, w, h, r, g, b);
    const label = { img, ink, art: [0, 0, img.width, img.height], x0: -cx / kx, y0: -cy / ky };
    return this.labels.set(key, label, img.width * img.height);
  }

  // What a label's bitmap is found by: its text, size, box, colour and pixel scale.
  labelKey(o, words, floats, S, dpr, text) {
    const w = floats[o + F.width],
      h = floats[o + F.height];
    const kx = (Math.hypot(floats[o + F.a], floats[o + F.b]) * S) / w,
      ky = (Math.hypot(floats[o + F.c], floats[o + F.d]) * S) / h;
    return (
      `${text}|${floats[o + F.fontSize]}|${dpr / S}|${words[o + F.flags] & FLAG_BOLD}|${words[o + F.alignment]}|${w}x${h}|` +
      `${floats[o + F.color]},${floats[o + F.color + 1]},${floats[o + F.color + 2]}|${kx.toFixed(4)}x${ky.toFixed(4)}`
    );
  }

  // The size a label is drawn at: on a small phone the stage shrinks to a third, so labels are
  // kept at least 12 CSS pixels high where their rectangle has the room.
  textSize(text, given, minSize, bold, w, h) {
    if (given >= minSize) return given;
    // as large as the floor, the rectangle's height and its width (for the widest line) allow
    const widest = Math.max(...text.split('\n').map((l) => this.textWidth(l, minSize, bold)));
    return Math.max(given, Math.min(minSize, h * 0.92, widest > 0 ? (minSize * w) / widest : minSize));
  }

  // Draws a label's lines (only measures them when draw is false); returns where the ink lands.
  paintText(ctx, text, size, bold, alignment, w, h, r, g, b, draw = true) {
    const col = alignment % 3,
      row = Math.floor(alignment / 3);
    ctx.font = `${bold ? 800 : 700} ${size}px ${TEXT_FONT}`;
    ctx.textAlign = col === 0 ? 'left' : col === 1 ? 'center' : 'right';
    const x = col === 0 ? -w / 2 : col === 1 ? 0 : w / 2;
    const lines = text.split('\n');
    const lineH = size * 1.15;
    const total = lineH * lines.length;
    let y = row === 0 ? -h / 2 + lineH / 2 : row === 1 ? -total / 2 + lineH / 2 : h / 2 - total + lineH / 2;
    ctx.textBaseline = 'middle';
    // Text may run a little past its rectangle before it is squeezed to fit.
    // A soft dark edge keeps light labels readable over cards and felt
    const light = r + g + b > 1.6;
    const maxW = w * 1.35,
      edge = light ? Math.max(2, size * 0.12) / 2 + 1 : 1;
    const ink = [Infinity, Infinity, -Infinity, -Infinity]; // where the glyphs land, [x0, y0, x1, y1]
    for (const line of lines) {
      if (light && draw) {
        ctx.lineJoin = 'round';
        ctx.lineWidth = Math.max(2, size * 0.12);
        ctx.strokeStyle = 'rgba(0,0,0,0.35)';
        ctx.strokeText(line, x, y, maxW);
      }
      if (draw) {
        ctx.fillStyle = css(r, g, b);
        ctx.fillText(line, x, y, maxW);
      }
      const m = ctx.measureText(line);
      const squeeze = m.width > maxW ? maxW / m.width : 1;
      ink[0] = Math.min(ink[0], x - m.actualBoundingBoxLeft * squeeze - edge);
      ink[2] = Math.max(ink[2], x + m.actualBoundingBoxRight * squeeze + edge);
      ink[1] = Math.min(ink[1], y - m.actualBoundingBoxAscent - edge);
      ink[3] = Math.max(ink[3], y + m.actualBoundingBoxDescent + edge);
      y += lineH;
    }
    return ink;
  }
}
