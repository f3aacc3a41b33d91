// Sound output of the web client (Web Audio). The game asks for clips by name; every clip and
// every music track is synthesised here (synth.js). Browsers let audio start only after a touch
// or click, so until then the engine's requests are only remembered: the looping sources that
// should be playing start at the first gesture.
import { clipRecipeName, clipLength, synthClip, trackLength, TRACK_COUNT } from './synth.js';

// Music is any clip whose name speaks of music, a track, a theme or a song; its number picks
// the track, counting from 1 ("music1" is the first track; "music0" is taken as the first too).
export function musicTrackFor(name) {
  const n = String(name).toLowerCase();
  if (!/(music|track|theme|song|bgm)/.test(n)) return -1;
  const m = /(\d+)/.exec(n);
  const k = m ? Math.max(0, Number(m[1]) - 1) : 0;
  return k % TRACK_COUNT;
}

export class AudioEngine {
  constructor() {
    this.ctx = null;
    this.master = null;
    this.masterVolume = 1;
    this.sources = new Map(); // id -> { gain, node, clip, loop, volume, muted, playing }
    this.buffers = new Map(); // clip recipe or "track:N" -> AudioBuffer
    this.pendingTracks = new Set();
    this.worker = null;
    this.unknown = new Set();
    // clips: how often each clip has started, by the name the game asked for
    // masterVolume: the game's master volume; masterGain: the gain the graph has now (null
    // before the first gesture); track: the looping clip the game asked for last.
    this.stats = {
      played: 0,
      oneShots: 0,
      unknown: 0,
      tracksReady: 0,
      music: '',
      clips: {},
      masterVolume: 1,
      masterGain: null,
      track: '',
    };
  }

  get unlocked() {
    return !!this.ctx && this.ctx.state === 'running';
  }

