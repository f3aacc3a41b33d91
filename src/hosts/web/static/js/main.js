// The web host: loads the game module, feeds it frames and pointer input, paints its draw list,
// and implements the preference store, audio, URL opener, rewarded advertisements, log and the socket to the room server for it.
import { WasiShim } from './wasi.js';
import { Painter, ITEM_WORDS, F, checkDrawLayout } from './painter.js';
import { PreferenceStore } from './store.js';
import { AudioEngine } from './audio.js';
import { HouseAds } from './ads.js';
import { TextEntry } from './textentry.js';
import { LinkOpener } from './links.js';
import { TableSurface } from './surface.js';
import { setColourSymbols } from './sprites/colourmarks.js';
import { setCardKinds } from './sprites/cards.js';
import { SocketLink, pageSocketAddress, readSocketAddress } from './socket.js';

const params = new URLSearchParams(location.search);
// The address parameters for tests and trials. A value the page cannot use is refused with a
// console line naming it and what is taken instead, so that ?seats=1 never quietly plays another count.
const onOff = (v) => (v === '1' ? true : v === '0' ? false : undefined);
const ADDRESS = {
  test: { rule: '1 turns the test views on, 0 leaves them off', instead: 'no test views', read: onOff },
  seats: {
    rule: 'a match has 2, 3 or 4 seats',
    instead: 'the menu, no quick match',
    read: (v) => (/^[234]$/.test(v) ? Number(v) : undefined),
  },
  seed: {
    rule: 'a whole number from 0 to 4294967295',
    instead: 'a random seed',
    read: (v) => (/^\d{1,10}$/.test(v) && Number(v) <= 0xffffffff ? Number(v) : undefined),
  },
  speed: {
    rule: 'a number from 1 to 200',
    instead: 'speed 1',
    read: (v) => (/^\d+(\.\d+)?$/.test(v) && Number(v) >= 1 && Number(v) <= 200 ? Number(v) : undefined),
  },
  sw: { rule: '0 turns offline play off, 1 leaves it on', instead: 'offline play on', read: onOff },
  timing: { rule: '1 times each paint with the canvas flushed', instead: 'no paint timing', read: onOff },
  scene: {
    rule: 'the name of a test scene, with test=1',
    instead: "the game's first scene",
    read: (v) => (/^Test[A-Za-z]{1,40}$/.test(v) ? v : undefined),
  },
  gl: {
    rule: '0 keeps to the plain canvas upscale, 1 uses WebGL2 wherever it works, even drawn in software',
    instead: 'WebGL2 where a GPU draws it',
    read: onOff,
  },
  mode: {
    rule: 'online plays a random online match, private opens a private room',
    instead: 'the quick match',
    read: (v) => (v === 'online' || v === 'private' ? v : undefined),
  },
  server: {
    rule: 'a ws:// or wss:// address of a room server',
    instead: `the page's own server ${pageSocketAddress(location)}`,
    read: readSocketAddress,
  },
};
// The value of an address parameter, or undefined when it is absent or refused.
function addressParam(name) {
  const raw = params.get(name);
  if (raw === null) return undefined;
  const { rule, instead, read } = ADDRESS[name];
  const value = read(raw);
  if (value === undefined)
    console.warn(`The address parameter ${name}=${raw} is refused (${rule}): ${instead} instead.`);
  return value;
}
// The browser tests' views into the game (draw list, pressable buttons) exist only when the
// address asks for them; the module keeps its side of them off otherwise.
const testHooks = addressParam('test') === true;
// The measuring tool's paint figures (?timing=1): each frame's paint is timed with the canvas
// flushed at its end, so the time includes the pixels and not only the recorded commands.
const paintTiming = addressParam('timing') === true;
const overlay = document.getElementById('overlay');
const statusLine = document.getElementById('status');
const progressBar = document.getElementById('progress');
const canvas = document.getElementById('stage');
// A phone held sideways shows the table as a narrow column: the page asks for it upright (the
// style sheet shows the request) and the game waits meanwhile.
const sideways = window.matchMedia('(orientation: landscape) and (max-height: 500px) and (pointer: coarse)');

