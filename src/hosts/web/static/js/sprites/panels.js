// The panel family: the colour-choice and settings windows, the status banner, the end panel
// with its ranking frame, the points box, the name plate under a ranked name and the status light
// of an advertisement's control.
import { CARD_COLORS } from './cards.js';
import { GOLD, roundRect } from './shapes.js';

// Plain shapes, cheap enough to paint every frame (the tint may be a gradient).
export const FLAT = {
  'name-plate': (ctx, w, h, t) => {
    roundRect(ctx, -w / 2, -h / 2, w, h, h / 2);
    ctx.fillStyle = t.fill;
    ctx.fill();
  },
  // The status light of a control that offers a rewarded advertisement, ringed so that it reads
  // on the yellow button.
  'status-light': (ctx, w, h, t) => {
    const r = Math.min(w, h) / 2;
    ctx.beginPath();
    ctx.arc(0, 0, r, 0, Math.PI * 2);
    ctx.fillStyle = 'rgba(20,24,60,0.85)';
    ctx.fill();
    ctx.beginPath();
    ctx.arc(0, 0, r * 0.72, 0, Math.PI * 2);
    ctx.fillStyle = t.fill;
    ctx.fill();
  },
};

export const BAKED = {
  'panel-colour': (ctx, w, h) => {
    ctx.save();
    ctx.shadowColor = 'rgba(0,0,0,0.6)';
    ctx.shadowBlur = w * 0.06;
    roundRect(ctx, -w / 2, -h / 2, w, h, w * 0.12);
    const g = ctx.createLinearGradient(0, -h / 2, 0, h / 2);
    g.addColorStop(0, 'rgba(40,44,110,0.96)');
    g.addColorStop(1, 'rgba(16,18,54,0.96)');
    ctx.fillStyle = g;
    ctx.fill();
    ctx.restore();
    ctx.lineWidth = w * 0.012;
    ctx.strokeStyle = 'rgba(255,232,160,0.55)';
    roundRect(ctx, -w / 2 + w * 0.02, -h / 2 + w * 0.02, w * 0.96, h * 0.96, w * 0.1);
    ctx.stroke();
  },
  'panel-status': (ctx, w, h) => {
    const g = ctx.createLinearGradient(-w / 2, 0, w / 2, 0);
    g.addColorStop(0, 'rgba(10,12,40,0)');
    g.addColorStop(0.2, 'rgba(10,12,40,0.78)');
    g.addColorStop(0.8, 'rgba(10,12,40,0.78)');
    g.addColorStop(1, 'rgba(10,12,40,0)');
    ctx.fillStyle = g;
    ctx.fillRect(-w / 2, -h / 2, w, h);
    const line = ctx.createLinearGradient(-w / 2, 0, w / 2, 0);
    line.addColorStop(0, 'rgba(255,220,120,0)');
    line.addColorStop(0.5, 'rgba(255,220,120,0.9)');
    line.addColorStop(1, 'rgba(255,220,120,0)');
    ctx.fillStyle = line;
    ctx.fillRect(-w / 2, -h / 2, w, Math.max(2, h * 0.03));
    ctx.fillRect(-w / 2, h / 2 - Math.max(2, h * 0.03), w, Math.max(2, h * 0.03));
  },
  'panel-window': (ctx, w, h) => {
    BAKED['panel-colour'](ctx, w, h);
  },
  'panel-end': (ctx, w, h) => {
    const g = ctx.createLinearGradient(0, -h / 2, 0, h / 2);
    g.addColorStop(0, 'rgba(8,10,34,0.92)');
    g.addColorStop(0.5, 'rgba(20,24,72,0.9)');
    g.addColorStop(1, 'rgba(8,10,34,0.95)');
    ctx.fillStyle = g;
    ctx.fillRect(-w / 2, -h / 2, w, h);
    // a card-table frame behind the ranking
    const pw = w * 0.88,
      ph = h * 0.43,
      py = -h * 0.042; // below the title, around the four rows
    ctx.save();
    ctx.shadowColor = 'rgba(0,0,0,0.6)';
    ctx.shadowBlur = w * 0.04;
    roundRect(ctx, -pw / 2, py - ph / 2, pw, ph, w * 0.05);
    const pg = ctx.createLinearGradient(0, py - ph / 2, 0, py + ph / 2);
    pg.addColorStop(0, '#1f8a75');
    pg.addColorStop(1, '#0b4a40');
    ctx.fillStyle = pg;
    ctx.fill();
    ctx.restore();
    ctx.lineWidth = w * 0.01;
    ctx.strokeStyle = GOLD[1];
    roundRect(ctx, -pw / 2 + w * 0.012, py - ph / 2 + w * 0.012, pw - w * 0.024, ph - w * 0.024, w * 0.04);
    ctx.stroke();
  },
  // confetti in the four colours, laid over the top of the end panel for a win
  'end-confetti': (ctx, w, h) => {
    let s = 99;
    const rnd = () => (s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff;
    for (let i = 0; i < 70; i++) {
      ctx.save();
      ctx.translate((rnd() - 0.5) * w, -h / 2 + rnd() * h);
      ctx.rotate(rnd() * Math.PI);
      ctx.fillStyle = CARD_COLORS[i % 4];
      ctx.globalAlpha = 0.5 + rnd() * 0.4;
      ctx.fillRect(-w * 0.008, -w * 0.016, w * 0.016, w * 0.032);
      ctx.restore();
    }
  },
  'points-box': (ctx, w, h) => {
    roundRect(ctx, -w / 2, -h / 2, w, h, h * 0.3);
    ctx.fillStyle = 'rgba(6,8,30,0.55)';
    ctx.fill();
    ctx.lineWidth = Math.max(2, h * 0.04);
    ctx.strokeStyle = 'rgba(255,232,160,0.7)';
    ctx.stroke();
  },
};
