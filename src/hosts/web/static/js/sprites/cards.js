// Procedural card art: faces of every card id, the card back, drawn with Canvas 2D into offscreen
// canvases and kept in a cache keyed by card and size bucket, so a frame only blits images.
import { disc, makeCanvas, roundRect, star } from './shapes.js';
import { colourSymbols, drawColourMark, nearestColour } from './colourmarks.js';

export const CARD_ASPECT = 0.68; // width / height of a card
export const CARD_COLORS = ['#1f6fe0', '#1fa35a', '#e23a3c', '#f3b90a'];
const CARD_COLORS_LIGHT = ['#5aa0ff', '#52d38a', '#ff7476', '#ffdd55'];
const CARD_COLORS_DARK = ['#0d3f8f', '#0c6534', '#8f1719', '#a87800'];
const WILD_DARK = '#1c1c2c';
export const FONT = '"Arial Black", "Segoe UI", Roboto, "Helvetica Neue", "Liberation Sans", "DejaVu Sans", sans-serif';

function diamondPath(ctx, cx, cy, rx, ry) {
  ctx.beginPath();
  ctx.moveTo(cx, cy - ry);
  ctx.lineTo(cx + rx, cy);
  ctx.lineTo(cx, cy + ry);
  ctx.lineTo(cx - rx, cy);
  ctx.closePath();
}

// Text with a dark outline, centred on (x, y).
function outlinedText(ctx, text, x, y, size, fill, outline, outlineWidth) {
  ctx.font = `900 ${size}px ${FONT}`;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.lineJoin = 'round';
  if (outline) {
    ctx.lineWidth = outlineWidth;
    ctx.strokeStyle = outline;
    ctx.strokeText(text, x, y);
  }
  ctx.fillStyle = fill;
  ctx.fillText(text, x, y);
}

function miniCard(ctx, cx, cy, w, h, angle, fill, edge) {
  ctx.save();
  ctx.translate(cx, cy);
  ctx.rotate(angle);
  roundRect(ctx, -w / 2, -h / 2, w, h, w * 0.16);
  ctx.fillStyle = edge;
  ctx.fill();
  roundRect(ctx, -w / 2 + w * 0.12, -h / 2 + w * 0.12, w - w * 0.24, h - w * 0.24, w * 0.1);
  ctx.fillStyle = fill;
  ctx.fill();
  ctx.restore();
}