// Read-only measurements for tests and the measuring tool; the game knows nothing of them.
const hook = {
  ready: false,
  error: null,
  frames: 0,
  engineFrames: 0,
  engineMsPerFrame: [],
  frameIntervalMs: [],
  paintMsPerFrame: [],
  postMsPerFrame: [],
  longFrames: 0,
  loadedAt: 0,
  firstTableAt: 0,
  firstMenuAt: 0,
  scene: '',
  speed: 1,
  moduleBytes: 0,
  seed: 0,
};
// The page's view for tests and measurement: read-only getters over the host's own record.
const view = {};
for (const key of Object.keys(hook)) {
  Object.defineProperty(view, key, {
    enumerable: true,
    get: () => (Array.isArray(hook[key]) ? hook[key].slice() : hook[key]),
  });
}
window.vexolune = view;
// Functions added once the host exists (with ?test=1: draw list, buttons, scene name).
const expose = (name, fn) => Object.defineProperty(view, name, { enumerable: true, value: fn });

function showError(message) {
  hook.error = message;
  overlay.classList.remove('hidden');
  overlay.querySelector('.loader').classList.add('error');
  const bar = overlay.querySelector('.bar');
  if (bar) bar.style.display = 'none';
  statusLine.textContent = message;
  console.error(message);
}

// Pointer phases as the module numbers them (PointerPhase).
const POINTER_DOWN = 0,
  POINTER_MOVE = 1,
  POINTER_UP = 2;

// Appends to a per-frame record, dropping its older half after hours of play.
function keep(list, value) {
  list.push(value);
  if (list.length > 200000) list.splice(0, 100000);
}

const decoder = new TextDecoder();
const encoder = new TextEncoder();

class Host {
  constructor() {
    this.exports = null;
    this.memory = null;
    this.store = new PreferenceStore();
    this.audio = new AudioEngine();
    // The table is painted into a surface of the screen's size over the upscaling factor, which
    // the post-processing step grades and upscales onto the screen canvas.
    this.surface = new TableSurface(canvas, { gl: addressParam('gl') });
    this.painter = new Painter(this.surface.canvas);
    this.painter.veils = this.surface.veils;
    this.painter.sharpMotion = this.surface.software;
    // Card faces and buttons are drawn again with (or without) their colour symbols.
    this.surface.onColourSymbols = (on) => {
      setColourSymbols(on);
      this.painter = new Painter(this.surface.canvas);
      this.painter.veils = this.surface.veils;
      this.painter.sharpMotion = this.surface.software;
    };
    // Answers and events of the advertising client go to the module, which only queues them.
    this.ads = new HouseAds({
      onLoaded: (request, ad, text) => this.adsReport((n) => this.exports.vex_ads_loaded(request, ad, n), text),
      onEvent: (ad, kind, value, text) => this.adsReport((n) => this.exports.vex_ads_event(ad, kind, value, n), text),
      // The game is silent while an advertisement is up.
      onShowing: (on) => (on ? this.audio.suspend() : !document.hidden && this.audio.resume()),
    });
    this.links = new LinkOpener();
    // The room server: the page's own, unless the address names another (?server=ws://host:port/ws).
    this.link = new SocketLink(addressParam('server') ?? pageSocketAddress(location));
    this.wasi = new WasiShim({ log: (l) => console.log(l), warn: (l) => console.warn(l) });
    this.speed = addressParam('speed') ?? 1;
    hook.speed = this.speed;
    this.last = 0;
    this.running = false;
    this.strCache = new Map();
    this.stringBytes = null;
    // What DOM events leave for the next frame: no game code runs inside an event handler.
    this.resizePending = false;
    this.resumePending = false;
    // Read after each frame: whether leaving the page now would lose a match.
    this.matchUnderWay = false;
  }

