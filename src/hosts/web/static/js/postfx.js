// The post-processing step of the table: takes the painted surface (a canvas smaller than the
// screen by the upscaling factor), runs the colour effects the quality level switches on, and
// upscales the result to the screen with an edge-preserving filter of our own. WebGL2 where the
// browser has it on a GPU; otherwise a plain canvas upscale (with only the vignette) of just the
// parts that were painted.
//
// Passes, in order (only those switched on run):
//   bloom-extract, bloom-blur-h, bloom-blur-v   at half the surface size
//   grade: white balance, shadows-midtones-highlights, split toning, bloom, tone mapping, vignette
//          (one shader built from the effects in use, at the surface size)
//   upscale: to the screen, sharpened by the game's edge sharpness, clamped to the local range
//          of the source so edges keep no halo

// The game's effect names, in the order the grade applies them.
export const EFFECTS = [
  'WhiteBalance',
  'ShadowsMidtonesHighlights',
  'SplitToning',
  'Bloom',
  'Tonemapping',
  'Vignette',
  'DepthOfField',
];
// The effects this step can run; depth of field is never switched on by the game.
const SUPPORTED = new Set(EFFECTS.filter((e) => e !== 'DepthOfField'));

const VERTEX = `#version 300 es
in vec2 pos;
out vec2 uv;
void main() {
  uv = pos * 0.5 + 0.5;
  gl_Position = vec4(pos, 0.0, 1.0);
}`;

const HEADER = `#version 300 es
precision mediump float;
in vec2 uv;
out vec4 outColor;
`;

// Bright parts, softly kneed, at half size.
const EXTRACT =
  HEADER +
  `
uniform sampler2D src;
void main() {
  vec3 c = texture(src, uv).rgb;
  float l = max(c.r, max(c.g, c.b));
  float k = smoothstep(0.78, 1.0, l);
  outColor = vec4(c * k, 1.0);
}`;

// A 9-tap Gaussian along one axis.
const BLUR =
  HEADER +
  `
uniform sampler2D src;
uniform vec2 stepUv;
void main() {
  vec3 c = texture(src, uv).rgb * 0.2270270270;
  c += (texture(src, uv + stepUv * 1.3846153846).rgb + texture(src, uv - stepUv * 1.3846153846).rgb) * 0.3162162162;
  c += (texture(src, uv + stepUv * 3.2307692308).rgb + texture(src, uv - stepUv * 3.2307692308).rgb) * 0.0702702703;
  outColor = vec4(c, 1.0);
}`;

// The grade, one function per effect; the shader holds only those in use.
const GRADE_PARTS = {
  WhiteBalance: `
vec3 whiteBalance(vec3 c) { return c * vec3(1.035, 1.0, 0.955); }`,
  ShadowsMidtonesHighlights: `
vec3 smh(vec3 c) {
  float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
  float s = 1.0 - smoothstep(0.0, 0.45, l);
  float h = smoothstep(0.55, 1.0, l);
  float m = 1.0 - s - h;
  return c * (s * vec3(0.96, 0.98, 1.05) + m * vec3(1.0) + h * vec3(1.03, 1.01, 0.98));
}`,
  SplitToning: `
vec3 splitToning(vec3 c) {
  float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
  vec3 tone = mix(vec3(0.42, 0.46, 0.62), vec3(0.62, 0.55, 0.42), smoothstep(0.2, 0.8, l));
  vec3 soft = mix(2.0 * c * tone + c * c * (1.0 - 2.0 * tone),
                  sqrt(c) * (2.0 * tone - 1.0) + 2.0 * c * (1.0 - tone), step(0.5, tone));
  return mix(c, soft, 0.18);
}`,
  Bloom: `
uniform sampler2D bloomTex;
vec3 bloom(vec3 c) { return c + texture(bloomTex, uv).rgb * 0.35; }`,
  Tonemapping: `
vec3 tonemap(vec3 c) {
  // identity below the shoulder, highlights rolled off towards 1
  vec3 x = max(c - 0.8, 0.0);
  return min(c, 0.8) + 0.2 * x / (x + 0.2);
}`,
  Vignette: `
vec3 vignette(vec3 c) {
  vec2 d = (uv - 0.5) * vec2(1.0, 1.15);
  return c * (1.0 - 0.32 * smoothstep(0.35, 0.85, length(d) * 1.414));
}`,
};
const GRADE_CALLS = {
  WhiteBalance: 'c = whiteBalance(c);',
  ShadowsMidtonesHighlights: 'c = smh(c);',
  SplitToning: 'c = splitToning(c);',
  Bloom: 'c = bloom(c);',
  Tonemapping: 'c = tonemap(c);',
  Vignette: 'c = vignette(c);',
};

