// The settings panel's controls: slider tracks and fills, the on/off switch faces, the check
// mark of the quality buttons and the arrows of the track picker.
import { glossyPill, roundRect } from './shapes.js';

const pill = (ctx, w, h, fill, edge) => {
  roundRect(ctx, -w / 2, -h / 2, w, h, h / 2);
  ctx.fillStyle = fill;
  ctx.fill();
  if (edge) {
    ctx.lineWidth = Math.max(1, h * 0.08);
    ctx.strokeStyle = edge;
    ctx.stroke();
  }
};

const arrow = (dir) => (ctx, w, h) => {
  glossyPill(ctx, w * 0.9, h * 0.9, '#5b6bd6', '#2c357f', Math.min(w, h) * 0.45);
  const s = Math.min(w, h) * 0.22;
  ctx.beginPath();
  ctx.moveTo(-s * 0.6 * dir, -s);
  ctx.lineTo(s * 0.8 * dir, 0);
  ctx.lineTo(-s * 0.6 * dir, s);
  ctx.closePath();
  ctx.fillStyle = '#ffffff';
  ctx.fill();
};

export const BAKED = {
  'slider-track': (ctx, w, h) => pill(ctx, w, h * 0.5, 'rgba(8,10,36,0.75)', 'rgba(255,255,255,0.55)'),
  'slider-fill': (ctx, w, h) => {
    const g = ctx.createLinearGradient(0, -h / 4, 0, h / 4);
    g.addColorStop(0, '#ffe27a');
    g.addColorStop(1, '#e0a21a');
    pill(ctx, w * 0.985, h * 0.4, g, null);
  },
  'switch-on': (ctx, w, h) => glossyPill(ctx, w * 0.94, h * 0.9, '#48d07a', '#178a45', h * 0.45),
  'switch-off': (ctx, w, h) => glossyPill(ctx, w * 0.94, h * 0.9, '#8a8fa8', '#4a4e63', h * 0.45),
  'check-mark': (ctx, w, h) => {
    const s = Math.min(w, h) / 2;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.beginPath();
    ctx.moveTo(-s * 0.7, 0);
    ctx.lineTo(-s * 0.2, s * 0.55);
    ctx.lineTo(s * 0.75, -s * 0.6);
    ctx.lineWidth = s * 0.5;
    ctx.strokeStyle = 'rgba(10,12,30,0.6)';
    ctx.stroke();
    ctx.lineWidth = s * 0.3;
    ctx.strokeStyle = '#ffe27a';
    ctx.stroke();
  },
  'arrow-left': arrow(-1),
  'arrow-right': arrow(1),
};
