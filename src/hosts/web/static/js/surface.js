// The surface the table is painted into and the game's graphics options. The painter paints a
// canvas of the screen's size divided by the upscaling factor; after each paint the
// post-processing step (postfx.js) grades it and upscales it onto the screen canvas.
import { effectsInUse, makePost } from './postfx.js';

// The factors the surface takes: none below 1 (a larger surface than the screen buys nothing),
// none above 3 (the lowest render scale).
const MIN_FACTOR = 1,
  MAX_FACTOR = 3;

export class TableSurface {
  // display: the screen canvas; gl false keeps to the canvas form, true takes WebGL2 even where
  // it is drawn in software, undefined takes it only on a GPU (makePost).
  constructor(display, { gl } = {}) {
    this.display = display;
    this.canvas = document.createElement('canvas');
    this.canvas.width = this.canvas.height = 1;
    const made = makePost(display, { gl });
    this.backend = made.backend;
    this.why = made.why;
    // the GPU is emulated: the page's canvases are drawn on the CPU as well
    this.software = !!made.software;
    this.post = made.post;
    // What the game last set (WebRendererSettings); the surface follows the factor.
    this.options = {
      quality: 0,
      renderScale: 1,
      preset: 0,
      sharpness: 0,
      factor: 1,
      effects: {},
      colourSymbols: false,
    };
    this.factor = 1;
    this.passes = [];
    this.dirty = true;
    this.veil = 0;
    // the canvas form darkens the screen under a veil itself (the painter leaves it out)
    this.veils = !!this.post.veils;
    this.warned = new Set();
    this.onColourSymbols = null;
  }

  // ---- the game's options ----
  setQuality(level) {
    this.options.quality = level;
  }
  setEffect(name, on) {
    if (this.options.effects[name] === on) return;
    this.options.effects[name] = on;
    this.dirty = true;
  }
  setRenderScale(scale) {
    this.options.renderScale = scale;
  }
  setPreset(preset) {
    this.options.preset = preset;
  }
  setSharpness(s) {
    const v = Number.isFinite(s) ? Math.max(0, Math.min(1, s)) : 0;
    if (v !== this.options.sharpness) {
      this.options.sharpness = v;
      this.dirty = true;
    }
  }
  setFactor(f) {
    this.options.factor = f;
    let use = f;
    if (!Number.isFinite(f) || f < MIN_FACTOR || f > MAX_FACTOR) {
      use = Number.isFinite(f) ? Math.max(MIN_FACTOR, Math.min(MAX_FACTOR, f)) : MIN_FACTOR;
      const key = String(f);
      if (!this.warned.has(key)) {
        this.warned.add(key);
        console.warn(`The game asked for an upscaling factor of ${f}; the table is painted at factor ${use} instead.`);
      }
    }
    this.factor = use;
  }
  setColourSymbols(on) {
    if (this.options.colourSymbols === on) return;
    this.options.colourSymbols = on;
    if (this.onColourSymbols) this.onColourSymbols(on);
  }

  // Gives the surface the size that goes with the screen and the factor. Returns true when it
  // changed (the painter then paints it whole, as it does after any change of size).
  fit() {
    const w = Math.max(1, Math.round(this.display.width / this.factor));
    const h = Math.max(1, Math.round(this.display.height / this.factor));
    if (this.canvas.width === w && this.canvas.height === h) return false;
    this.canvas.width = w;
    this.canvas.height = h;
    this.dirty = true;
    return true;
  }

  // After the painter: grade and upscale onto the screen what it painted (rects in surface
  // pixels; null: all of it), nothing when it painted nothing (the screen keeps its picture).
  // The WebGL2 step grades the whole surface each time; the canvas form only the rects, and it
  // lays the painter's veil over the stage (veil: its opacity, stage: the stage in surface pixels).
  present(rects, veil = 0, stage = null) {
    if (!this.dirty && rects && !rects.length && veil === this.veil) return;
    this.veil = veil;
    const passes = this.post.render(
      this.canvas,
      effectsInUse(this.options.effects),
      this.options.sharpness,
      this.dirty ? null : rects,
      veil,
      stage,
    );
    // none ran (the graphics context is away): show it all once it is back
    if (!passes.length) return;
    this.passes = passes;
    this.dirty = false;
  }

  // The screen has a new size: everything is shown again.
  displayResized() {
    this.dirty = true;
  }

  finish() {
    this.post.finish();
  }

  // The canvas form's check of what it shows against a whole upscale (test hooks); null with WebGL2.
  check() {
    return this.post.check ? this.post.check(this.canvas, effectsInUse(this.options.effects)) : null;
  }

  // What the test hooks read back.
  info() {
    return {
      backend: this.backend,
      why: this.why,
      display: { w: this.display.width, h: this.display.height },
      surface: { w: this.canvas.width, h: this.canvas.height },
      factor: this.factor,
      options: { ...this.options, effects: { ...this.options.effects } },
      effects: effectsInUse(this.options.effects),
      passes: this.passes.slice(),
    };
  }
}
