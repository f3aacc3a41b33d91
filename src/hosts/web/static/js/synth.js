// Procedural sound: every clip and music track of the game is computed here as raw samples,
// so the client ships no audio files. All functions are pure and deterministic.

const TAU = Math.PI * 2;

function noiseSource(seed) {
  let s = seed >>> 0 || 1;
  return () => {
    s ^= s << 13;
    s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5;
    s >>>= 0;
    return (s / 4294967296) * 2 - 1;
  };
}

const midiHz = (m) => 440 * Math.pow(2, (m - 69) / 12);

// Attack-decay envelope with an exponential tail.
function envAD(t, attack, decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return Math.exp(-(t - attack) / decay);
}

function wave(kind, phase) {
  const p = phase - Math.floor(phase);
  switch (kind) {
    case 'square':
      return p < 0.5 ? 1 : -1;
    case 'tri':
      return 1 - 4 * Math.abs(p - 0.5);
    case 'saw':
      return 2 * p - 1;
    default:
      return Math.sin(TAU * p);
  }
}

// Adds one pitched note (with optional pitch glide) into buf.
function addTone(
  buf,
  rate,
  { start = 0, dur, f0, f1 = f0, kind = 'sine', gain = 0.3, attack = 0.004, decay = dur / 3, vibrato = 0 },
) {
  const n0 = Math.floor(start * rate);
  const n = Math.min(buf.length - n0, Math.ceil(dur * rate));
  let phase = 0;
  for (let i = 0; i < n; i++) {
    const t = i / rate;
    const f = f0 + (f1 - f0) * Math.min(1, t / dur);
    phase += (f * (1 + vibrato * Math.sin(TAU * 5.5 * t))) / rate;
    const fade = Math.min(1, (dur - t) / 0.01);
    buf[n0 + i] += wave(kind, phase) * envAD(t, attack, decay) * gain * Math.max(0, fade);
  }
}

// Adds band-limited noise: a one-pole low-pass whose cut-off sweeps from c0 to c1 (0..1), minus
// a slower low-pass to take out the rumble.
function addNoise(
  buf,
  rate,
  { start = 0, dur, gain = 0.3, c0 = 0.3, c1 = c0, attack = 0.005, decay = dur / 3, seed = 7 },
) {
  const rnd = noiseSource(seed);
  const n0 = Math.floor(start * rate);
  const n = Math.min(buf.length - n0, Math.ceil(dur * rate));
  let lp = 0,
    lp2 = 0;
  for (let i = 0; i < n; i++) {
    const t = i / rate;
    const c = c0 + (c1 - c0) * (t / dur);
    lp += (rnd() - lp) * c;
    lp2 += (lp - lp2) * c * 0.15;
    const fade = Math.min(1, (dur - t) / 0.01);
    buf[n0 + i] += (lp - lp2) * envAD(t, attack, decay) * gain * Math.max(0, fade);
  }
}

function limit(buf, peak = 0.9) {
  let m = 0;
  for (let i = 0; i < buf.length; i++) m = Math.max(m, Math.abs(buf[i]));
  if (m > peak) for (let i = 0; i < buf.length; i++) buf[i] *= peak / m;
  return buf;
}