function gradeSource(effects) {
  return (
    HEADER +
    'uniform sampler2D src;\n' +
    effects.map((e) => GRADE_PARTS[e]).join('\n') +
    `
void main() {
  vec3 c = texture(src, uv).rgb;
  ${effects.map((e) => GRADE_CALLS[e]).join('\n  ')}
  outColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}`
  );
}

// The four source texels around each screen pixel, blended bilinearly, then pushed away from
// their mean by the edge sharpness (more where the neighbourhood is flat, less on strong edges)
// and held inside their range: edges get steeper without a halo. Four plain fetches a pixel.
const UPSCALE =
  HEADER +
  `
uniform sampler2D src;
uniform vec2 srcSize;
uniform float sharpness;
void main() {
  vec2 p = uv * srcSize - 0.5;
  vec2 f = fract(p);
  ivec2 hiI = ivec2(srcSize) - 1;
  ivec2 i0 = clamp(ivec2(floor(p)), ivec2(0), hiI);
  ivec2 i1 = min(i0 + 1, hiI);
  vec3 a = texelFetch(src, i0, 0).rgb;
  vec3 b = texelFetch(src, ivec2(i1.x, i0.y), 0).rgb;
  vec3 c = texelFetch(src, ivec2(i0.x, i1.y), 0).rgb;
  vec3 d = texelFetch(src, i1, 0).rgb;
  vec3 lin = mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
  vec3 lo = min(min(a, b), min(c, d));
  vec3 hi = max(max(a, b), max(c, d));
  vec3 amp = sqrt(clamp(min(lo, 1.0 - hi) / max(hi, 1e-4), 0.0, 1.0));
  vec3 sharp = lin + (lin - (a + b + c + d) * 0.25) * amp * sharpness * 2.0;
  outColor = vec4(clamp(sharp, lo, hi), 1.0);
}`;

function compile(gl, type, source) {
  const s = gl.createShader(type);
  gl.shaderSource(s, source);
  gl.compileShader(s);
  if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) {
    const log = gl.getShaderInfoLog(s);
    gl.deleteShader(s);
    throw new Error(`a picture shader did not compile: ${log}`);
  }
  return s;
}

class GlPost {
  // watch: follow the loss and return of the context (the screen's step, not a trial one).
  constructor(canvas, gl, { watch = true } = {}) {
    this.canvas = canvas;
    this.gl = gl;
    this.lost = false;
    this.init();
    if (!watch) return;
    // A phone may take the GPU away (memory, a background tab): the picture stays as it was
    // until the browser gives the context back, and everything is made again then.
    canvas.addEventListener('webglcontextlost', (ev) => {
      ev.preventDefault();
      this.lost = true;
      console.warn('The graphics context was lost; the table shows again as soon as the browser restores it.');
    });
    canvas.addEventListener('webglcontextrestored', () => {
      this.init();
      this.lost = false;
      console.warn('The graphics context is back.');
    });
  }