  // Hands a report with its text to the module: the text goes into the room the module gives.
  adsReport(report, text) {
    if (!this.exports) return;
    const bytes = encoder.encode(text || '').subarray(0, 4096);
    const ptr = this.exports.vex_ads_text(bytes.length);
    new Uint8Array(this.memory.buffer, ptr, bytes.length).set(bytes);
    report(bytes.length);
  }

  str(ptr, len) {
    return len ? decoder.decode(new Uint8Array(this.memory.buffer, ptr, len)) : '';
  }

  // The module's imports besides WASI.
  imports() {
    const h = this;
    const put = (ptr, cap, text) => {
      const bytes = encoder.encode(text);
      const n = Math.min(cap, bytes.length);
      new Uint8Array(h.memory.buffer, ptr, n).set(bytes.subarray(0, n));
      return bytes.length;
    };
    return {
      vex_host: {
        log(level, ptr, len) {
          const line = h.str(ptr, len);
          if (level >= 2) console.error(line);
          else if (level === 1) console.warn(line);
          else console.log(line);
        },
        pref_get_int: (kp, kl, def) => h.store.getInt(h.str(kp, kl), def),
        pref_get_float: (kp, kl, def) => h.store.getFloat(h.str(kp, kl), def),
        // Copies up to cap bytes of the string value and returns its full length in bytes,
        // or -1 when the key holds no string (the caller then uses its default).
        pref_get_string: (kp, kl, dst, cap) => {
          const key = h.str(kp, kl);
          const v = h.store.get(key, 's', null);
          return v === null ? -1 : put(dst, cap, v);
        },
        pref_set_int: (kp, kl, v) => h.store.setInt(h.str(kp, kl), v),
        pref_set_float: (kp, kl, v) => h.store.setFloat(h.str(kp, kl), v),
        pref_set_string: (kp, kl, vp, vl) => h.store.setString(h.str(kp, kl), h.str(vp, vl)),
        pref_has: (kp, kl) => (h.store.has(h.str(kp, kl)) ? 1 : 0),
        pref_delete: (kp, kl) => h.store.delete(h.str(kp, kl)),
        pref_delete_all: () => h.store.deleteAll(),
        audio_play: (src, cp, cl, vol, loop, muted) => h.audio.play(src, h.str(cp, cl), vol, !!loop, !!muted),
        audio_one_shot: (src, cp, cl, vol, muted) => h.audio.playOneShot(src, h.str(cp, cl), vol, !!muted),
        audio_stop: (src) => h.audio.stop(src),
        audio_source_volume: (src, vol, muted) => h.audio.setSourceVolume(src, vol, !!muted),
        audio_master_volume: (vol) => h.audio.setMasterVolume(vol),
        audio_clip_length: (cp, cl) => h.audio.clipLength(h.str(cp, cl)),
        ...h.link.imports(),
        renderer_quality: (level) => h.surface.setQuality(level),
        renderer_effect: (np, nl, on) => h.surface.setEffect(h.str(np, nl), !!on),
        renderer_render_scale: (scale) => h.surface.setRenderScale(scale),
        renderer_upscaler_preset: (preset) => h.surface.setPreset(preset),
        renderer_sharpness: (sharpness) => h.surface.setSharpness(sharpness),
        renderer_upscale_factor: (factor) => h.surface.setFactor(factor),
        renderer_colour_symbols: (on) => h.surface.setColourSymbols(!!on),
        renderer_plain: () => (h.surface && h.surface.backend === 'canvas' ? 1 : 0),
        ads_init: () => h.ads.init(),
        ads_load: (request, up, ul) => {
          h.ads.load(request, h.str(up, ul));
        },
        ads_can_show: (ad) => (h.ads.canShow(ad) ? 1 : 0),
        // Shown after this frame, so that the events reach the game between frames.
        ads_show: (ad, rewarded) => {
          setTimeout(() => h.ads.show(ad, { rewarded: !!rewarded }), 0);
        },
        ads_destroy: (ad) => h.ads.destroy(ad),
        open_url: (ptr, len) => h.links.open(h.str(ptr, len)),
        copy_text: (ptr, len) => h.text.copy(h.str(ptr, len)),
      },
    };
  }

