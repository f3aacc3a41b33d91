// A small WASI preview-1 shim: just what a reactor module built with wasi-libc asks for.
// Output goes to the console line by line; there is no file system, so file calls answer EBADF.

const ESUCCESS = 0;
const EBADF = 8;
const EINVAL = 28;
const ENOSYS = 52;

export class WasiShim {
  constructor({ log = console.log, warn = console.warn } = {}) {
    this.memory = null;
    this.log = log;
    this.warn = warn;
    this.pending = ['', '', ''];
    this.decoder = new TextDecoder();
    this.warned = new Set();
  }

  attach(instance) {
    this.memory = instance.exports.memory;
  }

  view() {
    return new DataView(this.memory.buffer);
  }

  flushLine(fd, text) {
    if (fd === 2) this.warn(text);
    else this.log(text);
  }

  write(fd, bytes) {
    this.pending[fd] += this.decoder.decode(bytes, { stream: true });
    let nl;
    while ((nl = this.pending[fd].indexOf('\n')) >= 0) {
      this.flushLine(fd, this.pending[fd].slice(0, nl));
      this.pending[fd] = this.pending[fd].slice(nl + 1);
    }
  }

  // Imports for a module: every function the module names is answered, the unknown ones with ENOSYS
  // and a one-time warning, so a new libc call shows up plainly instead of failing to instantiate.
  imports(module) {
    const known = {
      fd_write: (fd, iovs, iovsLen, nwrittenPtr) => {
        if (fd !== 1 && fd !== 2) return EBADF;
        const dv = this.view();
        let total = 0;
        for (let i = 0; i < iovsLen; i++) {
          const ptr = dv.getUint32(iovs + i * 8, true);
          const len = dv.getUint32(iovs + i * 8 + 4, true);
          this.write(fd, new Uint8Array(this.memory.buffer, ptr, len));
          total += len;
        }
        dv.setUint32(nwrittenPtr, total, true);
        return ESUCCESS;
      },
      fd_close: () => ESUCCESS,
      fd_seek: () => EBADF,
      fd_read: () => EBADF,
      fd_prestat_get: () => EBADF,
      fd_prestat_dir_name: () => EBADF,
      fd_fdstat_get: (fd, statPtr) => {
        if (fd > 2) return EBADF;
        const dv = this.view();
        dv.setUint8(statPtr, 2); // character device
        dv.setUint16(statPtr + 2, 0, true);
        dv.setBigUint64(statPtr + 8, 0n, true);
        dv.setBigUint64(statPtr + 16, 0n, true);
        return ESUCCESS;
      },
      clock_time_get: (id, _precision, timePtr) => {
        const ns = id === 0 ? BigInt(Date.now()) * 1000000n : BigInt(Math.round(performance.now() * 1e6));
        this.view().setBigUint64(timePtr, ns, true);
        return ESUCCESS;
      },
      clock_res_get: (_id, resPtr) => {
        this.view().setBigUint64(resPtr, 1000n, true);
        return ESUCCESS;
      },
      random_get: (ptr, len) => {
        const bytes = new Uint8Array(this.memory.buffer, ptr, len);
        for (let off = 0; off < len; off += 65536) crypto.getRandomValues(bytes.subarray(off, off + 65536));
        return ESUCCESS;
      },
      environ_sizes_get: (countPtr, sizePtr) => {
        const dv = this.view();
        dv.setUint32(countPtr, 0, true);
        dv.setUint32(sizePtr, 0, true);
        return ESUCCESS;
      },
      environ_get: () => ESUCCESS,
      args_sizes_get: (countPtr, sizePtr) => {
        const dv = this.view();
        dv.setUint32(countPtr, 0, true);
        dv.setUint32(sizePtr, 0, true);
        return ESUCCESS;
      },
      args_get: () => ESUCCESS,
      sched_yield: () => ESUCCESS,
      poll_oneoff: () => ENOSYS,
      proc_exit: (code) => {
        throw new Error(`the game module stopped with exit code ${code}`);
      },
    };
    const ns = {};
    for (const imp of WebAssembly.Module.imports(module)) {
      if (imp.module !== 'wasi_snapshot_preview1' || imp.kind !== 'function') continue;
      ns[imp.name] =
        known[imp.name] ||
        (() => {
          if (!this.warned.has(imp.name)) {
            this.warned.add(imp.name);
            this.warn(`WASI call ${imp.name} is not available in the browser host`);
          }
          return imp.name.startsWith('fd_') ? EBADF : ENOSYS;
        });
    }
    return ns;
  }
}

export { EINVAL };