  init() {
    const gl = this.gl;
    this.programs = new Map();
    this.targets = new Map();
    this.vertex = compile(gl, gl.VERTEX_SHADER, VERTEX);
    this.quad = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, this.quad);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    this.source = this.texture();
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, true);
  }

  texture() {
    const gl = this.gl;
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    return t;
  }

  program(key, fragment) {
    let p = this.programs.get(key);
    if (p) return p;
    const gl = this.gl;
    const prog = gl.createProgram();
    gl.attachShader(prog, this.vertex);
    gl.attachShader(prog, compile(gl, gl.FRAGMENT_SHADER, fragment));
    gl.bindAttribLocation(prog, 0, 'pos');
    gl.linkProgram(prog);
    if (!gl.getProgramParameter(prog, gl.LINK_STATUS))
      throw new Error(`a picture shader did not link: ${gl.getProgramInfoLog(prog)}`);
    p = { prog, uniforms: new Map() };
    this.programs.set(key, p);
    return p;
  }

  uniform(p, name) {
    let u = p.uniforms.get(name);
    if (u === undefined) {
      u = this.gl.getUniformLocation(p.prog, name);
      p.uniforms.set(name, u);
    }
    return u;
  }

  // A render target of this name and size (texture and framebuffer), made again when it changes size.
  target(name, w, h) {
    const gl = this.gl;
    let t = this.targets.get(name);
    if (t && t.w === w && t.h === h) return t;
    if (t) {
      gl.deleteFramebuffer(t.fb);
      gl.deleteTexture(t.tex);
    }
    const tex = this.texture();
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, w, h, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    const fb = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, tex, 0);
    t = { tex, fb, w, h };
    this.targets.set(name, t);
    return t;
  }

  draw(p, target, w, h, inputs) {
    const gl = this.gl;
    gl.bindFramebuffer(gl.FRAMEBUFFER, target ? target.fb : null);
    gl.viewport(0, 0, w, h);
    gl.useProgram(p.prog);
    inputs.forEach(([name, tex], i) => {
      gl.activeTexture(gl.TEXTURE0 + i);
      gl.bindTexture(gl.TEXTURE_2D, tex);
      gl.uniform1i(this.uniform(p, name), i);
    });
    gl.bindBuffer(gl.ARRAY_BUFFER, this.quad);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }

  // Runs the passes; returns their names.
  render(surface, effects, sharpness) {
    if (this.lost) return [];
    const gl = this.gl;
    const sw = surface.width,
      sh = surface.height;
    const dw = this.canvas.width,
      dh = this.canvas.height;
    const passes = [];
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, this.source);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, surface);
    let bloom = null;
    if (effects.includes('Bloom')) {
      const bw = Math.max(1, sw >> 1),
        bh = Math.max(1, sh >> 1);
      const a = this.target('bloomA', bw, bh),
        b = this.target('bloomB', bw, bh);
      this.draw(this.program('extract', EXTRACT), a, bw, bh, [['src', this.source]]);
      const blur = this.program('blur', BLUR);
      gl.useProgram(blur.prog);
      gl.uniform2f(this.uniform(blur, 'stepUv'), 1 / bw, 0);
      this.draw(blur, b, bw, bh, [['src', a.tex]]);
      gl.useProgram(blur.prog);
      gl.uniform2f(this.uniform(blur, 'stepUv'), 0, 1 / bh);
      this.draw(blur, a, bw, bh, [['src', b.tex]]);
      bloom = a.tex;
      passes.push('bloom-extract', 'bloom-blur-h', 'bloom-blur-v');
    }
    const graded = this.target('graded', sw, sh);
    const grade = this.program('grade:' + effects.join(','), gradeSource(effects));
    const inputs = [['src', this.source]];
    if (bloom) inputs.push(['bloomTex', bloom]);
    this.draw(grade, graded, sw, sh, inputs);
    passes.push('grade');
    const up = this.program('upscale', UPSCALE);
    gl.useProgram(up.prog);
    gl.uniform2f(this.uniform(up, 'srcSize'), sw, sh);
    gl.uniform1f(this.uniform(up, 'sharpness'), sharpness);
    // the graded target is already upright: draw it without a second flip
    this.draw(up, null, dw, dh, [['src', graded.tex]]);
    passes.push('upscale');
    return passes;
  }

  // Waits until the GPU has done the frame (for timing only).
  finish() {
    if (this.lost) return;
    const px = new Uint8Array(4);
    this.gl.readPixels(0, 0, 1, 1, this.gl.RGBA, this.gl.UNSIGNED_BYTE, px);
  }
}

