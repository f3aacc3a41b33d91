// Shape helpers shared by the sprite families: colour strings, rounded rectangles, offscreen
// canvases, discs, stars, the crescent of the logo and the glossy pill of buttons. Each draws
// in the caller's current transform.

// The gold of rims, pointers and frames: light, middle, dark.
export const GOLD = ['#ffe08a', '#e0a93a', '#9a6a1a'];

export const css = (r, g, b, a = 1) =>
  `rgba(${Math.round(r * 255)},${Math.round(g * 255)},${Math.round(b * 255)},${a})`;

export function mix(hexA, hexB, t) {
  const pa = [1, 3, 5].map((i) => parseInt(hexA.slice(i, i + 2), 16));
  const pb = [1, 3, 5].map((i) => parseInt(hexB.slice(i, i + 2), 16));
  return `rgb(${pa.map((v, i) => Math.round(v + (pb[i] - v) * t)).join(',')})`;
}

export function shade(r, g, b, k) {
  return css(Math.min(1, r * k), Math.min(1, g * k), Math.min(1, b * k));
}

export function roundRect(ctx, x, y, w, h, r) {
  ctx.beginPath();
  ctx.moveTo(x + r, y);
  ctx.arcTo(x + w, y, x + w, y + h, r);
  ctx.arcTo(x + w, y + h, x, y + h, r);
  ctx.arcTo(x, y + h, x, y, r);
  ctx.arcTo(x, y, x + w, y, r);
  ctx.closePath();
}

export function makeCanvas(w, h) {
  if (typeof OffscreenCanvas !== 'undefined') return new OffscreenCanvas(w, h);
  const c = document.createElement('canvas');
  c.width = w;
  c.height = h;
  return c;
}

export function glossyPill(ctx, w, h, top, bottom, radius, border = 'rgba(255,255,255,0.85)') {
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
  roundRect(
    ctx,
    -w / 2 + ctx.lineWidth / 2,
    -h / 2 + ctx.lineWidth / 2,
    w - ctx.lineWidth,
    h - ctx.lineWidth,
    radius - ctx.lineWidth / 2,
  );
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

export function disc(ctx, x, y, r, fill) {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
  ctx.fillStyle = fill;
  ctx.fill();
}

// A disc at the origin lifted off the page by a soft shadow: the base of badges and emblems.
export function raisedDisc(ctx, r, fill) {
  ctx.save();
  ctx.shadowColor = 'rgba(0,0,0,0.5)';
  ctx.shadowBlur = r * 0.2;
  disc(ctx, 0, 0, r, fill);
  ctx.restore();
}

export function star(ctx, x, y, r, points, inner, fill) {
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

export function ellipse(ctx, x, y, rx, ry, fill, rot = 0) {
  ctx.beginPath();
  ctx.ellipse(x, y, rx, ry, rot, 0, Math.PI * 2);
  ctx.fillStyle = fill;
  ctx.fill();
}
