// The flag family: the league countries' flags in simple shapes, recognisable at icon size,
// each clipped to a rounded square with a light edge. Named "flag/" and the country's two-letter
// code ("flag/ar"), as the league store's icon list names them.
import { disc, roundRect, star } from './shapes.js';

function stripes(ctx, w, h, colours, vertical) {
  colours.forEach((c, i) => {
    ctx.fillStyle = c;
    if (vertical) ctx.fillRect(-w / 2 + (w * i) / colours.length, -h / 2, w / colours.length + 0.5, h);
    else ctx.fillRect(-w / 2, -h / 2 + (h * i) / colours.length, w, h / colours.length + 0.5);
  });
}

function nordic(ctx, w, h, field, cross, inner) {
  ctx.fillStyle = field;
  ctx.fillRect(-w / 2, -h / 2, w, h);
  const t = h * 0.26,
    cx = -w / 2 + w * 0.36;
  ctx.fillStyle = cross;
  ctx.fillRect(-w / 2, -t / 2, w, t);
  ctx.fillRect(cx - t / 2, -h / 2, t, h);
  if (inner) {
    const u = t * 0.5;
    ctx.fillStyle = inner;
    ctx.fillRect(-w / 2, -u / 2, w, u);
    ctx.fillRect(cx - u / 2, -h / 2, u, h);
  }
}

const FLAGS = {
  argentina: (c, w, h) => {
    stripes(c, w, h, ['#74acdf', '#ffffff', '#74acdf']);
    star(c, 0, 0, h * 0.12, 12, 0.6, '#f6b40e');
  },
  brazil: (c, w, h) => {
    c.fillStyle = '#009b3a';
    c.fillRect(-w / 2, -h / 2, w, h);
    c.beginPath();
    c.moveTo(0, -h * 0.4);
    c.lineTo(w * 0.42, 0);
    c.lineTo(0, h * 0.4);
    c.lineTo(-w * 0.42, 0);
    c.closePath();
    c.fillStyle = '#fedf00';
    c.fill();
    disc(c, 0, 0, h * 0.22, '#002776');
  },
  canada: (c, w, h) => {
    stripes(c, w, h, ['#d52b1e', '#ffffff', '#ffffff', '#d52b1e'], true);
    star(c, 0, h * 0.02, h * 0.24, 7, 0.5, '#d52b1e');
  },
  chile: (c, w, h) => {
    stripes(c, w, h, ['#ffffff', '#d52b1e']);
    c.fillStyle = '#0039a6';
    c.fillRect(-w / 2, -h / 2, w / 3, h / 2);
    star(c, -w / 2 + w / 6, -h / 4, h * 0.12, 5, 0.4, '#ffffff');
  },
  egypt: (c, w, h) => {
    stripes(c, w, h, ['#ce1126', '#ffffff', '#000000']);
    star(c, 0, 0, h * 0.09, 5, 0.5, '#c09300');
  },
  finland: (c, w, h) => nordic(c, w, h, '#ffffff', '#003580'),
  france: (c, w, h) => stripes(c, w, h, ['#0055a4', '#ffffff', '#ef4135'], true),
  germany: (c, w, h) => stripes(c, w, h, ['#000000', '#dd0000', '#ffce00']),
  ghana: (c, w, h) => {
    stripes(c, w, h, ['#ce1126', '#fcd116', '#006b3f']);
    star(c, 0, 0, h * 0.15, 5, 0.4, '#000000');
  },
  greece: (c, w, h) => {
    stripes(c, w, h, [
      '#0d5eaf',
      '#ffffff',
      '#0d5eaf',
      '#ffffff',
      '#0d5eaf',
      '#ffffff',
      '#0d5eaf',
      '#ffffff',
      '#0d5eaf',
    ]);
    c.fillStyle = '#0d5eaf';
    c.fillRect(-w / 2, -h / 2, (h * 5) / 9, (h * 5) / 9);
    c.fillStyle = '#ffffff';
    c.fillRect(-w / 2, -h / 2 + (h * 2) / 9, (h * 5) / 9, h / 9);
    c.fillRect(-w / 2 + (h * 2) / 9, -h / 2, h / 9, (h * 5) / 9);
  },
  india: (c, w, h) => {
    stripes(c, w, h, ['#ff9933', '#ffffff', '#138808']);
    c.beginPath();
    c.arc(0, 0, h * 0.12, 0, Math.PI * 2);
    c.lineWidth = h * 0.03;
    c.strokeStyle = '#000080';
    c.stroke();
  },
  italy: (c, w, h) => stripes(c, w, h, ['#009246', '#ffffff', '#ce2b37'], true),
  japan: (c, w, h) => {
    c.fillStyle = '#ffffff';
    c.fillRect(-w / 2, -h / 2, w, h);
    disc(c, 0, 0, h * 0.3, '#bc002d');
  },
  kenya: (c, w, h) => {
    stripes(c, w, h, ['#000000', '#ffffff', '#bb0000', '#bb0000', '#ffffff', '#006600']);
    c.beginPath();
    c.ellipse(0, 0, h * 0.14, h * 0.32, 0, 0, Math.PI * 2);
    c.fillStyle = '#bb0000';
    c.fill();
  },
  mexico: (c, w, h) => {
    stripes(c, w, h, ['#006847', '#ffffff', '#ce1126'], true);
    disc(c, 0, 0, h * 0.13, '#8c5a2b');
  },
  norway: (c, w, h) => nordic(c, w, h, '#ba0c2f', '#ffffff', '#00205b'),
  peru: (c, w, h) => stripes(c, w, h, ['#d91023', '#ffffff', '#d91023'], true),
  poland: (c, w, h) => stripes(c, w, h, ['#ffffff', '#dc143c']),
  portugal: (c, w, h) => {
    c.fillStyle = '#ff0000';
    c.fillRect(-w / 2, -h / 2, w, h);
    c.fillStyle = '#006600';
    c.fillRect(-w / 2, -h / 2, w * 0.4, h);
    disc(c, -w / 2 + w * 0.4, 0, h * 0.2, '#ffcc00');
    disc(c, -w / 2 + w * 0.4, 0, h * 0.12, '#ff0000');
  },
  spain: (c, w, h) => {
    stripes(c, w, h, ['#aa151b', '#f1bf00', '#f1bf00', '#aa151b']);
    c.fillStyle = '#aa151b';
    c.fillRect(-w * 0.28, -h * 0.12, w * 0.1, h * 0.24);
  },
  sweden: (c, w, h) => nordic(c, w, h, '#006aa7', '#fecc00'),
  thailand: (c, w, h) => stripes(c, w, h, ['#a51931', '#f4f5f8', '#2d2a4a', '#2d2a4a', '#f4f5f8', '#a51931']),
  turkey: (c, w, h) => {
    c.fillStyle = '#e30a17';
    c.fillRect(-w / 2, -h / 2, w, h);
    disc(c, -w * 0.1, 0, h * 0.25, '#ffffff');
    disc(c, -w * 0.05, 0, h * 0.2, '#e30a17');
    star(c, w * 0.12, 0, h * 0.11, 5, 0.4, '#ffffff');
  },
  vietnam: (c, w, h) => {
    c.fillStyle = '#da251d';
    c.fillRect(-w / 2, -h / 2, w, h);
    star(c, 0, h * 0.03, h * 0.3, 5, 0.38, '#ffff00');
  },
};