// How far around each painted rectangle of the surface the plain upscale reaches, in surface
// pixels: the screen's pixels within the filter's reach of a changed one change too (the
// bilinear upscale reads one pixel on each side; two for safety).
const REACH = 2;

class CanvasPost {
  constructor(canvas) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d', { alpha: false });
    this.shade = null;
    // The painter leaves a black veil over the stage to this step: the picture under it is kept
    // on a canvas of its own, upscaled where it was painted, and copied to the screen darkened,
    // which costs two plain copies of the screen a frame where a whole upscale costs far more.
    this.veils = true;
    this.clean = null;
    this.veil = 0;
    this.stage = null;
  }

  // The vignette, made once per screen size and copied over what changes.
  vignette() {
    const { canvas } = this;
    if (this.shade && this.shade.width === canvas.width && this.shade.height === canvas.height) return this.shade;
    const making = this.shadeMaking;
    if (!making || making.canvas.width !== canvas.width || making.canvas.height !== canvas.height)
      this.shadeMaking = this.startVignette();
    while (this.shadeMaking.bandsLeft.length) this.shadeMaking.bandsLeft.shift()();
    this.shade = this.shadeMaking.canvas;
    this.shadeMaking = null;
    return this.shade;
  }

  // The vignette begun, its bands of the screen to fill one by one: the same pixels as one fill.
  startVignette() {
    const { canvas } = this;
    const shade = document.createElement('canvas');
    shade.width = canvas.width;
    shade.height = canvas.height;
    const c = shade.getContext('2d');
    const g = c.createRadialGradient(
      canvas.width / 2,
      canvas.height / 2,
      Math.min(canvas.width, canvas.height) * 0.3,
      canvas.width / 2,
      canvas.height / 2,
      Math.hypot(canvas.width, canvas.height) / 2,
    );
    g.addColorStop(0, 'rgba(0,0,0,0)');
    g.addColorStop(1, 'rgba(0,0,0,0.32)');
    c.fillStyle = g;
    const bands = 4,
      step = Math.ceil(canvas.height / bands);
    const bandsLeft = [];
    for (let y = 0; y < canvas.height; y += step)
      bandsLeft.push(() => c.fillRect(0, y, canvas.width, Math.min(step, canvas.height - y)));
    return { canvas: shade, bandsLeft };
  }

  // Makes the vignette ahead of the first frame, a band per task, while the page waits for
  // something else (the module compiling).
  vignetteAhead() {
    const { canvas } = this;
    if (this.shade && this.shade.width === canvas.width && this.shade.height === canvas.height) return;
    const making = this.startVignette();
    this.shadeMaking = making;
    const next = () => {
      if (this.shadeMaking !== making || !making.bandsLeft.length) return;
      making.bandsLeft.shift()();
      if (making.bandsLeft.length) setTimeout(next, 0);
      else this.vignette();
    };
    setTimeout(next, 0);
  }

  // The screen rectangles that show the surface's painted ones ([x0, y0, x1, y1] in surface
  // pixels; null is all of it), on whole screen pixels, none over another.
  areas(surface, rects) {
    const { width: dw, height: dh } = this.canvas;
    if (!rects) return [[0, 0, dw, dh]];
    const kx = dw / surface.width,
      ky = dh / surface.height;
    const out = rects.map(([x0, y0, x1, y1]) => [
      Math.max(0, Math.floor((x0 - REACH) * kx)),
      Math.max(0, Math.floor((y0 - REACH) * ky)),
      Math.min(dw, Math.ceil((x1 + REACH) * kx)),
      Math.min(dh, Math.ceil((y1 + REACH) * ky)),
    ]);
    // the vignette darkens once: rectangles that overlap become their bounding box
    for (let merged = true; merged;) {
      merged = false;
      for (let i = 0; i < out.length && !merged; i++) {
        for (let j = i + 1; j < out.length; j++) {
          const p = out[i],
            q = out[j];
          if (!(p[0] < q[2] && q[0] < p[2] && p[1] < q[3] && q[1] < p[3])) continue;
          out[i] = [Math.min(p[0], q[0]), Math.min(p[1], q[1]), Math.max(p[2], q[2]), Math.max(p[3], q[3])];
          out.splice(j, 1);
          merged = true;
          break;
        }
      }
    }
    return out;
  }

  // Upscales the surface where it was painted (rects, in surface pixels; null: all of it), with
  // the vignette over it; the rest of the screen keeps its picture.
  // veil: the opacity of the black veil over the stage (stage: the stage in surface pixels).
  render(surface, effects, sharpness, rects = null, veil = 0, stage = null) {
    const { ctx } = this;
    const shade = effects.includes('Vignette') ? this.vignette() : null;
    const { width: dw, height: dh } = this.canvas;
    if (veil > 0 || this.clean) {
      if (!this.clean || this.clean.width !== dw || this.clean.height !== dh) {
        this.clean = document.createElement('canvas');
        this.clean.width = dw;
        this.clean.height = dh;
        rects = null;
      }
      this.upscale(this.clean.getContext('2d', { alpha: false }), surface, shade, rects);
      ctx.drawImage(this.clean, 0, 0);
      if (veil > 0 && stage) {
        // the veil and the vignette both darken: in either order the same
        const kx = dw / surface.width,
          ky = dh / surface.height;
        const x0 = Math.round(stage[0] * kx),
          y0 = Math.round(stage[1] * ky),
          x1 = Math.round(stage[2] * kx),
          y1 = Math.round(stage[3] * ky);
        ctx.fillStyle = `rgba(0,0,0,${veil})`;
        ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
      }
      // the veil is gone: the screen shows the picture itself again
      if (!(veil > 0)) this.clean = null;
    } else {
      this.upscale(ctx, surface, shade, rects);
    }
    this.veil = veil;
    this.stage = stage;
    return shade ? ['upscale', 'vignette'] : ['upscale'];
  }

  // Upscales the surface onto ctx (the screen's size) where it was painted, with the vignette.
  upscale(ctx, surface, shade, rects) {
    const { width: dw, height: dh } = this.canvas;
    // Plain bilinear ('low'): where the CPU draws, 'medium' costs three times as much for the
    // same filter on an upscale. The whole surface is drawn under the clip, so each screen pixel
    // is sampled as in a whole upscale whatever the rectangle (a part drawn apart would sample
    // from its own origin and show the rectangles' edges).
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'low';
    for (const [x0, y0, x1, y1] of this.areas(surface, rects)) {
      ctx.save();
      ctx.beginPath();
      ctx.rect(x0, y0, x1 - x0, y1 - y0);
      ctx.clip();
      ctx.drawImage(surface, 0, 0, surface.width, surface.height, 0, 0, dw, dh);
      if (shade) ctx.drawImage(shade, x0, y0, x1 - x0, y1 - y0, x0, y0, x1 - x0, y1 - y0);
      ctx.restore();
    }
  }

  finish() {
    this.ctx.getImageData(0, 0, 1, 1);
  }

  // Upscales the whole surface apart and counts the screen pixels that come out otherwise than
  // the frames left them (more than a faint edge apart): the browser tests' check that showing
  // only what was painted adds up to the whole picture.
  check(surface, effects) {
    const { width, height } = this.canvas;
    const apart = document.createElement('canvas');
    apart.width = width;
    apart.height = height;
    const whole = new CanvasPost(apart);
    whole.shade = this.shade;
    whole.render(surface, effects, 0, null, this.veil, this.stage);
    const shown = this.ctx.getImageData(0, 0, width, height).data,
      want = whole.ctx.getImageData(0, 0, width, height).data;
    let differ = 0,
      worst = 0;
    const where = [Infinity, Infinity, -Infinity, -Infinity];
    for (let i = 0; i < shown.length; i += 4) {
      const d = Math.max(
        Math.abs(shown[i] - want[i]),
        Math.abs(shown[i + 1] - want[i + 1]),
        Math.abs(shown[i + 2] - want[i + 2]),
      );
      if (d > worst) worst = d;
      if (d <= 8) continue;
      differ++;
      const x = (i / 4) % width,
        y = Math.floor(i / 4 / width);
      where[0] = Math.min(where[0], x);
      where[1] = Math.min(where[1], y);
      where[2] = Math.max(where[2], x + 1);
      where[3] = Math.max(where[3], y + 1);
    }
    return differ ? { pixels: width * height, differ, worst, where } : { pixels: width * height, differ, worst };
  }
}

