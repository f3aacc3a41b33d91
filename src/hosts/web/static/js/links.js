// The URL opener of the web host. Web links open in a new tab. A store page is a deep link of
// the app store ("market://details?id=<package>"), which a browser cannot open as a page: the
// page shows a small panel with the address instead, with a link a phone that has the store hands
// to it (a tap of the player's own, which a browser needs to leave for another app), and a copy
// button. Anything else is refused, and the console says so.
const STORE_LINK = /^market:\/\/details\?id=[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z][A-Za-z0-9_]*)+$/;
const WEB_LINK = /^https?:\/\/[^\s]+$/i;

export class LinkOpener {
  constructor() {
    this.panel = null;
    this.address = '';
  }

  open(url) {
    if (WEB_LINK.test(url)) {
      const w = window.open(url, '_blank', 'noopener');
      if (!w) this.show(url, 'The browser kept this page from opening a new tab. The address:');
      return;
    }
    if (STORE_LINK.test(url)) {
      this.show(url, "This leads to the game's page in the app store:");
      return;
    }
    console.warn(`Refused to open "${url}": only web links and store pages are opened.`);
  }

  build() {
    const panel = document.createElement('div');
    panel.className = 'link-panel';
    panel.setAttribute('role', 'dialog');
    panel.innerHTML =
      '<div class="link-box"><p class="link-what"></p><code class="link-address"></code>' +
      '<p class="link-note"></p><div class="link-actions"><a class="link-open" target="_blank" rel="noopener noreferrer">OPEN</a>' +
      '<button type="button" class="link-copy">COPY</button><button type="button" class="link-close">CLOSE</button></div></div>';
    panel.querySelector('.link-copy').addEventListener('click', () => {
      const note = panel.querySelector('.link-note');
      const done = () => {
        note.textContent = 'The address is copied.';
      };
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(this.address).then(done, () => {
          note.textContent = 'This browser does not let the page copy: select the address above.';
        });
      } else {
        note.textContent = 'This browser does not let the page copy: select the address above.';
      }
    });
    panel.querySelector('.link-close').addEventListener('click', () => this.close());
    panel.querySelector('.link-open').addEventListener('click', () => setTimeout(() => this.close(), 0));
    panel.addEventListener('pointerdown', (ev) => {
      if (ev.target === panel) this.close();
    });
    document.body.appendChild(panel);
    this.panel = panel;
  }

  show(url, what) {
    if (!this.panel) this.build();
    this.address = url;
    const p = this.panel;
    p.querySelector('.link-what').textContent = what;
    p.querySelector('.link-address').textContent = url;
    const store = STORE_LINK.test(url);
    // Only a phone with the store can follow a store link; elsewhere the address is all there is.
    const canFollow = !store || /Android/i.test(navigator.userAgent);
    const open = p.querySelector('.link-open');
    open.href = url;
    open.hidden = !canFollow;
    p.querySelector('.link-note').textContent = canFollow ? '' : 'Open it on a phone with the app store.';
    p.classList.add('shown');
    console.info(`Link shown: ${url}`);
  }

  close() {
    if (this.panel) this.panel.classList.remove('shown');
  }

  // For the browser tests.
  state() {
    const p = this.panel;
    const shown = !!p && p.classList.contains('shown');
    return { shown, address: shown ? this.address : '', canOpen: shown && !p.querySelector('.link-open').hidden };
  }
}
