// The page's WebSockets to the room server, carrying the game module's binary messages. The module
// opens, sends and closes through its imports, naming each connection by a number it never
// reuses; what a socket brings is queued here and handed to the module at the start of the next
// animation frame (deliver), before the frame runs, as input is: no game code runs inside a
// socket event.

// The room server of the page's own origin: ws:// or wss:// as the page came, same host and port.
export function pageSocketAddress(loc) {
  return `${loc.protocol === 'https:' ? 'wss' : 'ws'}://${loc.host}/ws`;
}

// A socket address given to the page (tests, trials), or undefined when it is not one.
export function readSocketAddress(raw) {
  let url;
  try {
    url = new URL(raw);
  } catch {
    return undefined;
  }
  if ((url.protocol !== 'ws:' && url.protocol !== 'wss:') || !url.hostname || url.username || url.password || url.hash)
    return undefined;
  return url.href;
}

// Close codes the module reads as a broken connection (0) or a refusal of this side.
const BROKEN = 0,
  PROTOCOL_ERROR = 1002;
// Close codes the browser reports for connections that ended without a close frame.
const NO_CLOSE_FRAME = new Set([1005, 1006, 1015]);
const REASON_BYTES = 512;

export class SocketLink {
  constructor(address, { warn = console.warn } = {}) {
    this.address = address;
    this.warn = warn;
    this.exports = null;
    this.memory = null;
    this.limit = 0;
    this.sockets = new Map(); // number -> { id, ws, opened }
    this.queue = []; // events for the module, in the order they came
    this.encoder = new TextEncoder();
    // Figures for the measuring tool.
    this.stats = { opened: 0, sentMessages: 0, sentBytes: 0, receivedMessages: 0, receivedBytes: 0 };
  }

  attach(exports, memory) {
    this.exports = exports;
    this.memory = memory;
    this.limit = exports.vex_ws_max_message_bytes();
  }

  imports() {
    return {
      ws_open: (id) => this.open(id),
      ws_open_url: (id, ptr, len) => this.openAt(id, ptr, len),
      ws_send: (id, ptr, len) => this.send(id, ptr, len),
      ws_close: (id) => this.close(id, 1000, 'client disconnect'),
    };
  }

  // A move to another server of the cluster: only a ws:// or wss:// address without credentials.
  openAt(id, ptr, len) {
    const raw =
      ptr + len <= this.memory.buffer.byteLength
        ? new TextDecoder().decode(new Uint8Array(this.memory.buffer, ptr, len))
        : '';
    const address = readSocketAddress(raw);
    if (!address) {
      this.close(id, 1000, 'client disconnect');
      this.queue.push({
        id,
        kind: 'closed',
        code: BROKEN,
        reason: `refused to move to ${raw || 'an unreadable address'}: not a ws:// or wss:// address`,
      });
      return;
    }
    this.open(id, address);
  }

  open(id, address = this.address) {
    this.close(id, 1000, 'client disconnect');
    const s = { id, ws: null, opened: false, address };
    try {
      s.ws = new WebSocket(address);
    } catch (err) {
      this.queue.push({
        id,
        kind: 'closed',
        code: BROKEN,
        reason: `network unreachable: the browser refused the address ${address} (${err.message})`,
      });
      return;
    }
    this.sockets.set(id, s);
    s.ws.binaryType = 'arraybuffer';
    s.ws.onopen = () => {
      s.opened = true;
      this.stats.opened++;
      this.queue.push({ id, kind: 'opened' });
    };
    s.ws.onmessage = (ev) => {
      if (typeof ev.data === 'string')
        return this.refuse(s, PROTOCOL_ERROR, 'the server sent a text message; the protocol has binary messages only');
      const bytes = ev.data.byteLength;
      this.stats.receivedMessages++;
      this.stats.receivedBytes += bytes;
      // Over the limit, only the length goes on: the module refuses it and the connection ends.
      this.queue.push(
        bytes > this.limit ? { id, kind: 'oversized', bytes } : { id, kind: 'message', data: new Uint8Array(ev.data) },
      );
      if (bytes > this.limit) this.drop(s, 1000, 'message too big');
    };
    // The error event says nothing a page may read; the close event that follows carries the cause.
    s.ws.onerror = () => {};
    s.ws.onclose = (ev) => {
      if (this.sockets.get(id) !== s) return;
      this.sockets.delete(id);
      let code = ev.code,
        reason = ev.reason;
      if (NO_CLOSE_FRAME.has(code)) {
        code = BROKEN;
        reason = s.opened
          ? `the connection to ${address} broke without a close (browser code ${ev.code})`
          : `network unreachable: no connection to ${address}`;
      }
      this.queue.push({ id, kind: 'closed', code, reason });
    };
  }

  send(id, ptr, len) {
    const s = this.sockets.get(id);
    if (!s || s.ws.readyState !== WebSocket.OPEN) return; // the module hears of the close in its turn
    if (ptr + len > this.memory.buffer.byteLength) {
      this.warn(`A message of ${len} bytes to the server lies outside the game's memory and was not sent.`);
      return;
    }
    // Copied out: the module's memory may move before the socket reads it.
    s.ws.send(new Uint8Array(this.memory.buffer, ptr, len).slice());
    this.stats.sentMessages++;
    this.stats.sentBytes += len;
  }

  // Closed from the module's side: nothing more of this socket is handed over.
  close(id, code, reason) {
    const s = this.sockets.get(id);
    if (s) this.drop(s, code, reason);
  }

  drop(s, code, reason) {
    if (this.sockets.get(s.id) === s) this.sockets.delete(s.id);
    s.ws.onopen = s.ws.onmessage = s.ws.onclose = null;
    try {
      s.ws.close(code, reason);
    } catch {
      /* already closing */
    }
  }

  // A message this side will not hand over ends the connection, with the reason in the game's log.
  refuse(s, code, reason) {
    this.queue.push({ id: s.id, kind: 'closed', code, reason });
    this.drop(s, 1000, 'refused');
  }

  // Hands the module what came since the last frame. Each message is copied into a buffer the
  // module sized for it; the module's memory may grow between calls, so its view is taken anew.
  deliver() {
    if (!this.queue.length) return;
    const ex = this.exports;
    const events = this.queue;
    this.queue = [];
    for (const e of events) {
      if (e.kind === 'opened') {
        ex.vex_ws_opened(e.id);
      } else if (e.kind === 'oversized') {
        ex.vex_ws_buffer(e.id, e.bytes); // refused there, and said so in the game's log
      } else if (e.kind === 'message') {
        if (this.write(e.id, e.data)) ex.vex_ws_message(e.id, e.data.length);
      } else {
        const reason = this.encoder.encode(e.reason || '').subarray(0, REASON_BYTES);
        ex.vex_ws_closed(e.id, e.code, this.write(e.id, reason) ? reason.length : 0);
      }
    }
  }

  write(id, bytes) {
    const ptr = this.exports.vex_ws_buffer(id, bytes.length);
    if (!ptr) return false;
    if (ptr + bytes.length > this.memory.buffer.byteLength) {
      this.warn(`The game gave a buffer outside its memory for ${bytes.length} bytes; nothing was written.`);
      return false;
    }
    new Uint8Array(this.memory.buffer, ptr, bytes.length).set(bytes);
    return true;
  }
}