// A renderer that draws WebGL on the CPU: the passes would cost far more than the frame has.
const SOFTWARE = /SwiftShader|llvmpipe|softpipe|Software Rasterizer|Microsoft Basic Render/i;

// Whether the WebGL2 step starts and all its shaders build, tried on a canvas of its own: a
// screen canvas that has given out a WebGL context can no longer fall back to Canvas 2D.
// Returns the problem in plain words (none: '') and, when the GPU is only emulated, its name.
function glWorks() {
  try {
    const probe = document.createElement('canvas');
    probe.width = probe.height = 4;
    let gl = probe.getContext('webgl2', { failIfMajorPerformanceCaveat: true });
    let software = '';
    if (!gl) {
      gl = document.createElement('canvas').getContext('webgl2');
      if (!gl) return { problem: 'This browser has no WebGL2', software };
      software = 'the browser reports a major performance caveat';
    }
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || '');
    const m = SOFTWARE.exec(name);
    if (m) software = m[0];
    const p = new GlPost(gl.canvas, gl, { watch: false });
    p.program('extract', EXTRACT);
    p.program('blur', BLUR);
    p.program('upscale', UPSCALE);
    p.program('grade:all', gradeSource(EFFECTS.filter((e) => SUPPORTED.has(e))));
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return { problem: '', software };
  } catch (err) {
    return { problem: `The picture effects could not start (${err && err.message ? err.message : err})`, software: '' };
  }
}

