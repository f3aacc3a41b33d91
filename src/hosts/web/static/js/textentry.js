// Text entry on a canvas game: while an engine input field has the focus, an HTML input lies
// over it, so the phone opens its keyboard, pasting works and the browser's own editing (caret,
// selection, composed characters) applies. What the input holds goes to the engine's field as it
// changes and once more when the edit ends (enter, a tap elsewhere, the page hidden), through an
// export that only queues: the next frame hands it to the field in the order it came among the
// taps, and the text is committed as a finger comes down, before that press, so a confirm button
// tapped to end the typing finds the text in place.
const STAGE_W = 1080,
  STAGE_H = 1920;

export class TextEntry {
  // exports: the module's; canvas: the stage; memory(): the module's memory now.
  constructor(exports, canvas, memory) {
    this.ex = exports;
    this.canvas = canvas;
    this.memory = memory;
    this.id = 0; // the field's object id while the input is open
    this.pressId = 0; // the field under the finger when it came down
    this.placed = '';
    this.encoder = new TextEncoder();
    this.decoder = new TextDecoder();
    const el = document.createElement('input');
    el.type = 'text';
    el.className = 'text-entry';
    el.autocomplete = 'off';
    el.spellcheck = false;
    el.setAttribute('autocorrect', 'off');
    el.setAttribute('autocapitalize', 'off');
    el.setAttribute('enterkeyhint', 'done');
    el.hidden = true;
    el.addEventListener('input', () => {
      if (this.id) this.send(this.id, el.value, false);
    });
    el.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter' || ev.key === 'Escape') {
        ev.preventDefault();
        this.commit();
      }
    });
    el.addEventListener('blur', () => this.commit());
    document.body.appendChild(el);
    this.el = el;
  }

  get open() {
    return this.id !== 0;
  }

  send(id, text, submit) {
    const bytes = this.encoder.encode(text);
    const ptr = this.ex.vex_text_buffer(bytes.length);
    new Uint8Array(this.memory().buffer, ptr, bytes.length).set(bytes);
    this.ex.vex_text_input(id, ptr, bytes.length, submit ? 1 : 0);
  }

  // The field as the module describes it, or null once it takes no input.
  info(id) {
    const n = this.ex.vex_input_field_info(id);
    if (!n) return null;
    return JSON.parse(this.decoder.decode(new Uint8Array(this.memory().buffer, this.ex.vex_input_field_json(), n)));
  }

  // A finger came down on the canvas at this screen point (device pixels). Typing ends first,
  // so its text is queued before the press that follows.
  pointerDown(x, y) {
    this.commit();
    // A code shown selected for copying goes with the next tap on the game.
    if (this.copyBox && !this.copyBox.hidden) {
      this.copyBox.hidden = true;
      this.copyBox.blur();
    }
    this.pressId = this.ex.vex_input_field_at(x, y);
  }

  // The finger lifted: a tap on a field opens the input now, inside the touch event, which is
  // the only moment a phone lets a page open its keyboard.
  pointerUp(x, y) {
    const id = this.ex.vex_input_field_at(x, y);
    if (id && id === this.pressId) this.openOn(id);
    this.pressId = 0;
  }

  openOn(id) {
    const field = this.info(id);
    if (!field) return;
    const el = this.el;
    this.id = id;
    el.value = field.text;
    if (field.limit > 0) el.maxLength = field.limit;
    else el.removeAttribute('maxlength');
    this.place(field);
    el.hidden = false;
    el.focus({ preventScroll: true });
    el.setSelectionRange(el.value.length, el.value.length);
  }

  // Ends the edit: the text goes to the field once more, as its final value, and the input closes.
  commit() {
    if (!this.id) return;
    const id = this.id;
    this.id = 0;
    this.send(id, this.el.value, true);
    this.close();
  }

  close() {
    this.id = 0;
    this.placed = '';
    this.el.hidden = true;
    if (document.activeElement === this.el) this.el.blur();
  }

  // Lays the input over the field's rectangle on the screen (CSS pixels).
  place(field) {
    const r = this.canvas.getBoundingClientRect();
    const s = Math.min(r.width / STAGE_W, r.height / STAGE_H);
    const ox = r.left + (r.width - STAGE_W * s) / 2,
      oy = r.top + (r.height - STAGE_H * s) / 2;
    const [a, b, c, d, e, f] = field.quad;
    const w = Math.hypot(a, b) * s,
      h = Math.hypot(c, d) * s;
    const key = `${ox},${oy},${s},${field.quad.join(',')}`;
    if (key === this.placed) return;
    this.placed = key;
    const st = this.el.style;
    st.left = `${ox + e * s - w / 2}px`;
    st.top = `${oy + f * s - h / 2}px`;
    st.width = `${w}px`;
    st.height = `${h}px`;
    // Below 16 px a phone zooms the page in while the keyboard is up.
    st.fontSize = `${Math.max(16, (field.fontSize || 48) * s)}px`;
    st.borderRadius = `${h * 0.22}px`;
  }

  // After each engine frame: follow the field, open for a field the engine focused by other
  // means (a desktop click that the touch path missed), close when the field is gone.
  frame() {
    const focused = this.ex.vex_input_field_focused();
    if (this.id) {
      if (focused && focused !== this.id) {
        this.commit();
      } else {
        const field = this.info(this.id);
        if (!field) {
          // Nothing can take the text any more (the panel closed): the input goes with it.
          this.close();
          return;
        }
        this.place(field);
        return;
      }
    }
    if (focused) this.openOn(focused);
  }

  // For the browser tests: the input's state and where it lies.
  // Text the game hands to the clipboard (a room code). Where the page may not write the
  // clipboard (no secure context, no permission), the text is shown selected over the top of
  // the canvas instead, for the system's own copy; a tap elsewhere closes it.
  copy(text) {
    this.copied = { text, how: 'pending' };
    const fallback = () => {
      if (!this.copyBox) {
        const box = document.createElement('input');
        box.type = 'text';
        box.readOnly = true;
        box.className = 'text-entry';
        box.style.cssText = 'position:fixed;left:10%;width:80%;top:12%;font-size:32px;text-align:center;z-index:10';
        box.addEventListener('blur', () => {
          box.hidden = true;
        });
        document.body.appendChild(box);
        this.copyBox = box;
      }
      const box = this.copyBox;
      box.value = text;
      box.hidden = false;
      box.focus();
      box.select();
      box.setSelectionRange(0, text.length);
      let done = false;
      try {
        done = document.execCommand('copy');
      } catch {
        done = false;
      }
      this.copied = { text, how: done ? 'selected and copied' : 'selected' };
    };
    if (navigator.clipboard && window.isSecureContext) {
      navigator.clipboard.writeText(text).then(() => {
        this.copied = { text, how: 'clipboard' };
      }, fallback);
    } else {
      fallback();
    }
  }

  state() {
    const r = this.el.getBoundingClientRect();
    const box = this.copyBox && !this.copyBox.hidden ? this.copyBox : null;
    return {
      open: this.open,
      id: this.id,
      value: this.el.value,
      focused: document.activeElement === this.el,
      rect: { x: r.left, y: r.top, w: r.width, h: r.height },
      copied: this.copied || null,
      copyBox: box
        ? { value: box.value, selected: box.selectionStart === 0 && box.selectionEnd === box.value.length }
        : null,
    };
  }
}