// Recipes of the sound effects, keyed by a normalised name (letters only, lower case).
const CLIPS = {
  clickright: (b, r) => {
    addTone(b, r, { dur: 0.07, f0: 1200, f1: 1700, kind: 'sine', gain: 0.35, decay: 0.025 });
    addTone(b, r, { start: 0.005, dur: 0.05, f0: 2400, kind: 'tri', gain: 0.08, decay: 0.015 });
  },
  clickwrong: (b, r) => {
    addTone(b, r, { dur: 0.12, f0: 220, f1: 180, kind: 'square', gain: 0.16, decay: 0.06 });
    addTone(b, r, { start: 0.13, dur: 0.16, f0: 180, f1: 140, kind: 'square', gain: 0.16, decay: 0.08 });
  },
  whoosh: (b, r) => addNoise(b, r, { dur: 0.32, gain: 0.9, c0: 0.05, c1: 0.5, attack: 0.12, decay: 0.08 }),
  flipcard: (b, r) => {
    addNoise(b, r, { dur: 0.09, gain: 0.8, c0: 0.7, c1: 0.3, attack: 0.002, decay: 0.02, seed: 11 });
    addTone(b, r, { start: 0.01, dur: 0.05, f0: 500, f1: 300, kind: 'tri', gain: 0.12, decay: 0.015 });
  },
  effectcard: (b, r) => {
    [72, 76, 79, 84].forEach((m, i) =>
      addTone(b, r, { start: i * 0.055, dur: 0.5, f0: midiHz(m), kind: 'tri', gain: 0.2, decay: 0.15 }),
    );
    addNoise(b, r, { dur: 0.15, gain: 0.25, c0: 0.6, c1: 0.9, decay: 0.05, seed: 3 });
  },
  choosecolor: (b, r) => {
    [76, 79, 83, 88, 91].forEach((m, i) =>
      addTone(b, r, {
        start: i * 0.045,
        dur: 0.45,
        f0: midiHz(m),
        kind: 'sine',
        gain: 0.18,
        decay: 0.12,
        vibrato: 0.004,
      }),
    );
    addTone(b, r, { dur: 0.35, f0: 300, f1: 900, kind: 'tri', gain: 0.08, decay: 0.15 });
  },
  win: (b, r) => {
    const seq = [
      [60, 0],
      [64, 0.12],
      [67, 0.24],
      [72, 0.36],
    ];
    seq.forEach(([m, t]) =>
      addTone(b, r, { start: t, dur: 0.3, f0: midiHz(m), kind: 'square', gain: 0.08, decay: 0.12 }),
    );
    [60, 64, 67, 72, 76].forEach((m) =>
      addTone(b, r, {
        start: 0.5,
        dur: 0.9,
        f0: midiHz(m),
        kind: 'tri',
        gain: 0.14,
        attack: 0.01,
        decay: 0.35,
        vibrato: 0.006,
      }),
    );
  },
  impact: (b, r) => {
    addTone(b, r, { dur: 0.3, f0: 140, f1: 45, kind: 'sine', gain: 0.7, decay: 0.09 });
    addNoise(b, r, { dur: 0.12, gain: 0.5, c0: 0.4, c1: 0.1, decay: 0.03, seed: 5 });
  },
  spawn: (b, r) => addTone(b, r, { dur: 0.35, f0: 300, f1: 1200, kind: 'tri', gain: 0.2, decay: 0.15, vibrato: 0.01 }),
  merge: (b, r) => {
    addTone(b, r, { dur: 0.25, f0: 500, f1: 350, kind: 'sine', gain: 0.25, decay: 0.1 });
    addTone(b, r, { start: 0.08, dur: 0.25, f0: 700, f1: 500, kind: 'sine', gain: 0.2, decay: 0.1 });
  },
  jump: (b, r) => addTone(b, r, { dur: 0.22, f0: 250, f1: 700, kind: 'square', gain: 0.1, decay: 0.09 }),
  gunhit: (b, r) => {
    addNoise(b, r, { dur: 0.25, gain: 1.0, c0: 0.9, c1: 0.2, attack: 0.001, decay: 0.05, seed: 9 });
    addTone(b, r, { dur: 0.2, f0: 180, f1: 60, kind: 'sine', gain: 0.4, decay: 0.06 });
  },
  coin: (b, r) => {
    addTone(b, r, { dur: 0.08, f0: midiHz(83), kind: 'square', gain: 0.09, decay: 0.06 });
    addTone(b, r, { start: 0.08, dur: 0.35, f0: midiHz(88), kind: 'square', gain: 0.09, decay: 0.12 });
  },
};

const CLIP_LENGTH = {
  win: 1.6,
  whoosh: 0.4,
  clickwrong: 0.32,
  effectcard: 0.75,
  choosecolor: 0.7,
  impact: 0.35,
  spawn: 0.4,
};

export function normaliseClipName(name) {
  return String(name)
    .toLowerCase()
    .replace(/^sound/, '')
    .replace(/[^a-z0-9]/g, '');
}

// Aliases, so that "Flip", "FlipCard", "card_flip" and the like reach the same recipe.
const ALIASES = {
  click: 'clickright',
  right: 'clickright',
  clickok: 'clickright',
  wrong: 'clickwrong',
  error: 'clickwrong',
  flip: 'flipcard',
  cardflip: 'flipcard',
  effect: 'effectcard',
  actioncard: 'effectcard',
  action: 'effectcard',
  chooscolor: 'choosecolor',
  colourchoice: 'choosecolor',
  colorchoice: 'choosecolor',
  choosecolour: 'choosecolor',
};

export function clipRecipeName(name) {
  const n = normaliseClipName(name);
  if (CLIPS[n]) return n;
  if (ALIASES[n]) return ALIASES[n];
  for (const key of Object.keys(CLIPS)) if (n.includes(key)) return key;
  return null;
}

export function synthClip(recipe, rate) {
  const len = clipLength(recipe);
  const buf = new Float32Array(Math.ceil(len * rate));
  CLIPS[recipe](buf, rate);
  return limit(buf, 0.8);
}

// ---- music ----------------------------------------------------------------------------------