// The emblems of the card kinds, by the art names of the game's kind table (a kind's sprite and
// symbol name): each drawn centred on (cx, cy) about s across, in ink, for the card's colour index.
// A caption goes with the emblem on the face and stands for it in the corners and on the effect
// display's badge; a bare badge shows the emblem without the badge's coloured disc.
const EMBLEMS = {
  block: {
    // a ring with a bar across
    draw(ctx, cx, cy, s, ink) {
      ctx.strokeStyle = ink;
      ctx.lineWidth = s * 0.16;
      ctx.beginPath();
      ctx.arc(cx, cy, s * 0.36, 0, Math.PI * 2);
      ctx.stroke();
      ctx.beginPath();
      const d = s * 0.36 * Math.SQRT1_2;
      ctx.moveTo(cx - d, cy + d);
      ctx.lineTo(cx + d, cy - d);
      ctx.stroke();
    },
  },
  swap: {
    // two arrows chasing each other round a circle
    draw(ctx, cx, cy, s, ink) {
      ctx.strokeStyle = ink;
      ctx.fillStyle = ink;
      ctx.lineWidth = s * 0.13;
      const r = s * 0.32;
      for (const base of [0, Math.PI]) {
        const a0 = base + 0.35,
          a1 = base + Math.PI - 0.55;
        ctx.beginPath();
        ctx.arc(cx, cy, r, a0, a1);
        ctx.stroke();
        const hx = cx + r * Math.cos(a1),
          hy = cy + r * Math.sin(a1);
        const tx = -Math.sin(a1),
          ty = Math.cos(a1); // tangent in the direction of travel
        const nx = Math.cos(a1),
          ny = Math.sin(a1);
        const L = s * 0.2,
          W = s * 0.15;
        ctx.beginPath();
        ctx.moveTo(hx + tx * L, hy + ty * L);
        ctx.lineTo(hx + nx * W, hy + ny * W);
        ctx.lineTo(hx - nx * W, hy - ny * W);
        ctx.closePath();
        ctx.fill();
      }
    },
  },
  plus2: {
    caption: '+2',
    // two cards, offset
    draw(ctx, cx, cy, s, ink, colorIndex) {
      const w = s * 0.42,
        h = s * 0.6;
      const fill = colorIndex < 4 ? CARD_COLORS[colorIndex] : ink;
      miniCard(ctx, cx - s * 0.11, cy + s * 0.08, w, h, -0.18, fill, '#ffffff');
      miniCard(ctx, cx + s * 0.11, cy - s * 0.08, w, h, 0.18, fill, '#ffffff');
    },
  },
  fourcolor: {
    bareBadge: true,
    // a disc in four quarters
    draw(ctx, cx, cy, s) {
      const r = s * 0.38;
      for (let i = 0; i < 4; i++) {
        ctx.beginPath();
        ctx.moveTo(cx, cy);
        ctx.arc(cx, cy, r, -Math.PI / 2 + (i * Math.PI) / 2, (i * Math.PI) / 2);
        ctx.closePath();
        ctx.fillStyle = CARD_COLORS[[0, 1, 3, 2][i]];
        ctx.fill();
      }
      ctx.strokeStyle = '#ffffff';
      ctx.lineWidth = s * 0.06;
      ctx.beginPath();
      ctx.arc(cx, cy, r, 0, Math.PI * 2);
      ctx.stroke();
    },
  },
  plus4: {
    caption: '+4',
    // four cards fanned out, one of each colour
    draw(ctx, cx, cy, s) {
      const w = s * 0.34,
        h = s * 0.5;
      [
        [-0.45, 0],
        [-0.15, 1],
        [0.15, 3],
        [0.45, 2],
      ].forEach(([a, c], i) => {
        const ox = (i - 1.5) * s * 0.13;
        miniCard(ctx, cx + ox, cy + Math.abs(i - 1.5) * s * 0.04, w, h, a, CARD_COLORS[c], '#ffffff');
      });
    },
  },
};

// The emblem of an art name ({ draw, caption, bareBadge }), or null where the page has none.
export const emblemOf = (name) => (Object.hasOwn(EMBLEMS, name) ? EMBLEMS[name] : null);
// Every art name the page has an emblem for.
export const emblemNames = () => Object.keys(EMBLEMS);

// Draws the emblem of an art name centred on (cx, cy), about s across; nothing for an unknown name.
export function drawEmblem(ctx, name, cx, cy, s, ink, colorIndex) {
  const emblem = emblemOf(name);
  if (!emblem) return;
  ctx.save();
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  emblem.draw(ctx, cx, cy, s, ink, colorIndex);
  ctx.restore();
}

// The label font of the engine's texts (painter.js), so corner indices drawn here match the
// number cards' own labels.
const LABEL_FONT = '"Segoe UI", Roboto, "Helvetica Neue", "Liberation Sans", "DejaVu Sans", Arial, sans-serif';

function lerpHex(hexA, rgb, t) {
  const a = [1, 3, 5].map((i) => parseInt(hexA.slice(i, i + 2), 16) / 255);
  return `rgb(${a.map((v, i) => Math.round((v + (rgb[i] - v) * t) * 255)).join(',')})`;
}

