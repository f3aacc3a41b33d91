// The icon family: the four seat emblems (an animal head on a coloured disc) and the local
// player's emblem.
import { ANIMALS } from './animals.js';
import { crescent, disc, raisedDisc } from './shapes.js';

const SEAT_COLOURS = [
  ['#9d6cf5', '#4b2a9e'],
  ['#5fb8ff', '#1f62b8'],
  ['#2fcfb9', '#0f7467'],
  ['#ff7aa8', '#a8245a'],
];

export const BAKED = {
  'icon-my-logo': (ctx, w, h) => {
    const r = (Math.min(w, h) / 2) * 0.9;
    raisedDisc(ctx, r, '#ffe08a');
    const g = ctx.createRadialGradient(0, 0, r * 0.1, 0, 0, r);
    g.addColorStop(0, '#3d3f9a');
    g.addColorStop(1, '#121333');
    disc(ctx, 0, 0, r * 0.86, g);
    ctx.save();
    ctx.shadowColor = 'rgba(246,207,87,0.7)';
    ctx.shadowBlur = r * 0.25;
    crescent(ctx, -r * 0.05, r * 0.02, r * 0.5, '#f6cf57');
    ctx.restore();
  },
};

for (let i = 0; i < 4; i++) {
  BAKED['icon-seat-' + i] = (ctx, w, h) => {
    const r = (Math.min(w, h) / 2) * 0.9;
    raisedDisc(ctx, r, '#ffffff');
    const g = ctx.createLinearGradient(0, -r, 0, r);
    g.addColorStop(0, SEAT_COLOURS[i][0]);
    g.addColorStop(1, SEAT_COLOURS[i][1]);
    disc(ctx, 0, 0, r * 0.88, g);
    ctx.save();
    ctx.beginPath();
    ctx.arc(0, 0, r * 0.88, 0, Math.PI * 2);
    ctx.clip();
    ctx.translate(0, r * 0.06);
    ANIMALS[i](ctx, r * 0.92);
    ctx.restore();
  };
}
