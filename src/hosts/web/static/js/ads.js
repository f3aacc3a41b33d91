// The page's client of the house advertising network that vexolune-server runs under /ads/:
// it loads rewarded advertisements by ad unit, tells whether one can be shown, shows it full
// screen over the game with a countdown and a close control, and reports each event of a showing
// once. A request carries the ad unit and nothing else: no cookies, no referrer, no identifier.
const ENDPOINT = 'ads/v1/rewarded';
const TIMEOUT_MS = 8000;
const ARTS = new Set(['fan', 'wild', 'room', 'draw', 'league']);
const COLOURS = ['#3d7bff', '#2fbf5b', '#ff4156', '#ffc94a'];
const PRIVACY =
  "A house advertisement of Vexolune. No personal data leaves this page: it asked the game's own server for an advertisement and sent nothing about you.";

// The event kinds as the module numbers them (WebAdsSdk::EventKind).
export const EVENT = { paid: 0, impression: 1, clicked: 2, opened: 3, closed: 4, failed: 5, reward: 6 };

const text = (v, max) => (typeof v === 'string' && v.length > 0 && v.length <= max ? v : null);

// The advertisement of a 200 answer, or null when the answer is not one this page can show.
export function readAnswer(body) {
  if (!body || typeof body !== 'object' || !body.ad || typeof body.ad !== 'object') return null;
  const a = body.ad;
  const ad = {
    id: text(a.id, 64),
    headline: text(a.headline, 80),
    body: text(a.body, 300),
    art: ARTS.has(a.art) ? a.art : 'fan',
    accent: typeof a.accent === 'string' && /^#[0-9a-fA-F]{6}$/.test(a.accent) ? a.accent : '#ffc94a',
    seconds: Number.isInteger(a.seconds) && a.seconds >= 1 && a.seconds <= 30 ? a.seconds : null,
  };
  const paid = body.paid || {};
  const reward = body.reward || {};
  const out = {
    ad,
    response: text(body.response, 64) || 'house',
    valueMicros: Number.isFinite(paid.valueMicros) && paid.valueMicros >= 0 ? Math.floor(paid.valueMicros) : null,
    currency: typeof paid.currency === 'string' && /^[A-Z]{3}$/.test(paid.currency) ? paid.currency : null,
    rewardType: text(reward.type, 32) || 'reward',
    rewardAmount: Number.isFinite(reward.amount) && reward.amount >= 0 ? reward.amount : 1,
    expiresMs:
      Number.isInteger(body.expiresInSeconds) && body.expiresInSeconds > 0
        ? Math.min(body.expiresInSeconds, 86400) * 1000
        : null,
  };
  if (!ad.id || !ad.headline || !ad.body || !ad.seconds || out.valueMicros === null || !out.currency || !out.expiresMs)
    return null;
  return out;
}

export class HouseAds {
  // onLoaded(request, adId, text): adId 0 with an error text, or the advertisement with its
  // response text. onEvent(adId, kind, value, text). onShowing(true|false) as a piece comes up and
  // goes.
  constructor({ onLoaded, onEvent, onShowing = () => {}, root = document.body, timeoutMs = TIMEOUT_MS }) {
    this.onLoaded = onLoaded;
    this.onEvent = onEvent;
    this.onShowing = onShowing;
    this.root = root;
    this.timeoutMs = timeoutMs;
    this.ads = new Map();
    this.nextId = 1;
    this.showing = null;
    this.stats = { initialised: false, loads: 0, filled: 0, failed: 0, lastError: '', shows: 0, events: {} };
  }

  init() {
    this.stats.initialised = true;
  }

  fail(request, message) {
    this.stats.failed++;
    this.stats.lastError = message;
    this.onLoaded(request, 0, message);
  }