// face: what the centre and the corners show, { text } (a number card's value) or { emblem } (an
// art name), or null for the coloured field only (number cards carry their numerals as labels).
// tint: [r, g, b] or null; on a wild card it becomes the colour of the field (the colour named
// after it was played), on other cards it darkens or tints the whole face.
function paintFace(ctx, W, H, face, colorIndex, tint) {
  const wild = colorIndex >= 4;
  let base = wild ? WILD_DARK : CARD_COLORS[colorIndex];
  let light = wild ? '#3a3a55' : CARD_COLORS_LIGHT[colorIndex];
  let dark = wild ? '#08080f' : CARD_COLORS_DARK[colorIndex];
  if (wild && tint) {
    const p = Math.min(1, (Math.max(...tint) - Math.min(...tint)) / 0.5);
    base = lerpHex(WILD_DARK, tint, p);
    light = lerpHex(
      '#3a3a55',
      tint.map((v) => Math.min(1, v * 1.25 + 0.08)),
      p,
    );
    dark = lerpHex(
      '#08080f',
      tint.map((v) => v * 0.55),
      p,
    );
  }

  // card stock
  roundRect(ctx, 0, 0, W, H, W * 0.09);
  ctx.fillStyle = '#fbfbf8';
  ctx.fill();
  ctx.lineWidth = Math.max(1, W * 0.012);
  ctx.strokeStyle = 'rgba(0,0,0,0.25)';
  ctx.stroke();

  // coloured field with a soft light from the top left
  const m = W * 0.055;
  roundRect(ctx, m, m, W - 2 * m, H - 2 * m, W * 0.06);
  const g = ctx.createLinearGradient(0, 0, W, H);
  g.addColorStop(0, light);
  g.addColorStop(0.45, base);
  g.addColorStop(1, dark);
  ctx.fillStyle = g;
  ctx.fill();

  ctx.save();
  ctx.clip();
  ctx.fillStyle = 'rgba(255,255,255,0.08)';
  ctx.beginPath();
  ctx.moveTo(0, H * 0.62);
  ctx.lineTo(W, H * 0.3);
  ctx.lineTo(W, H * 0.42);
  ctx.lineTo(0, H * 0.74);
  ctx.fill();
  if (wild) {
    // four colour bands along the top and bottom edges mark the wild cards
    for (let i = 0; i < 4; i++) {
      ctx.fillStyle = CARD_COLORS[i];
      ctx.fillRect(m + ((W - 2 * m) * i) / 4, m, (W - 2 * m) / 4, H * 0.035);
      ctx.fillRect(m + ((W - 2 * m) * (3 - i)) / 4, H - m - H * 0.035, (W - 2 * m) / 4, H * 0.035);
    }
  }
  ctx.restore();
  if (!face) {
    paintColourMarks(ctx, W, H, colorIndex, tint);
    return;
  }

  // centre emblem: the rounded diamond of the number cards, with the symbol in white
  const cx = W / 2,
    cy = H / 2;
  const rx = W * 0.34,
    ry = H * 0.34;
  diamondPath(ctx, cx, cy, rx, ry);
  ctx.lineJoin = 'round';
  ctx.fillStyle = 'rgba(10,12,40,0.28)';
  ctx.fill();
  ctx.lineWidth = W * 0.052;
  ctx.strokeStyle = 'rgba(255,255,255,0.92)';
  ctx.stroke();
  const caption = face.emblem ? emblemOf(face.emblem).caption : null;
  if (!face.emblem) {
    outlinedText(ctx, face.text, cx, cy + H * 0.01, H * 0.3, '#ffffff', 'rgba(10,10,25,0.6)', W * 0.04);
  } else if (caption) {
    drawEmblem(ctx, face.emblem, cx, cy - H * 0.02, W * 0.5, '#ffffff', colorIndex);
    outlinedText(ctx, caption, cx, cy + H * 0.11, H * 0.12, '#ffffff', 'rgba(10,10,25,0.8)', W * 0.03);
  } else {
    drawEmblem(ctx, face.emblem, cx, cy, W * 0.55, '#ffffff', colorIndex);
  }

  // corner indices: top left upright, bottom right upside down; an emblem without a caption
  // stands for itself there
  const label = face.emblem ? caption : face.text;
  for (const flip of [false, true]) {
    ctx.save();
    if (flip) {
      ctx.translate(W, H);
      ctx.rotate(Math.PI);
    }
    const ix = W * 0.17,
      iy = H * 0.137;
    if (label) {
      const size = H * 0.15;
      ctx.font = `800 ${size}px ${LABEL_FONT}`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.lineJoin = 'round';
      ctx.lineWidth = size * 0.12;
      ctx.strokeStyle = 'rgba(0,0,0,0.35)';
      ctx.strokeText(label, ix + W * 0.03, iy);
      ctx.fillStyle = '#ffffff';
      ctx.fillText(label, ix + W * 0.03, iy);
    } else {
      drawEmblem(ctx, face.emblem, ix, iy, W * 0.25, '#ffffff', colorIndex);
    }
    ctx.restore();
  }
  paintColourMarks(ctx, W, H, colorIndex, tint);
}

