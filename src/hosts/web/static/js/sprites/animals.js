// The four seat emblems: simple animal heads (dragon, monkey, tiger, horse), drawn in a circle
// of radius r centred on the origin.
import { disc, ellipse } from './shapes.js';

function eyes(ctx, dx, y, r, white = true) {
  for (const s of [-1, 1]) {
    if (white) disc(ctx, s * dx, y, r * 1.45, '#ffffff');
    disc(ctx, s * dx, y + r * 0.1, r, '#1d1420');
    disc(ctx, s * dx + r * 0.35, y - r * 0.3, r * 0.35, '#ffffff');
  }
}

function dragon(ctx, r) {
  // horns
  for (const s of [-1, 1]) {
    ctx.beginPath();
    ctx.moveTo(s * r * 0.22, -r * 0.38);
    ctx.quadraticCurveTo(s * r * 0.55, -r * 0.6, s * r * 0.5, -r * 0.92);
    ctx.quadraticCurveTo(s * r * 0.36, -r * 0.58, s * r * 0.06, -r * 0.42);
    ctx.closePath();
    ctx.fillStyle = '#ffd45c';
    ctx.fill();
  }
  // side frills
  for (const s of [-1, 1]) {
    ctx.beginPath();
    ctx.moveTo(s * r * 0.42, -r * 0.2);
    ctx.lineTo(s * r * 0.82, -r * 0.05);
    ctx.lineTo(s * r * 0.5, r * 0.1);
    ctx.lineTo(s * r * 0.78, r * 0.28);
    ctx.lineTo(s * r * 0.42, r * 0.3);
    ctx.closePath();
    ctx.fillStyle = '#e9503f';
    ctx.fill();
  }
  ellipse(ctx, 0, -r * 0.08, r * 0.5, r * 0.46, '#3dbb5e');
  ellipse(ctx, 0, r * 0.3, r * 0.36, r * 0.26, '#7ee08a');
  for (const s of [-1, 1]) ellipse(ctx, s * r * 0.13, r * 0.26, r * 0.05, r * 0.07, '#1d5b2c');
  eyes(ctx, r * 0.22, -r * 0.15, r * 0.09);
  ctx.beginPath();
  ctx.moveTo(-r * 0.16, r * 0.43);
  ctx.quadraticCurveTo(0, r * 0.5, r * 0.16, r * 0.43);
  ctx.lineWidth = r * 0.04;
  ctx.strokeStyle = '#1d5b2c';
  ctx.stroke();
}

function monkey(ctx, r) {
  for (const s of [-1, 1]) {
    disc(ctx, s * r * 0.55, -r * 0.02, r * 0.24, '#8a5330');
    disc(ctx, s * r * 0.55, -r * 0.02, r * 0.13, '#f1c9a0');
  }
  disc(ctx, 0, 0, r * 0.55, '#8a5330');
  disc(ctx, -r * 0.17, -r * 0.08, r * 0.22, '#f1c9a0');
  disc(ctx, r * 0.17, -r * 0.08, r * 0.22, '#f1c9a0');
  ellipse(ctx, 0, r * 0.2, r * 0.36, r * 0.26, '#f1c9a0');
  eyes(ctx, r * 0.17, -r * 0.08, r * 0.08, false);
  for (const s of [-1, 1]) disc(ctx, s * r * 0.06, r * 0.12, r * 0.035, '#5a3219');
  ctx.beginPath();
  ctx.arc(0, r * 0.2, r * 0.16, 0.2 * Math.PI, 0.8 * Math.PI);
  ctx.lineWidth = r * 0.045;
  ctx.lineCap = 'round';
  ctx.strokeStyle = '#5a3219';
  ctx.stroke();
}

function tiger(ctx, r) {
  for (const s of [-1, 1]) {
    disc(ctx, s * r * 0.4, -r * 0.42, r * 0.17, '#f08a24');
    disc(ctx, s * r * 0.4, -r * 0.42, r * 0.08, '#2a1a12');
  }
  ellipse(ctx, 0, 0, r * 0.6, r * 0.52, '#f08a24');
  // stripes
  ctx.fillStyle = '#2a1a12';
  for (const [x, y, rot] of [
    [0, -0.42, 0],
    [-0.14, -0.4, -0.3],
    [0.14, -0.4, 0.3],
  ])
    ellipse(ctx, x * r, y * r, r * 0.035, r * 0.11, '#2a1a12', rot);
  for (const s of [-1, 1]) {
    for (const y of [-0.05, 0.12]) ellipse(ctx, s * r * 0.52, y * r, r * 0.12, r * 0.03, '#2a1a12', s * 0.25);
  }
  disc(ctx, -r * 0.13, r * 0.22, r * 0.17, '#fff6ea');
  disc(ctx, r * 0.13, r * 0.22, r * 0.17, '#fff6ea');
  eyes(ctx, r * 0.22, -r * 0.1, r * 0.08, false);
  ctx.beginPath();
  ctx.moveTo(-r * 0.08, r * 0.1);
  ctx.lineTo(r * 0.08, r * 0.1);
  ctx.lineTo(0, r * 0.2);
  ctx.closePath();
  ctx.fillStyle = '#e0566f';
  ctx.fill();
}

function horse(ctx, r) {
  // mane behind the head
  ellipse(ctx, r * 0.12, -r * 0.25, r * 0.34, r * 0.5, '#3b2418', 0.3);
  for (const s of [-1, 1]) {
    ctx.beginPath();
    ctx.moveTo(s * r * 0.1, -r * 0.5);
    ctx.lineTo(s * r * 0.26, -r * 0.86);
    ctx.lineTo(s * r * 0.34, -r * 0.46);
    ctx.closePath();
    ctx.fillStyle = '#a8673c';
    ctx.fill();
  }
  ellipse(ctx, 0, -r * 0.12, r * 0.36, r * 0.48, '#a8673c');
  ellipse(ctx, 0, r * 0.34, r * 0.3, r * 0.24, '#d9a57a');
  for (const s of [-1, 1]) ellipse(ctx, s * r * 0.12, r * 0.38, r * 0.05, r * 0.07, '#5a3219');
  ellipse(ctx, 0, -r * 0.36, r * 0.07, r * 0.1, '#ffffff');
  eyes(ctx, r * 0.2, -r * 0.12, r * 0.075, false);
}

export const ANIMALS = [dragon, monkey, tiger, horse];