  async load() {
    // Named from this script, so that the staging step can give the module its content name.
    const res = await fetch(new URL('../vexolune.wasm', import.meta.url));
    if (!res.ok) throw new Error(`The game file could not be loaded (HTTP ${res.status}).`);
    const total = Number(res.headers.get('content-length')) || 0;
    let bytes;
    if (res.body && total) {
      const reader = res.body.getReader();
      const chunks = [];
      let got = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        got += value.length;
        progressBar.style.width = `${Math.min(100, (got / total) * 90)}%`;
      }
      bytes = new Uint8Array(got);
      let off = 0;
      for (const c of chunks) {
        bytes.set(c, off);
        off += c.length;
      }
    } else {
      bytes = new Uint8Array(await res.arrayBuffer());
    }
    hook.moduleBytes = bytes.length;
    statusLine.textContent = 'Starting…';
    const compiling = WebAssembly.compile(bytes);
    // While the module compiles (off this thread), what the first frame would make otherwise:
    // the screen-sized vignette of the upscale.
    this.warmUp();
    const module = await compiling;
    const instance = await WebAssembly.instantiate(module, {
      wasi_snapshot_preview1: this.wasi.imports(module),
      ...this.imports(),
    });
    this.wasi.attach(instance);
    this.exports = instance.exports;
    this.memory = instance.exports.memory;
    this.link.attach(this.exports, this.memory);
    progressBar.style.width = '100%';
    if (this.exports._initialize) this.exports._initialize();
    this.checkLayout();
    this.text = new TextEntry(this.exports, canvas, () => this.memory);
  }

  // Makes ahead what depends on the screen's size alone, so that the first frame need not.
  warmUp() {
    const { w, h } = this.screenSize();
    canvas.width = w;
    canvas.height = h;
    this.surface.displayResized();
    if (this.surface.post.vignette) this.surface.post.vignette();
  }

  // The page reads draw records straight from the module's memory: a field that lies elsewhere
  // in the module would paint garbage, so stop before anything is drawn.
  checkLayout() {
    const ex = this.exports;
    let layout = null;
    if (ex.vex_draw_layout && ex.vex_draw_layout_length) {
      try {
        layout = JSON.parse(this.str(ex.vex_draw_layout(), ex.vex_draw_layout_length()));
      } catch {
        layout = null;
      }
    }
    const problems = checkDrawLayout(layout);
    // the card kinds name every card face the game draws
    if (!problems.length) problems.push(...setCardKinds(layout.cards));
    if (problems.length) {
      throw new Error(
        `The game file does not fit this page: ${problems.join('; ')}. Reload the page; if this stays, the page and the game file come from different builds.`,
      );
    }
  }

  screenSize() {
    const dpr = Math.max(1, Math.min(4, window.devicePixelRatio || 1));
    const w = Math.max(1, Math.round(canvas.clientWidth * dpr));
    const h = Math.max(1, Math.round(canvas.clientHeight * dpr));
    return { w, h, dpr };
  }

  resize() {
    const { w, h, dpr } = this.screenSize();
    this.dpr = dpr;
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    this.surface.displayResized();
    if (this.exports) this.exports.vex_resize(w, h, dpr);
  }

  sceneName() {
    const n = this.exports.vex_scene_name_length();
    return this.str(this.exports.vex_scene_name(), n);
  }

  start() {
    const { w, h, dpr } = this.screenSize();
    this.dpr = dpr;
    canvas.width = w;
    canvas.height = h;
    const seed = addressParam('seed') ?? crypto.getRandomValues(new Uint32Array(1))[0];
    hook.seed = seed;
    this.exports.vex_start(seed, w, h, dpr);
    if (testHooks) this.exports.vex_test_hooks_enable();

    // The game opens its first scene, which leads into the menu. For tests and trials, ?seats=2|3|4
    // goes on from the menu into a quick match of that many seats, ?mode=online into a random
    // online match and ?mode=private into a private room, through the menu's controls.
    // A browser test may open one of its own scenes instead (?test=1&scene=TestTextEntry).
    const testScene = addressParam('scene');
    if (testScene && !(testHooks && this.openTestScene(testScene))) {
      console.warn(
        `The address parameter scene=${testScene} is refused (the name of a test scene, with test=1): the game's first scene instead.`,
      );
    }
    if (!testScene || !this.testSceneOpen)
      this.exports.vex_boot(addressParam('seats') ?? 0, { online: 1, private: 2 }[addressParam('mode')] ?? 0);
    this.bindInput();
    this.running = true;
    this.last = performance.now();
    hook.loadedAt = this.last;
    requestAnimationFrame((t) => this.tick(t));
  }

  // Opens a scene of the browser tests by name; false when the module has none of that name.
  openTestScene(name) {
    const bytes = encoder.encode(name);
    const ptr = this.exports.vex_text_buffer(bytes.length);
    new Uint8Array(this.memory.buffer, ptr, bytes.length).set(bytes);
    const index = this.exports.vex_test_scene_index(ptr, bytes.length);
    this.testSceneOpen = index >= 0 && this.exports.vex_test_open_scene(index) === 1;
    return this.testSceneOpen;
  }

  toScreen(ev) {
    const r = canvas.getBoundingClientRect();
    const { dpr } = this.screenSize();
    return [(ev.clientX - r.left) * dpr, (ev.clientY - r.top) * dpr];
  }

  bindInput() {
    const gesture = () => this.audio.unlock();
    // The module only queues pointer input; the next frame hands it to the game first.
    const queue = (phase, ev) => {
      const [x, y] = this.toScreen(ev);
      this.exports.vex_pointer(phase, x, y);
    };
    canvas.addEventListener('pointerdown', (ev) => {
      ev.preventDefault();
      gesture();
      try {
        canvas.setPointerCapture(ev.pointerId);
      } catch {
        /* synthetic pointers */
      }
      if (!ev.isPrimary) return;
      const [x, y] = this.toScreen(ev);
      this.text.pointerDown(x, y);
      this.exports.vex_pointer(POINTER_DOWN, x, y);
    });
    canvas.addEventListener('pointermove', (ev) => {
      if (ev.isPrimary && ev.buttons !== 0) queue(POINTER_MOVE, ev);
    });
    const up = (ev) => {
      if (ev.isPrimary) queue(POINTER_UP, ev);
    };
    canvas.addEventListener('pointerup', (ev) => {
      up(ev);
      if (ev.isPrimary) this.text.pointerUp(...this.toScreen(ev));
    });
    canvas.addEventListener('pointercancel', up);
    canvas.addEventListener('contextmenu', (ev) => ev.preventDefault());
    window.addEventListener('keydown', gesture, { once: true });
    // The canvas takes its new size at the start of the next frame, just before it is painted
    // again (resizing clears it), and the engine hears of it then.
    window.addEventListener('resize', () => {
      this.resizePending = true;
    });
    if (window.ResizeObserver)
      new ResizeObserver(() => {
        this.resizePending = true;
      }).observe(canvas);
    document.addEventListener('visibilitychange', () => {
      if (document.hidden) {
        // No frame runs while the page is hidden and a phone may discard it: the game hears of
        // the pause now, between frames, so it can keep what it must.
        this.resumePending = false;
        this.text.commit();
        this.exports.vex_pause();
        this.audio.suspend();
      } else {
        this.resumePending = true;
        if (!this.ads.showing) this.audio.resume();
      }
    });
    // A reload or a closed tab would lose the match under way: the browser asks first.
    window.addEventListener('beforeunload', (ev) => {
      if (!this.matchUnderWay) return;
      ev.preventDefault();
      ev.returnValue = 'The match under way will be lost.';
    });
    // The page is going away: the game's quit callbacks run now, between frames, as the last call.
    window.addEventListener('pagehide', () => this.exports.vex_quit());
    // A page brought back from the back-forward cache was told it quit: start it afresh.
    window.addEventListener('pageshow', (ev) => {
      if (ev.persisted) location.reload();
    });
  }

  // Hands the module, at the start of a frame, what DOM and socket events left for it since the last one.
  takeHostEvents(now) {
    const ex = this.exports;
    this.link.deliver();
    if (this.resumePending) {
      this.resumePending = false;
      ex.vex_resume();
      this.last = now; // the hidden time is not game time
    }
    if (this.resizePending) {
      this.resizePending = false;
      this.resize();
    }
  }

  // One animation frame: the real time since the last one goes to the engine, and is painted.
  // With ?speed=N (tests) that time is multiplied by N and handed over in engine frames of at
  // most 1/60 s each, the frame length the game is made for.
  tick(now) {
    if (!this.running) return;
    requestAnimationFrame((t) => this.tick(t));
    this.takeHostEvents(now);
    if (this.last && hook.frames > 0) keep(hook.frameIntervalMs, now - this.last);
    if (sideways.matches && hook.ready) {
      this.last = now; // the time held sideways is not game time
      return;
    }
    const real = Math.max(0, (now - this.last) / 1000);
    this.last = now;
    const ex = this.exports;
    let steps = 1,
      step = real;
    if (this.speed > 1) {
      const total = Math.min(real, 0.1) * this.speed;
      steps = Math.max(1, Math.ceil(total * 60 - 1e-6));
      step = total / steps;
    }
    for (let i = 0; i < steps; i++) {
      const t0 = performance.now();
      ex.vex_frame(step);
      const ms = performance.now() - t0;
      keep(hook.engineMsPerFrame, ms);
      hook.engineFrames++;
      if (ms > 16.7) hook.longFrames++;
    }
    this.text.frame();
    this.matchUnderWay = ex.vex_match_under_way ? ex.vex_match_under_way() === 1 : false;
    if (ex.vex_quit_requested()) {
      this.running = false;
      showError('The game has ended. Reload the page to play again.');
      return;
    }
    this.paint();
    hook.frames++;
    this.prepareWhenIdle();
  }

  // While the logo shows, the menu's art is made ahead: the module builds the menu's first
  // frames apart from the game, and the painter queues their art for idle time.
  previewNextScene() {
    const ex = this.exports;
    if (this.previewed || !ex.vex_preview_scene || hook.frames < 20 || this.sceneName() !== 'Logo') return;
    this.previewed = true;
    const count = ex.vex_preview_scene(1);
    if (count > 0) {
      const buf = this.memory.buffer;
      const words = new Uint32Array(buf, ex.vex_preview_items(), count * ITEM_WORDS).slice();
      const bytes = new Uint8Array(buf, ex.vex_preview_strings(), ex.vex_preview_strings_length()).slice();
      const strings = (off, len) => (len ? decoder.decode(bytes.subarray(off, off + len)) : '');
      this.painter.prepareScene(count, words, strings, this.dpr / this.surface.factor);
    }
    ex.vex_preview_done();
  }

  // Art the painter can make ahead of need is made after the frames, while the page is idle.
  prepareWhenIdle() {
    this.previewNextScene();
    if (this.preparing || !this.painter.hasAhead()) return;
    this.preparing = true;
    const run = (timeLeft) => {
      this.preparing = false;
      this.painter.prepare(timeLeft);
    };
    if (typeof requestIdleCallback === 'function') {
      requestIdleCallback((deadline) => run(() => deadline.timeRemaining()), { timeout: 2000 });
    } else {
      // no idle callbacks (some browsers): a few milliseconds between frames
      setTimeout(() => {
        const end = performance.now() + 6;
        run(() => end - performance.now());
      }, 50);
    }
  }

  paint() {
    const ex = this.exports;
    const count = ex.vex_draw_build();
    const base = ex.vex_draw_items();
    const buf = this.memory.buffer;
    const words = new Uint32Array(buf, base, count * ITEM_WORDS);
    const floats = new Float32Array(buf, base, count * ITEM_WORDS);
    const strBase = ex.vex_draw_strings();
    const strLen = ex.vex_draw_strings_length();
    const bytes = new Uint8Array(buf, strBase, strLen);
    // Texts repeat from frame to frame: decode each distinct byte range once per frame.
    const cache = new Map();
    const strings = (off, len) => {
      if (!len) return '';
      const k = off * 65536 + len;
      let s = cache.get(k);
      if (s === undefined) {
        s = decoder.decode(bytes.subarray(off, off + len));
        cache.set(k, s);
      }
      return s;
    };
    const t0 = paintTiming ? performance.now() : 0;
    const resized = this.surface.fit();
    // The first frames paint the backdrop and the upscale alone, under the loading screen, while
    // the first scene's art is made in idle time (at most half a second): all of it in one frame
    // took a tall phone 50 ms and more.
    if (hook.frames === 0 && count > 0)
      this.painter.prepareScene(count, words, strings, this.dpr / this.surface.factor);
    const first = !hook.ready && this.painter.sceneAhead.length > 0 && hook.frames < 30;
    // The painter's pixel floor for labels is in screen pixels: the surface has fewer per CSS pixel.
    this.painter.paint(first ? 0 : count, words, floats, strings, this.dpr / this.surface.factor);
    if (paintTiming) {
      this.painter.ctx.getImageData(0, 0, 1, 1);
      keep(hook.paintMsPerFrame, performance.now() - t0);
    }
    const t1 = paintTiming ? performance.now() : 0;
    // what the painter painted, for the upscale to show just that
    const stats = this.painter.stats;
    this.surface.present(
      resized || !stats ? null : stats.rects,
      stats ? stats.veil || 0 : 0,
      stats ? stats.stage : null,
    );
    if (paintTiming) {
      this.surface.finish();
      keep(hook.postMsPerFrame, performance.now() - t1);
    }
    if ((!hook.firstTableAt || !hook.firstMenuAt) && count > 0) {
      const scene = this.sceneName();
      if (!hook.firstTableAt && scene.startsWith('Gameplay')) hook.firstTableAt = performance.now();
      if (!hook.firstMenuAt && scene === 'MainMenu') hook.firstMenuAt = performance.now();
    }
    if (!hook.ready && !first) {
      hook.ready = true;
      overlay.classList.add('hidden');
    }
    if (testHooks) this.lastDraw = { count, words, floats, strings };
  }

  // ---- test hooks (?test=1; read-only views of the last frame) ----

  drawItems() {
    const d = this.lastDraw;
    if (!d) return [];
    const out = [];
    for (let i = 0; i < d.count; i++) {
      const o = i * ITEM_WORDS;
      out.push({
        id: d.words[o + F.objectId],
        kind: d.words[o + F.kind] === 1 ? 'image' : 'text',
        x: d.floats[o + F.x],
        y: d.floats[o + F.y],
        w: d.floats[o + F.width],
        h: d.floats[o + F.height],
        rotation: d.floats[o + F.rotation],
        quad: [
          d.floats[o + F.a],
          d.floats[o + F.b],
          d.floats[o + F.c],
          d.floats[o + F.d],
          d.floats[o + F.e],
          d.floats[o + F.f],
        ],
        alpha: d.floats[o + F.color + 3],
        sprite: d.strings(d.words[o + F.spriteOffset], d.words[o + F.spriteLength]),
        text: d.strings(d.words[o + F.textOffset], d.words[o + F.textLength]),
        fontSize: d.floats[o + F.fontSize],
        fill: d.floats[o + F.fillAmount],
        depth: d.words[o + F.depth],
      });
    }
    return out;
  }

  // Ends the edit of the focused input field with this text, as a phone's keyboard would; false
  // when no field has the focus.
  typeText(text) {
    const bytes = new TextEncoder().encode(String(text));
    const at = this.exports.vex_test_text_buffer(bytes.length);
    if (!at && bytes.length) return false;
    new Uint8Array(this.memory.buffer, at, bytes.length).set(bytes);
    return this.exports.vex_test_submit_text(bytes.length) === 1;
  }

  // Interactable, active buttons with their object paths, as JSON written by the module.
  clickables() {
    const n = this.exports.vex_clickables_build();
    return JSON.parse(this.str(this.exports.vex_clickables(), n) || '[]');
  }

  // The page's room-service client without a game scene: connect, meet by a key, send a call, and
  // what the client saw (state, actor, players, events).
  net(op, ...args) {
    const ex = this.exports;
    // Strings go into the module through its replay buffer, the one scratch space it lends the page.
    const pass = (text) => {
      const bytes = encoder.encode(text);
      const ptr = ex.vex_replay_buffer(bytes.length);
      new Uint8Array(this.memory.buffer, ptr, bytes.length).set(bytes);
      return [ptr, bytes.length];
    };
    if (op === 'connect') return ex.vex_test_net_connect(...pass(args[0])) === 1;
    if (op === 'meet') return ex.vex_test_net_meet(...pass(args[0]), args[1]);
    if (op === 'disconnect') return ex.vex_test_net_disconnect();
    if (op === 'rpc') {
      // name and text side by side in the one buffer
      const [name, text, target] = args;
      const nameBytes = encoder.encode(name).length;
      const [ptr, len] = pass(`${name} ${text}`);
      return ex.vex_test_net_rpc(ptr, nameBytes, ptr + nameBytes + 1, len - nameBytes - 1, target) === 1;
    }
    const n = ex.vex_test_net_report();
    return JSON.parse(this.str(ex.vex_test_net_report_text(), n) || 'null');
  }
}