// The colour's shape in the two free corners (top right, bottom left) while colour symbols are
// on; a wild card shows the shape of the colour named for it once its tint has settled.
function paintColourMarks(ctx, W, H, colorIndex, tint) {
  if (!colourSymbols()) return;
  const c = colorIndex <= 3 ? colorIndex : tint ? nearestColour(tint, CARD_COLORS) : -1;
  if (c < 0) return;
  drawColourMark(ctx, c, W * 0.82, H * 0.135, W * 0.085);
  drawColourMark(ctx, c, W * 0.18, H * 0.865, W * 0.085);
}

function paintBack(ctx, W, H) {
  roundRect(ctx, 0, 0, W, H, W * 0.09);
  ctx.fillStyle = '#fbfbf8';
  ctx.fill();
  ctx.lineWidth = Math.max(1, W * 0.012);
  ctx.strokeStyle = 'rgba(0,0,0,0.25)';
  ctx.stroke();
  const m = W * 0.055;
  roundRect(ctx, m, m, W - 2 * m, H - 2 * m, W * 0.06);
  const g = ctx.createRadialGradient(W * 0.5, H * 0.45, W * 0.05, W * 0.5, H * 0.5, H * 0.6);
  g.addColorStop(0, '#3d3f9a');
  g.addColorStop(1, '#121333');
  ctx.fillStyle = g;
  ctx.fill();
  ctx.save();
  ctx.clip();
  // lattice of fine diamonds
  ctx.strokeStyle = 'rgba(255,255,255,0.07)';
  ctx.lineWidth = Math.max(1, W * 0.01);
  const step = W * 0.14;
  for (let k = -H; k < W + H; k += step) {
    ctx.beginPath();
    ctx.moveTo(k, 0);
    ctx.lineTo(k + H, H);
    ctx.stroke();
    ctx.beginPath();
    ctx.moveTo(k, 0);
    ctx.lineTo(k - H, H);
    ctx.stroke();
  }
  ctx.restore();
  // emblem: a crescent moon ringed by four colour dots
  const cx = W / 2,
    cy = H / 2,
    r = W * 0.26;
  // glow first, then the crescent itself (clipping would cut the glow)
  ctx.save();
  ctx.shadowColor = 'rgba(246,207,87,0.6)';
  ctx.shadowBlur = W * 0.08;
  ctx.beginPath();
  ctx.arc(cx - r * 0.2, cy + r * 0.1, r * 0.5, 0, Math.PI * 2);
  ctx.fillStyle = 'rgba(246,207,87,0.01)';
  ctx.fill();
  ctx.restore();
  ctx.save();
  ctx.beginPath();
  ctx.arc(cx, cy, r, 0, Math.PI * 2);
  ctx.clip();
  ctx.beginPath();
  ctx.arc(cx, cy, r, 0, Math.PI * 2);
  ctx.arc(cx + r * 0.42, cy - r * 0.22, r * 0.82, 0, Math.PI * 2, true);
  ctx.fillStyle = '#f6cf57';
  ctx.fill('evenodd');
  ctx.restore();
  for (let i = 0; i < 4; i++) {
    const a = -Math.PI / 2 + (i * Math.PI) / 2 + Math.PI / 4;
    ctx.beginPath();
    ctx.arc(cx + Math.cos(a) * r * 1.45, cy + Math.sin(a) * r * 1.45, W * 0.045, 0, Math.PI * 2);
    ctx.fillStyle = CARD_COLORS[i];
    ctx.fill();
    ctx.lineWidth = W * 0.012;
    ctx.strokeStyle = '#ffffff';
    ctx.stroke();
  }
  ctx.font = `900 ${H * 0.055}px ${FONT}`;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.fillStyle = 'rgba(255,255,255,0.85)';
  ctx.fillText('VEXOLUNE', cx, H * 0.86);
}

// ---- the card kinds ------------------------------------------------------------------------
// The game's card kinds by value ({ value, sprite, symbol, wild }), as the module lists them in its
// draw layout (setCardKinds, at boot before anything is drawn): faces, ids and sprite names all
// follow them, so the page knows no kind of its own.
let KINDS = new Map();
// Sprite names of the draw list to card art keys (see cardKey).
let SPRITE_KEYS = new Map();

// Kinds whose art is the card's value itself: their sprite is the bare coloured field (shared by
// every value of the kind) and the game writes the value on it as labels.
const VALUE_FACES = new Set(['number']);

