// Painters of the named sprites and shapes of the draw list. Each paints into the item's local
// frame: stage units, origin at the centre, the rectangle spanning (-w/2, -h/2) to (w/2, h/2).
import { CARD_COLORS, parseCardId } from './cards.js';

const css = (r, g, b, a = 1) => `rgba(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)},${a})`;

export function roundRectPath(ctx, x, y, w, h, r) {
  r = Math.max(0, Math.min(r, w / 2, h / 2));
  ctx.beginPath();
  ctx.moveTo(x + r, y);
  ctx.arcTo(x + w, y, x + w, y + h, r);
  ctx.arcTo(x + w, y + h, x, y + h, r);
  ctx.arcTo(x, y + h, x, y, r);
  ctx.arcTo(x, y, x + w, y, r);
  ctx.closePath();
}

// The card id a sprite name carries, if any: "7_2", "card_7_2", "Card/13_4".
function cardIdOf(name) {
  const m = /(?:^|[^0-9])(\d{1,2}_\d)$/.exec(name);
  return m && parseCardId(m[1]) ? m[1] : null;
}

export class SpritePainter {
  constructor(cards) {
    this.cards = cards;
    this.unknown = new Set();
    this.shapes = new Map();
    this.defineShapes();
  }

  define(name, fn) { this.shapes.set(name.toLowerCase(), fn); }

  defineShapes() {
    const rect = (ctx, w, h, fill) => { ctx.fillStyle = fill; ctx.fillRect(-w / 2, -h / 2, w, h); };
    this.define('', rect);
    this.define('rect', rect);
    this.define('white', rect);
    this.define('circle', (ctx, w, h, fill) => {
      ctx.beginPath();
      ctx.ellipse(0, 0, w / 2, h / 2, 0, 0, Math.PI * 2);
      ctx.fillStyle = fill;
      ctx.fill();
    });
    this.define('rounded', (ctx, w, h, fill) => {
      roundRectPath(ctx, -w / 2, -h / 2, w, h, Math.min(w, h) * 0.22);
      ctx.fillStyle = fill;
      ctx.fill();
    });
  }

  paintCard(ctx, key, w, h, pxH) {
    const img = this.cards.get(key, pxH);
    if (img) ctx.drawImage(img, -w / 2, -h / 2, w, h);
  }

  // r, g, b: tint; style: a gradient that replaces the tint when set.
  paint(ctx, sprite, r, g, b, style, w, h, pxW, pxH, objectId) {
    const name = sprite.toLowerCase();
    const fn = this.shapes.get(name);
    const fill = style || css(r, g, b);
    if (fn) { fn(ctx, w, h, fill, r, g, b, pxW, pxH); return; }
    const id = cardIdOf(sprite);
    if (id) { this.paintCard(ctx, id, w, h, pxH); return; }
    if (name.includes('back')) { this.paintCard(ctx, 'back', w, h, pxH); return; }
    if (!this.unknown.has(sprite)) {
      this.unknown.add(sprite);
      console.warn(`The sprite "${sprite}" has no painter in the web host; it shows as a plain rectangle.`);
    }
    ctx.fillStyle = fill;
    ctx.fillRect(-w / 2, -h / 2, w, h);
  }
}

export { CARD_COLORS };