  // Called from the first pointer gesture.
  unlock() {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) {
      if (!this.noAudioWarned) console.warn('This browser has no Web Audio: the game plays without sound.');
      this.noAudioWarned = true;
      return;
    }
    if (!this.ctx) {
      this.ctx = new AC({ latencyHint: 'interactive' });
      this.master = this.ctx.createGain();
      this.master.gain.value = this.masterVolume;
      this.stats.masterGain = this.master.gain.value;
      this.master.connect(this.ctx.destination);
    }
    if (this.ctx.state !== 'running') {
      this.ctx
        .resume()
        .then(() => this.startRemembered())
        .catch((err) => console.warn(`Sound could not start: ${err.message}`));
    } else {
      this.startRemembered();
    }
  }

  suspend() {
    if (this.ctx && this.ctx.state === 'running') this.ctx.suspend();
  }
  resume() {
    if (this.ctx && this.ctx.state === 'suspended') this.ctx.resume().catch(() => {});
  }

  startRemembered() {
    for (const [id, src] of this.sources) {
      if (src.playing && src.loop && !src.node) this.startNode(src, id);
    }
  }

  source(id) {
    let s = this.sources.get(id);
    if (!s) {
      s = { gain: null, node: null, clip: '', loop: false, volume: 1, muted: false, playing: false };
      this.sources.set(id, s);
    }
    if (this.ctx && !s.gain) {
      s.gain = this.ctx.createGain();
      s.gain.connect(this.master);
      this.applyGain(s);
    }
    return s;
  }

  applyGain(s) {
    if (s.gain) s.gain.gain.value = s.muted ? 0 : Math.max(0, Math.min(1, s.volume));
  }

  keyFor(clip) {
    const track = musicTrackFor(clip);
    if (track >= 0) return 'track:' + track;
    const recipe = clipRecipeName(clip);
    if (recipe) return recipe;
    if (!this.unknown.has(clip)) {
      this.unknown.add(clip);
      this.stats.unknown++;
      console.warn(`No sound is made for the clip "${clip}"; it plays as a click.`);
    }
    return 'clickright';
  }

  // The buffer of a clip, or null while a music track is still being rendered.
  buffer(key) {
    let b = this.buffers.get(key);
    if (b) return b;
    if (key.startsWith('track:')) {
      this.renderTrack(Number(key.slice(6)));
      return null;
    }
    const rate = this.ctx.sampleRate;
    const samples = synthClip(key, rate);
    b = this.ctx.createBuffer(1, samples.length, rate);
    b.copyToChannel(samples, 0);
    this.buffers.set(key, b);
    return b;
  }

  renderTrack(index) {
    if (this.pendingTracks.has(index)) return;
    this.pendingTracks.add(index);
    if (!this.worker) {
      this.worker = new Worker(new URL('./music-worker.js', import.meta.url), { type: 'module' });
      this.worker.onmessage = (ev) => {
        const { index: i, rate, samples } = ev.data;
        const b = this.ctx.createBuffer(1, samples.length, rate);
        b.copyToChannel(samples, 0);
        this.buffers.set('track:' + i, b);
        this.pendingTracks.delete(i);
        this.stats.tracksReady++;
        for (const [id, s] of this.sources) {
          if (s.playing && !s.node && this.keyFor(s.clip) === 'track:' + i) this.startNode(s, id);
        }
      };
      this.worker.onerror = (ev) => console.warn(`Music could not be prepared: ${ev.message || 'worker error'}`);
    }
    this.worker.postMessage({ index, rate: 22050 });
  }

  startNode(s, id) {
    if (!this.unlocked) return;
    this.source(id); // gives a source made before the first gesture its gain node
    const buf = this.buffer(this.keyFor(s.clip));
    if (!buf) return; // a track still rendering starts when it is ready
    const node = this.ctx.createBufferSource();
    node.buffer = buf;
    node.loop = s.loop;
    node.connect(s.gain);
    node.onended = () => {
      if (s.node !== node) return;
      s.node = null;
      s.playing = false;
      // Short-lived sound objects come and go by the hundred; let their nodes go.
      if (this.sources.get(id) === s) {
        this.sources.delete(id);
        if (s.gain) s.gain.disconnect();
      }
    };
    node.start();
    s.node = node;
    this.stats.played++;
    this.stats.clips[s.clip] = (this.stats.clips[s.clip] || 0) + 1;
    if (s.loop) this.stats.music = s.clip;
  }

  stopNode(s) {
    if (!s.node) return;
    const node = s.node;
    s.node = null;
    try {
      node.stop();
    } catch {
      /* already ended */
    }
    node.disconnect();
  }

  // ---- the engine's audio backend ----
  play(id, clip, volume, loop, muted) {
    const s = this.source(id);
    this.stopNode(s);
    Object.assign(s, { clip, volume, loop, muted, playing: true });
    if (loop) this.stats.track = clip;
    this.applyGain(s);
    this.startNode(s, id);
  }

  playOneShot(id, clip, volume, muted) {
    if (!this.unlocked || muted) return;
    const s = this.source(id);
    const buf = this.buffer(this.keyFor(clip));
    if (!buf) return;
    const node = this.ctx.createBufferSource();
    node.buffer = buf;
    const g = this.ctx.createGain();
    g.gain.value = Math.max(0, Math.min(1, volume));
    node.connect(g);
    g.connect(s.gain);
    node.onended = () => {
      node.disconnect();
      g.disconnect();
    };
    node.start();
    this.stats.oneShots++;
    this.stats.clips[clip] = (this.stats.clips[clip] || 0) + 1;
  }

  stop(id) {
    const s = this.sources.get(id);
    if (!s) return;
    s.playing = false;
    this.stopNode(s);
  }

  setSourceVolume(id, volume, muted) {
    const s = this.source(id);
    s.volume = volume;
    s.muted = muted;
    this.applyGain(s);
  }

  setMasterVolume(volume) {
    this.masterVolume = Math.max(0, Math.min(1, volume));
    this.stats.masterVolume = this.masterVolume;
    // at once: a switch or a slider is heard as it moves
    if (this.master) {
      this.master.gain.cancelScheduledValues(this.ctx.currentTime);
      this.master.gain.value = this.masterVolume;
      this.stats.masterGain = this.master.gain.value;
    }
  }

  clipLength(clip) {
    const track = musicTrackFor(clip);
    if (track >= 0) return trackLength(track);
    const recipe = clipRecipeName(clip);
    return recipe ? clipLength(recipe) : 0;
  }
}