// Colour words of sprite names to colour indices.
export const COLOUR_INDEX = { blue: 0, green: 1, red: 2, yellow: 3 };
const COLOUR_NAMES = Object.keys(COLOUR_INDEX);
const WILD_COLOUR = 4;
const ART_NAME = /^[a-z0-9]+$/;

// Takes the kinds the module lists (vex_draw_layout's "cards"). Returns what is wrong with the list,
// in plain words (nothing when it is whole); a kind whose art the page lacks is named in a warning.
export function setCardKinds(kinds) {
  if (!Array.isArray(kinds) || !kinds.length) return ['the game module does not list its card kinds'];
  const problems = [];
  const byValue = new Map(),
    keys = new Map();
  for (const k of kinds) {
    const ok =
      k &&
      Number.isInteger(k.value) &&
      k.value >= 0 &&
      k.value <= 99 &&
      typeof k.sprite === 'string' &&
      ART_NAME.test(k.sprite) &&
      typeof k.symbol === 'string' &&
      (k.symbol === '' || ART_NAME.test(k.symbol)) &&
      typeof k.wild === 'boolean';
    if (!ok || byValue.has(k.value)) {
      problems.push(`the card kind ${JSON.stringify(k)} cannot be read`);
      continue;
    }
    const kind = { value: k.value, sprite: k.sprite, symbol: k.symbol, wild: k.wild };
    byValue.set(kind.value, kind);
    if (!VALUE_FACES.has(kind.sprite) && !emblemOf(kind.sprite))
      console.warn(`The card kind ${kind.value} ("${kind.sprite}") has no face art in the web host.`);
    if (kind.symbol && !emblemOf(kind.symbol))
      console.warn(`The card kind ${kind.value} has no art for its symbol "${kind.symbol}" in the web host.`);
    // a coloured kind's faces are "card-<sprite>-<colour>", a wild one's "card-<sprite>"
    if (VALUE_FACES.has(kind.sprite))
      COLOUR_NAMES.forEach((c, i) => keys.set(`card-${kind.sprite}-${c}`, `field_${i}`));
    else if (kind.wild) keys.set(`card-${kind.sprite}`, `${kind.value}_${WILD_COLOUR}`);
    else COLOUR_NAMES.forEach((c, i) => keys.set(`card-${kind.sprite}-${c}`, `${kind.value}_${i}`));
  }
  if (problems.length) return problems;
  KINDS = byValue;
  SPRITE_KEYS = keys;
  return [];
}

// The kinds the page took from the module, in value order.
export const cardKinds = () => [...KINDS.values()].sort((a, b) => a.value - b.value).map((k) => ({ ...k }));

// Parses "7_2", "13_4" and similar card ids of the kinds; returns null for anything else.
export function parseCardId(text) {
  const m = /^(\d{1,2})_(\d)$/.exec(text);
  if (!m) return null;
  const value = Number(m[1]),
    color = Number(m[2]);
  const kind = KINDS.get(value);
  if (!kind || color > WILD_COLOUR || kind.wild !== (color === WILD_COLOUR)) return null;
  return { value, color };
}

// What a card's face shows (see paintFace), or null for a kind without art.
function faceOf(value) {
  const kind = KINDS.get(value);
  if (!kind) return null;
  if (VALUE_FACES.has(kind.sprite)) return { text: String(value) };
  return emblemOf(kind.sprite) ? { emblem: kind.sprite } : null;
}

// The keys of the card images: a tint in eighths, and an image's kind, height, exact width
// (none for a size step) and tint, under the colour symbols' switch.
const tintKeyOf = (tint) => (tint ? tint.map((v) => Math.round(Math.max(0, Math.min(1, v)) * 8)).join('') : '');
const imageKey = (key, H, exactW, tintKey) =>
  key + '@' + H + (exactW ? 'x' + exactW : '') + tintKey + (colourSymbols() ? '+marks' : '');

// The largest octave painted once for the sizes under it (taller faces are painted at their step).
const MAX_OCTAVE = 1024;

// Every card image the draw list can name: the back, the four number fields and the other faces.
const allCards = () => ['back', ...new Set(SPRITE_KEYS.values())];

export class CardArt {
  constructor() {
    this.cache = new Map();
    // Cards come to rest at a few sizes (the hand, the piles): every card is made at those
    // sizes and the size steps two octaves below them ahead of need, in idle time, so that
    // a card dealt, drawn or played finds much of its art made. (Which art an item is drawn from
    // depends on the item alone, never on what is made already: a part painted again matches.)
    this.restSizes = new Set();
    this.ahead = [];
  }

