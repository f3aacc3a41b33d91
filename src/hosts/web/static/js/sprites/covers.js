// The cover family: the cover of each game of the more-games table ("cover/0" … "cover/71"),
// with its title, as the more-games panel and the cross-promotion popup show them. Each cover
// has its own colours and emblem, and the game's title in two lines.
import { FONT } from './cards.js';
import { crescent, disc, roundRect, star } from './shapes.js';

// By game number, as the build's store table lists the games (frontend/StoreSettings.h).
const TITLES = [
  'Golden Knight',
  'Brave Puzzle',
  'Jelly Bakery',
  'Frosty Puzzle',
  'Sleepy Island',
  'Frosty Harbor',
  'Pixel Puzzle',
  'Neon Garden',
  'Crystal Garden',
  'Frosty Farm',
  'Mighty Garden',
  'Crystal Drift',
  'Sunny Harbor',
  'Golden Island',
  'Crystal Puzzle',
  'Jelly Farm',
  'Rocket Rally',
  'Turbo Blocks',
  'Sunny Racer',
  'Wild Racer',
  'Tiny Garden',
  'Brave Harbor',
  'Pixel Tiles',
  'Rocket Blocks',
  'Jelly Puzzle',
  'Tiny Racer',
  'Brave Stack',
  'Frosty Racer',
  'Tiny Rally',
  'Brave Quest',
  'Jelly Rally',
  'Neon Tower',
  'Neon Blocks',
  'Golden Tower',
  'Sleepy Quest',
  'Turbo Bakery',
  'Jelly Knight',
  'Turbo Puzzle',
  'Lunar Rally',
  'Sunny Stack',
  'Mighty Tiles',
  'Mighty Harbor',
  'Crystal Tiles',
  'Bouncy Rally',
  'Tiny Drift',
  'Brave Blocks',
  'Turbo Drift',
  'Neon Rally',
  'Neon Knight',
  'Crystal Chef',
  'Golden Blocks',
  'Cosmic Puzzle',
  'Sunny Chef',
  'Tiny Knight',
  'Rocket Quest',
  'Mighty Drift',
  'Frosty Quest',
  'Neon Quest',
  'Lunar Bakery',
  'Mighty Blocks',
  'Cosmic Chef',
  'Cosmic Harbor',
  'Jelly Garden',
  'Golden Quest',
  'Sunny Island',
  'Brave Racer',
  'Frosty Rally',
  'Wild Tower',
  'Sleepy Knight',
  'Jelly Island',
  'Golden Tiles',
  'Tiny Bakery',
];

const EMBLEMS = [
  (c, r) => star(c, 0, 0, r, 5, 0.45, '#ffffff'),
  (c, r) => {
    disc(c, 0, 0, r, '#ffffff');
    disc(c, 0, 0, r * 0.55, 'rgba(0,0,0,0.25)');
  },
  (c, r) => {
    c.beginPath();
    c.moveTo(0, -r);
    c.lineTo(r * 0.8, 0);
    c.lineTo(0, r);
    c.lineTo(-r * 0.8, 0);
    c.closePath();
    c.fillStyle = '#ffffff';
    c.fill();
  },
  (c, r) => crescent(c, 0, 0, r, '#ffffff'),
  (c, r) => {
    c.beginPath();
    for (let i = 0; i < 6; i++) {
      const a = (i * Math.PI) / 3;
      c.lineTo(Math.cos(a) * r, Math.sin(a) * r);
    }
    c.closePath();
    c.fillStyle = '#ffffff';
    c.fill();
  },
  (c, r) => {
    c.beginPath();
    c.moveTo(0, -r);
    c.lineTo(r, r * 0.8);
    c.lineTo(-r, r * 0.8);
    c.closePath();
    c.fillStyle = '#ffffff';
    c.fill();
  },
  (c, r) => {
    roundRect(c, -r * 0.8, -r * 0.8, r * 1.6, r * 1.6, r * 0.3);
    c.lineWidth = r * 0.3;
    c.strokeStyle = '#ffffff';
    c.stroke();
  },
  (c, r) => star(c, 0, 0, r, 8, 0.6, '#ffffff'),
  (c, r) => {
    for (let i = -1; i <= 1; i++) disc(c, i * r * 0.7, (i % 2) * r * 0.3, r * 0.38, '#ffffff');
  },
];

function cover(ctx, w, h, n) {
  const hue = (n * 137.508) % 360;
  ctx.save();
  roundRect(ctx, -w / 2, -h / 2, w, h, Math.min(w, h) * 0.1);
  const g = ctx.createLinearGradient(-w / 2, -h / 2, w / 2, h / 2);
  g.addColorStop(0, `hsl(${hue}, 70%, 58%)`);
  g.addColorStop(1, `hsl(${(hue + 40) % 360}, 65%, 30%)`);
  ctx.fillStyle = g;
  ctx.fill();
  ctx.clip();
  // the emblem on the left, the title on the right
  ctx.save();
  ctx.translate(-w * 0.3, 0);
  ctx.globalAlpha = 0.95;
  EMBLEMS[n % EMBLEMS.length](ctx, Math.min(w * 0.15, h * 0.3));
  ctx.restore();
  const [first, second] = (TITLES[n] || `GAME ${n + 1}`).toUpperCase().split(' ');
  ctx.fillStyle = '#ffffff';
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  ctx.shadowColor = 'rgba(0,0,0,0.45)';
  ctx.shadowBlur = h * 0.04;
  ctx.font = `900 ${h * 0.16}px ${FONT}`;
  ctx.fillText(first, w * 0.16, -h * 0.11, w * 0.6);
  ctx.fillText(second || '', w * 0.16, h * 0.11, w * 0.6);
  ctx.restore();
  ctx.lineWidth = Math.max(1, Math.min(w, h) * 0.025);
  ctx.strokeStyle = 'rgba(255,255,255,0.85)';
  roundRect(ctx, -w / 2, -h / 2, w, h, Math.min(w, h) * 0.1);
  ctx.stroke();
}

export const BAKED = {};
for (let n = 0; n < TITLES.length; n++) BAKED[`cover/${n}`] = (ctx, w, h) => cover(ctx, w, h, n);