// Each track: tempo, chords (MIDI notes, one chord a bar), voices. The loop is rendered with its
// tails folded back onto the start so that it repeats without a seam.
const TRACKS = [
  {
    // a calm lounge in C: maj7 chords, soft pad, walking bass, triangle arpeggio
    bpm: 92,
    seed: 1,
    chords: [
      [48, 64, 67, 71],
      [45, 60, 64, 67],
      [41, 60, 64, 69],
      [43, 62, 65, 71],
      [48, 64, 67, 71],
      [45, 60, 64, 67],
      [38, 60, 65, 69],
      [43, 59, 62, 67],
    ],
    arp: [0, 1, 2, 3, 2, 1, 2, 3],
    arpKind: 'tri',
    arpGain: 0.07,
    padGain: 0.035,
    bassGain: 0.18,
    hat: 0.02,
  },
  {
    // an upbeat pop loop in D minor with marimba-like plucks and a soft kick
    bpm: 118,
    seed: 2,
    chords: [
      [50, 62, 65, 69],
      [46, 62, 65, 70],
      [41, 60, 65, 69],
      [48, 60, 64, 67],
      [50, 62, 65, 69],
      [46, 62, 65, 70],
      [43, 62, 67, 70],
      [45, 61, 64, 69],
    ],
    arp: [0, 2, 1, 3, 0, 2, 3, 1],
    arpKind: 'sine',
    arpGain: 0.1,
    padGain: 0.025,
    bassGain: 0.2,
    hat: 0.03,
    kick: 0.35,
  },
  {
    // a slow night theme in A minor
    bpm: 76,
    seed: 3,
    chords: [
      [45, 60, 64, 69],
      [41, 60, 65, 69],
      [48, 60, 64, 67],
      [43, 59, 62, 67],
    ],
    arp: [0, 1, 2, 3, 1, 2, 3, 2],
    arpKind: 'sine',
    arpGain: 0.08,
    padGain: 0.045,
    bassGain: 0.16,
    hat: 0.012,
  },
];

export const TRACK_COUNT = TRACKS.length;

export function trackLength(index) {
  const tr = TRACKS[((index % TRACKS.length) + TRACKS.length) % TRACKS.length];
  return (60 / tr.bpm) * 4 * tr.chords.length;
}

export function clipLength(recipe) {
  return CLIP_LENGTH[recipe] || 0.3;
}

export function synthTrack(index, rate) {
  const tr = TRACKS[((index % TRACKS.length) + TRACKS.length) % TRACKS.length];
  const beat = 60 / tr.bpm;
  const bar = beat * 4;
  const loopLen = bar * tr.chords.length;
  const tail = 2.0;
  const buf = new Float32Array(Math.ceil((loopLen + tail) * rate));
  tr.chords.forEach((chord, ci) => {
    const t0 = ci * bar;
    // pad: each chord tone twice, slightly detuned, slow attack
    for (const m of chord.slice(1)) {
      for (const det of [-0.003, 0.003]) {
        addTone(buf, rate, {
          start: t0,
          dur: bar + 0.6,
          f0: midiHz(m) * (1 + det),
          kind: 'tri',
          gain: tr.padGain,
          attack: 0.35,
          decay: bar * 1.2,
        });
      }
    }
    // bass: root on beats 1 and 3, fifth on the "and" of 4
    const root = chord[0] - 12 < 28 ? chord[0] : chord[0] - 12;
    addTone(buf, rate, {
      start: t0,
      dur: beat * 1.8,
      f0: midiHz(root),
      kind: 'sine',
      gain: tr.bassGain,
      attack: 0.01,
      decay: beat * 0.8,
    });
    addTone(buf, rate, {
      start: t0 + 2 * beat,
      dur: beat * 1.4,
      f0: midiHz(root),
      kind: 'sine',
      gain: tr.bassGain * 0.8,
      attack: 0.01,
      decay: beat * 0.6,
    });
    addTone(buf, rate, {
      start: t0 + 3.5 * beat,
      dur: beat * 0.5,
      f0: midiHz(root + 7),
      kind: 'sine',
      gain: tr.bassGain * 0.6,
      attack: 0.01,
      decay: beat * 0.3,
    });
    // arpeggio in eighths, an octave above the chord
    tr.arp.forEach((k, i) => {
      const m = chord[1 + (k % 3)] + (k === 3 ? 12 : 0) + 12;
      addTone(buf, rate, {
        start: t0 + (i * beat) / 2,
        dur: beat * 0.9,
        f0: midiHz(m),
        kind: tr.arpKind,
        gain: tr.arpGain,
        attack: 0.003,
        decay: beat * 0.25,
      });
    });
    for (let i = 0; i < 8; i++) {
      addNoise(buf, rate, {
        start: t0 + (i * beat) / 2,
        dur: 0.05,
        gain: tr.hat * (i % 2 ? 1 : 0.6),
        c0: 0.95,
        c1: 0.9,
        attack: 0.001,
        decay: 0.012,
        seed: tr.seed * 100 + ci * 8 + i,
      });
      if (tr.kick && i % 2 === 0)
        addTone(buf, rate, {
          start: t0 + (i * beat) / 2,
          dur: 0.25,
          f0: 110,
          f1: 40,
          kind: 'sine',
          gain: tr.kick * (i % 4 === 0 ? 1 : 0.6),
          attack: 0.002,
          decay: 0.07,
        });
    }
  });
  const n = Math.ceil(loopLen * rate);
  const out = new Float32Array(n);
  for (let i = 0; i < buf.length; i++) out[i % n] += buf[i];
  return limit(out, 0.7);
}