const CODES = {
  argentina: 'ar',
  brazil: 'br',
  canada: 'ca',
  chile: 'cl',
  egypt: 'eg',
  finland: 'fi',
  france: 'fr',
  germany: 'de',
  ghana: 'gh',
  greece: 'gr',
  india: 'in',
  italy: 'it',
  japan: 'jp',
  kenya: 'ke',
  mexico: 'mx',
  norway: 'no',
  peru: 'pe',
  poland: 'pl',
  portugal: 'pt',
  spain: 'es',
  sweden: 'se',
  thailand: 'th',
  turkey: 'tr',
  vietnam: 'vn',
};

export const BAKED = {};
for (const [country, draw] of Object.entries(FLAGS)) {
  BAKED['flag/' + CODES[country]] = (ctx, w, h) => {
    const fw = Math.min(w, h),
      fh = fw;
    ctx.save();
    roundRect(ctx, -fw / 2, -fh / 2, fw, fh, fh * 0.12);
    ctx.clip();
    draw(ctx, fw, fh);
    ctx.restore();
    ctx.lineWidth = Math.max(1, fh * 0.04);
    ctx.strokeStyle = 'rgba(255,255,255,0.8)';
    roundRect(ctx, -fw / 2, -fh / 2, fw, fh, fh * 0.12);
    ctx.stroke();
  };
}