  // A card rests at w x h device pixels.
  rests(w, h) {
    const key = `${w}x${h}`;
    if (this.restSizes.has(key) || this.restSizes.size >= 8) return;
    this.restSizes.add(key);
    // at rest, and the quarter-octave steps two octaves down (a card on its way here)
    for (const card of allCards()) {
      this.ahead.push([card, h, w]);
      for (let j = 0; j <= 8; j++) this.ahead.push([card, h * Math.pow(2, -j / 4), 0]);
    }
  }

  // Makes art ahead while the idle time lasts (timeLeft: ms); true while some is left to make.
  prepare(timeLeft) {
    while (this.ahead.length && timeLeft() > 4) {
      const [card, h, w] = this.ahead.shift();
      this.get(card, h, null, w);
    }
    return this.ahead.length > 0;
  }

  // Height in device pixels rounded up to a quarter-octave step, so a card that grows or flips
  // reuses a handful of images.
  static bucket(h) {
    const q = Math.ceil(Math.log2(Math.max(16, Math.min(1400, h))) * 4) / 4;
    return Math.round(Math.pow(2, q));
  }

  // The whole octave at or above a size step: the one image of its octave that is painted; the
  // steps below it and the sizes cards rest at are scaled down from it (a fraction of the cost
  // of painting a face). Above the largest octave faces are painted at their step.
  static octave(H) {
    const M = Math.pow(2, Math.ceil(Math.log2(H) - 1e-9));
    return M <= MAX_OCTAVE ? M : H;
  }

  // key: "back", "field_C" (the coloured field of colour C) or a card id; h: the height it is
  // drawn at, in device pixels; tint: [r, g, b] or null; exactW: a width in whole device pixels
  // to make the image exactly that wide and h high (a card at rest), or 0 for the size steps.
  // Every image but an octave's is scaled from that octave's, whatever is made already, so the
  // pixels of a card depend on its size alone.
  get(key, h, tint = null, exactW = 0) {
    const H = exactW ? Math.max(1, Math.round(h)) : CardArt.bucket(h);
    const tintKey = tintKeyOf(tint);
    const cacheKey = imageKey(key, H, exactW, tintKey);
    let img = this.cache.get(cacheKey);
    if (img) return img;
    const id = key === 'back' || key.startsWith('field_') ? null : parseCardId(key);
    if (key !== 'back' && !key.startsWith('field_') && !(id && faceOf(id.value))) return null;
    const W = exactW || Math.round(H * CARD_ASPECT);
    const M = CardArt.octave(exactW ? CardArt.bucket(h) : H);
    if (M === H && !exactW) {
      img = this.paintOctave(key, H, tint, tintKey);
    } else if (W > Math.round(M * CARD_ASPECT) || H > M) {
      img = this.paintAt(key, W, H, tint); // larger than any octave
    } else {
      const from = this.paintOctave(key, M, tint, tintKey);
      img = makeCanvas(W, H);
      const ctx = img.getContext('2d');
      ctx.imageSmoothingQuality = 'high';
      ctx.drawImage(from, 0, 0, W, H);
    }
    this.keep(cacheKey, img);
    return img;
  }

  // Whether get() finds the image made.
  has(key, h, tint = null, exactW = 0) {
    const H = exactW ? Math.max(1, Math.round(h)) : CardArt.bucket(h);
    return this.cache.has(imageKey(key, H, exactW, tintKeyOf(tint)));
  }

  // The painted image of an octave (M high), made when missing.
  paintOctave(key, M, tint, tintKey) {
    const cacheKey = imageKey(key, M, 0, tintKey);
    let img = this.cache.get(cacheKey);
    if (!img) this.keep(cacheKey, (img = this.paintAt(key, Math.round(M * CARD_ASPECT), M, tint)));
    return img;
  }