  async load(request, unit) {
    await null; // never answer inside the module's own call
    this.stats.loads++;
    if (navigator.onLine === false) return this.fail(request, 'The page is offline: no advertisement can be loaded.');
    const url = new URL(ENDPOINT, location.href);
    url.searchParams.set('unit', unit);
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), this.timeoutMs);
    let res,
      body = null;
    try {
      res = await fetch(url, {
        credentials: 'omit',
        cache: 'no-store',
        referrerPolicy: 'no-referrer',
        signal: abort.signal,
      });
      if (res.status !== 204) body = await res.json().catch(() => null);
    } catch {
      clearTimeout(timer);
      return this.fail(
        request,
        abort.signal.aborted
          ? `The advertising server did not answer within ${Math.round(this.timeoutMs / 1000)} s.`
          : 'The advertising server could not be reached.',
      );
    }
    clearTimeout(timer);
    if (res.status === 204) return this.fail(request, 'No advertisement is available: the server serves none.');
    if (res.status !== 200) {
      const why = body && typeof body.error === 'string' ? `: ${body.error.slice(0, 200)}` : '';
      return this.fail(request, `The advertising server refused the request (HTTP ${res.status})${why}.`);
    }
    const answer = readAnswer(body);
    if (!answer) return this.fail(request, 'The advertising server sent an advertisement this page cannot show.');
    const id = this.nextId++;
    this.ads.set(id, { ...answer, expiresAt: Date.now() + answer.expiresMs, shown: false });
    this.stats.filled++;
    this.onLoaded(request, id, `house advertisement ${answer.ad.id} (${answer.response})`);
  }

  canShow(id) {
    const a = this.ads.get(id);
    return !!a && !a.shown && Date.now() < a.expiresAt;
  }

  destroy(id) {
    this.ads.delete(id);
  }

  // Each kind of event at most once per showing.
  emit(show, kind, value = 0, message = '') {
    if (show.fired.has(kind)) return;
    show.fired.add(kind);
    const name = Object.keys(EVENT).find((k) => EVENT[k] === kind);
    this.stats.events[name] = (this.stats.events[name] || 0) + 1;
    this.onEvent(show.id, kind, value, message);
  }

  // rewarded: the showing earns its viewer something; it can be closed only once that is earned.
  // A showing that grants nothing never speaks of a reward and can be closed at any time.
  show(id, { rewarded = true } = {}) {
    const a = this.ads.get(id);
    const show = { id, fired: new Set() };
    if (!this.canShow(id) || this.showing) {
      const why = this.showing
        ? 'another advertisement is showing'
        : !a
          ? 'it is not loaded'
          : a.shown
            ? 'it was shown already'
            : 'it has expired';
      this.emit(show, EVENT.failed, 0, `The advertisement cannot be shown: ${why}.`);
      return;
    }
    a.shown = true;
    this.stats.shows++;
    this.showing = show;
    show.el = this.build(a.ad);
    show.left = a.ad.seconds;
    show.rewarded = rewarded;
    // Until the reward is earned there is no way out but watching (the close control shows then).
    show.locked = rewarded;
    this.root.appendChild(show.el);
    this.onShowing(true);
    const count = show.el.querySelector('.ad-count');
    const close = show.el.querySelector('.ad-close');
    const say = () => {
      count.textContent = rewarded ? `Reward in ${show.left} s` : `Ends in ${show.left} s`;
    };
    if (rewarded) show.el.classList.add('locked');
    const tick = () => {
      if (document.hidden) return; // a hidden page does not count down
      show.left--;
      if (show.left > 0) {
        say();
        return;
      }
      clearInterval(show.timer);
      show.el.classList.add('done');
      if (!rewarded) {
        count.textContent = '';
        return;
      }
      count.textContent = 'Reward earned';
      show.locked = false;
      show.el.classList.remove('locked');
      close.disabled = false;
      close.focus({ preventScroll: true });
      this.emit(show, EVENT.reward, a.rewardAmount, a.rewardType);
    };
    say();
    close.disabled = show.locked;
    show.timer = setInterval(tick, 1000);
    close.addEventListener('click', () => this.close(show));
    show.onKey = (ev) => {
      if (ev.key === 'Escape') this.close(show);
    };
    window.addEventListener('keydown', show.onKey);
    show.el.querySelector('.ad-piece').addEventListener('click', () => {
      show.el.classList.add('clicked');
      this.emit(show, EVENT.clicked);
    });
    this.emit(show, EVENT.opened);
    this.emit(show, EVENT.impression);
    this.emit(show, EVENT.paid, a.valueMicros, a.currency);
    if (!show.locked) close.focus({ preventScroll: true });
  }

  close(show) {
    if (this.showing !== show || show.locked) return;
    clearInterval(show.timer);
    window.removeEventListener('keydown', show.onKey);
    show.el.remove();
    this.showing = null;
    this.onShowing(false);
    this.emit(show, EVENT.closed);
  }

  // The full-screen piece: made of our own text and shapes, drawn by the page.
  build(ad) {
    const el = document.createElement('div');
    el.className = 'ad-screen';
    el.setAttribute('role', 'dialog');
    el.setAttribute('aria-modal', 'true');
    el.setAttribute('aria-label', 'Advertisement');
    el.style.setProperty('--accent', ad.accent);
    el.innerHTML = `
      <div class="ad-bar">
        <span class="ad-tag">AD</span>
        <span class="ad-count" aria-live="polite"></span>
        <button class="ad-close" type="button" aria-label="Close the advertisement">Close ✕</button>
      </div>
      <div class="ad-piece">
        <div class="ad-art">${art(ad.art)}</div>
        <h2 class="ad-headline"></h2>
        <p class="ad-body"></p>
        <p class="ad-more">Find it in the menu of Vexolune.</p>
      </div>
      <p class="ad-privacy"></p>`;
    // Texts from the network go in as text, never as markup.
    el.querySelector('.ad-headline').textContent = ad.headline;
    el.querySelector('.ad-body').textContent = ad.body;
    el.querySelector('.ad-privacy').textContent = PRIVACY;
    return el;
  }
}