async function boot() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    showError(
      'This browser cannot run WebAssembly, which Vexolune needs. Please open the page in a current browser such as Chrome, Firefox, Safari or Edge.',
    );
    return;
  }
  if ('serviceWorker' in navigator && location.protocol !== 'file:' && addressParam('sw') !== false) {
    navigator.serviceWorker
      .register('sw.js')
      .catch((err) => console.warn(`Offline play is not available: ${err.message}`));
  }
  const host = new Host();
  if (testHooks) {
    expose('sceneName', () => (host.exports ? host.sceneName() : ''));
    expose('drawItems', () => host.drawItems());
    expose('clickables', () => host.clickables());
    expose('typeText', (text) => host.typeText(text));
    // the screen first: the painter's check paints the whole surface again
    expose('paintCheck', () => {
      const screen = host.surface.check();
      return { ...host.painter.check(), screen };
    });
    expose('textEntry', () => host.text.state());
    expose('linkPanel', () => host.links.state());
    // The painted surface, the screen, the factor and the post-processing passes in use.
    expose('renderer', () => host.surface.info());
    expose('net', (op, ...args) => host.net(op, ...args));
  }
  Object.defineProperty(view, 'audio', { enumerable: true, get: () => ({ ...host.audio.stats }) });
  Object.defineProperty(view, 'network', {
    enumerable: true,
    get: () => ({ address: host.link.address, ...host.link.stats }),
  });
  Object.defineProperty(view, 'ads', {
    enumerable: true,
    get: () => ({ ...host.ads.stats, events: { ...host.ads.stats.events }, showing: !!host.ads.showing }),
  });
  Object.freeze(view);
  try {
    await host.load();
    host.start();
  } catch (err) {
    showError(err && err.message ? err.message : String(err));
  }
}

boot();