  // Paints a face (or the back), W x H pixels, under its tint.
  paintAt(key, W, H, tint) {
    const img = makeCanvas(W, H);
    const ctx = img.getContext('2d');
    const q = tint ? tint.map((v) => Math.round(Math.max(0, Math.min(1, v)) * 8) / 8) : null;
    let wildTint = false;
    if (key === 'back') {
      paintBack(ctx, W, H);
    } else if (key.startsWith('field_')) {
      paintFace(ctx, W, H, null, Number(key.slice(6)), null);
    } else {
      const id = parseCardId(key);
      wildTint = id.color === WILD_COLOUR && !!q;
      paintFace(ctx, W, H, faceOf(id.value), id.color, wildTint ? q : null);
    }
    if (q && !wildTint) {
      // multiply the face by the tint, keeping its shape
      ctx.globalCompositeOperation = 'multiply';
      ctx.fillStyle = `rgb(${q.map((v) => Math.round(v * 255)).join(',')})`;
      ctx.fillRect(0, 0, W, H);
      ctx.globalCompositeOperation = 'destination-in';
      const shape = makeCanvas(W, H);
      const sc = shape.getContext('2d');
      roundRect(sc, 0, 0, W, H, W * 0.09);
      sc.fill();
      ctx.drawImage(shape, 0, 0);
      ctx.globalCompositeOperation = 'source-over';
    }
    return img;
  }

  keep(cacheKey, img) {
    if (this.cache.size > 2000) this.cache.clear();
    this.cache.set(cacheKey, img);
  }

  // Paints every card at one size into ctx in a grid (the art preview of the tests).
  sheet(ctx, h) {
    const kinds = cardKinds(),
      coloured = kinds.filter((k) => !k.wild);
    const ids = [];
    for (let c = 0; c < COLOUR_NAMES.length; c++) for (const k of coloured) ids.push(`${k.value}_${c}`);
    ids.push(...kinds.filter((k) => k.wild).map((k) => `${k.value}_${WILD_COLOUR}`), 'back');
    const w = Math.round(h * CARD_ASPECT),
      perRow = Math.max(1, coloured.length);
    ids.forEach((id, i) => {
      const img = this.get(id, h);
      const x = (i % perRow) * (w + 6) + 6,
        y = Math.floor(i / perRow) * (h + 6) + 6;
      if (img) ctx.drawImage(img, x, y, w, h);
    });
  }
}

// ---- the card sprites of the draw list -----------------------------------------------------
// The card art a sprite name stands for: a card id for CardArt, or null.
export function cardKey(name) {
  if (name === 'card-back') return 'back';
  const key = SPRITE_KEYS.get(name);
  if (key) return key;
  const m = /(?:^|[^0-9])(\d{1,2}_\d)$/.exec(name);
  return m ? m[1] : null;
}

// Parts drawn over the cards: the playable marker and the centre of a number card.
export const BAKED = {
  'card-sign': (ctx, w, h) => {
    const s = Math.min(w, h) / 2;
    // The glow fades to nothing inside the art's padded square (1.5 s from the centre): a blurred
    // shadow reached past it, and its cut edge showed as a faint box around each marker.
    const glow = ctx.createRadialGradient(0, 0, s * 0.15, 0, 0, s * 1.45);
    // stops along a bell curve: straight ramps between few stops show rings
    for (let k = 0; k <= 8; k++)
      glow.addColorStop(k / 8, `rgba(255,220,90,${(0.75 * Math.exp(-3.5 * (k / 8) ** 2) * (1 - k / 8)).toFixed(3)})`);
    ctx.fillStyle = glow;
    ctx.beginPath();
    ctx.arc(0, 0, s * 1.45, 0, Math.PI * 2);
    ctx.fill();
    ctx.save();
    ctx.shadowColor = 'rgba(255,220,90,0.9)';
    ctx.shadowBlur = s * 0.2;
    star(ctx, 0, 0, s * 0.95, 4, 0.38, '#ffe27a');
    ctx.restore();
    disc(ctx, 0, 0, s * 0.18, '#ffffff');
  },
  'card-number-centre': (ctx, w, h) => {
    const rx = (w / 2) * 0.92,
      ry = (h / 2) * 0.92;
    ctx.beginPath();
    ctx.moveTo(0, -ry);
    ctx.lineTo(rx, 0);
    ctx.lineTo(0, ry);
    ctx.lineTo(-rx, 0);
    ctx.closePath();
    ctx.lineJoin = 'round';
    ctx.fillStyle = 'rgba(10,12,40,0.28)';
    ctx.fill();
    ctx.lineWidth = Math.min(w, h) * 0.07;
    ctx.strokeStyle = 'rgba(255,255,255,0.92)';
    ctx.stroke();
  },
};
