// The preference store of the web client: the browser's local storage, one entry per key,
// the kind kept in a one-letter prefix ("i:3", "f:0.4", "s:OK"). A Map mirrors the entries so the
// game's reads never touch storage. Storage that refuses writes (private mode, full quota) is
// reported once and the game goes on with the in-memory values. Another tab of the game writing
// the same storage reaches this copy through the browser's storage event, so that neither tab
// undoes what the other spent or won with a stale value.

const PREFIX = 'vexolune.';

export class PreferenceStore {
  constructor(storage = PreferenceStore.defaultStorage()) {
    this.storage = storage;
    this.values = new Map();
    this.warned = false;
    if (!storage) return;
    try {
      for (let i = 0; i < storage.length; i++) {
        const k = storage.key(i);
        if (!k || !k.startsWith(PREFIX)) continue;
        const parsed = PreferenceStore.decode(storage.getItem(k));
        if (parsed) this.values.set(k.slice(PREFIX.length), parsed);
      }
    } catch (err) {
      this.report(err);
    }
    if (typeof window !== 'undefined' && window.addEventListener)
      window.addEventListener('storage', (ev) => this.follow(ev));
  }

  // A write of another tab: the entry it changed (all of them when that tab cleared the storage).
  follow(ev) {
    if (ev.storageArea !== this.storage) return;
    if (ev.key === null) {
      this.values.clear();
      for (let i = 0; i < this.storage.length; i++) {
        const k = this.storage.key(i);
        const parsed = k && k.startsWith(PREFIX) ? PreferenceStore.decode(this.storage.getItem(k)) : null;
        if (parsed) this.values.set(k.slice(PREFIX.length), parsed);
      }
      return;
    }
    if (!ev.key.startsWith(PREFIX)) return;
    const parsed = ev.newValue === null ? null : PreferenceStore.decode(ev.newValue);
    if (parsed) this.values.set(ev.key.slice(PREFIX.length), parsed);
    else this.values.delete(ev.key.slice(PREFIX.length));
  }

  static defaultStorage() {
    try {
      return window.localStorage;
    } catch {
      return null;
    }
  }

  static decode(text) {
    if (typeof text !== 'string' || text.length < 2 || text[1] !== ':') return null;
    const kind = text[0],
      body = text.slice(2);
    if (kind === 'i') return { kind, value: parseInt(body, 10) | 0 };
    if (kind === 'f') {
      const v = Number(body);
      return { kind, value: Number.isFinite(v) ? v : 0 };
    }
    if (kind === 's') return { kind, value: body };
    return null;
  }

  report(err) {
    if (this.warned) return;
    this.warned = true;
    console.warn(
      `Saved settings cannot be written to this browser's storage (${err && err.message ? err.message : err}); progress lasts until the page closes.`,
    );
  }

  persist(key, entry) {
    if (!this.storage) return;
    try {
      if (entry) this.storage.setItem(PREFIX + key, `${entry.kind}:${entry.value}`);
      else this.storage.removeItem(PREFIX + key);
    } catch (err) {
      this.report(err);
    }
  }

  get(key, kind, fallback) {
    const e = this.values.get(key);
    return e && e.kind === kind ? e.value : fallback;
  }

  set(key, kind, value) {
    const entry = { kind, value };
    this.values.set(key, entry);
    this.persist(key, entry);
  }

  getInt(key, fallback = 0) {
    return this.get(key, 'i', fallback);
  }
  getFloat(key, fallback = 0) {
    return this.get(key, 'f', fallback);
  }
  getString(key, fallback = '') {
    return this.get(key, 's', fallback);
  }
  setInt(key, v) {
    this.set(key, 'i', v | 0);
  }
  setFloat(key, v) {
    this.set(key, 'f', Math.fround(v));
  }
  setString(key, v) {
    this.set(key, 's', String(v));
  }
  has(key) {
    return this.values.has(key);
  }
  delete(key) {
    this.values.delete(key);
    this.persist(key, null);
  }
  deleteAll() {
    for (const k of [...this.values.keys()]) this.delete(k);
  }
}