// The step for a screen canvas, said once when it is not WebGL2. gl: true uses WebGL2 wherever
// it works, false keeps to the canvas form, undefined uses WebGL2 unless the GPU is emulated.
export function makePost(canvas, { gl: want } = {}) {
  if (want !== false) {
    const { problem, software } = glWorks();
    if (!problem && software && want !== true) {
      // a choice, not a fault: said as information
      console.info(
        `This device draws WebGL in software (${software}): the table is upscaled plainly, without colour effects (?gl=1 uses WebGL2 all the same).`,
      );
      return { backend: 'canvas', post: new CanvasPost(canvas), why: 'software', software: true };
    }
    const gl = problem
      ? null
      : canvas.getContext('webgl2', {
          alpha: false,
          antialias: false,
          depth: false,
          stencil: false,
          preserveDrawingBuffer: false,
        });
    if (gl) return { backend: 'webgl2', post: new GlPost(canvas, gl), why: '', software: !!software };
    console.warn(`${problem || 'WebGL2 did not start'}: the table is upscaled plainly, without colour effects.`);
    return { backend: 'canvas', post: new CanvasPost(canvas), why: 'no WebGL2' };
  }
  return { backend: 'canvas', post: new CanvasPost(canvas), why: 'asked' };
}

// The effects of a switch table that this step runs, in its own order.
export function effectsInUse(switches) {
  return EFFECTS.filter((e) => SUPPORTED.has(e) && switches[e]);
}