function card(x, y, rot, fill, label = '') {
  return `<g transform="translate(${x} ${y}) rotate(${rot})"><rect x="-34" y="-50" width="68" height="100" rx="9" fill="#fff"/>
    <rect x="-28" y="-44" width="56" height="88" rx="6" fill="${fill}"/><ellipse cx="0" cy="0" rx="21" ry="32" fill="#fff" transform="rotate(28)"/>
    <text x="0" y="9" text-anchor="middle" font-size="26" font-weight="800" fill="${fill}">${label}</text></g>`;
}

// Small drawings of the game, one per kind of piece.
function art(kind) {
  const svg = (inner) => `<svg viewBox="0 0 240 160" aria-hidden="true">${inner}</svg>`;
  switch (kind) {
    case 'wild':
      return svg(`<g transform="translate(120 80)"><rect x="-45" y="-66" width="90" height="132" rx="12" fill="#fff"/>
        <rect x="-38" y="-59" width="76" height="118" rx="8" fill="#222"/>
        ${COLOURS.map((c, i) => `<path d="M0 0 L${[0, 30, 0, -30][i]} ${[-44, 0, 44, 0][i]} A44 44 0 0 1 ${[30, 0, -30, 0][i]} ${[0, 44, 0, -44][i]} Z" fill="${c}" transform="scale(0.8 1)"/>`).join('')}</g>`);
    case 'room':
      return svg(`<rect x="30" y="40" width="180" height="80" rx="14" fill="rgba(255,255,255,0.12)"/>
        ${'K7Q2XM'
          .split('')
          .map(
            (ch, i) =>
              `<g transform="translate(${48 + i * 29} 80)"><rect x="-12" y="-18" width="24" height="36" rx="5" fill="#fff"/><text y="9" text-anchor="middle" font-size="22" font-weight="800" fill="#2c357f">${ch}</text></g>`,
          )
          .join('')}`);
    case 'draw':
      return svg(`${[0, 1, 2, 3].map((i) => `<rect x="${62 - i * 3}" y="${30 - i * 3}" width="68" height="100" rx="9" fill="#2c357f" stroke="#fff" stroke-width="4"/>`).join('')}
        <path d="M140 80 H175 M162 66 L178 80 L162 94" stroke="#fff" stroke-width="8" fill="none" stroke-linecap="round" stroke-linejoin="round"/>${card(200, 80, 8, COLOURS[2], '7')}`);
    case 'league':
      return svg(`<path d="M90 30 H150 V70 A30 30 0 0 1 90 70 Z" fill="#ffe08a"/><path d="M90 40 H70 A20 20 0 0 0 92 75 M150 40 H170 A20 20 0 0 1 148 75" stroke="#ffe08a" stroke-width="7" fill="none"/>
        <rect x="112" y="98" width="16" height="20" fill="#e0a93a"/><rect x="92" y="118" width="56" height="14" rx="4" fill="#9a6a1a"/>`);
    default:
      return svg(COLOURS.map((c, i) => card(75 + i * 30, 88, -24 + i * 16, c, String([3, 7, 1, 9][i]))).join(''));
  }
}
