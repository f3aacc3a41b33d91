// The logo scene's two images: a light backdrop (the scene tints it from white to black and
// back, so it is drawn light) and the game's emblem with its name, faded in over it.
import { CARD_COLORS, FONT } from './cards.js';
import { crescent, disc, roundRect } from './shapes.js';

export const BAKED = {
  'logo-background': (ctx, w, h) => {
    const g = ctx.createRadialGradient(0, -h * 0.08, w * 0.05, 0, 0, h * 0.62);
    g.addColorStop(0, '#ffffff');
    g.addColorStop(1, '#dfe3f4');
    ctx.fillStyle = g;
    ctx.fillRect(-w / 2, -h / 2, w, h);
    // faint rings around the emblem's place
    ctx.lineWidth = w * 0.006;
    for (let k = 1; k <= 5; k++) {
      ctx.strokeStyle = `rgba(120,130,200,${0.16 - k * 0.02})`;
      ctx.beginPath();
      ctx.arc(0, -h * 0.08, w * (0.22 + k * 0.12), 0, Math.PI * 2);
      ctx.stroke();
    }
  },
  logo: (ctx, w, h) => {
    // a fan of four cards in the four colours behind a crescent moon, the name below
    const cw = w * 0.17,
      ch = cw * 1.47,
      cy = -h * 0.12;
    CARD_COLORS.forEach((col, k) => {
      ctx.save();
      ctx.translate(0, cy + ch * 0.55);
      ctx.rotate(((-39 + k * 26) * Math.PI) / 180);
      ctx.shadowColor = 'rgba(0,0,0,0.35)';
      ctx.shadowBlur = cw * 0.12;
      roundRect(ctx, -cw / 2, -ch * 1.05, cw, ch, cw * 0.12);
      ctx.fillStyle = col;
      ctx.fill();
      ctx.shadowColor = 'transparent';
      ctx.lineWidth = cw * 0.07;
      ctx.strokeStyle = '#ffffff';
      ctx.stroke();
      ctx.restore();
    });
    const r = w * 0.095,
      my = cy - ch * 0.42;
    disc(ctx, 0, my, r * 1.12, '#1b1e5c');
    crescent(ctx, -r * 0.08, my, r * 0.86, '#f6cf57');
    ctx.font = `900 ${h * 0.2}px ${FONT}`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.lineJoin = 'round';
    ctx.lineWidth = h * 0.035;
    ctx.strokeStyle = '#1b1e5c';
    ctx.strokeText('VEXOLUNE', 0, h * 0.34, w * 0.96);
    const g = ctx.createLinearGradient(-w * 0.45, 0, w * 0.45, 0);
    CARD_COLORS.forEach((col, k) => g.addColorStop(k / 3, col));
    ctx.fillStyle = g;
    ctx.fillText('VEXOLUNE', 0, h * 0.34, w * 0.96);
  },
};
