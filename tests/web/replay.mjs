// Browser test: matches recorded by the native simulator (jittered frames, the eager player) are
// replayed inside the game module in headless Chromium, and the table's digest after every frame
// must be the native one. The native and the web build of the game have to decide alike.
//   node tests/web/replay.mjs
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { repo, findExecutable, startServer, launchBrowser } from './lib.mjs';

const CASES = [
  { seats: 4, seed: 7 },
  { seats: 3, seed: 8 },
  { seats: 2, seed: 9 },
];

const sim = findExecutable([process.env.VEX_SIM, join(repo, 'build/native/vexolune-sim')].filter(Boolean));
if (!sim) {
  console.error('vexolune-sim was not found (build/native/vexolune-sim); build the native preset first.');
  console.log('0 passed, 1 failed');
  process.exit(1);
}

function runSim(args) {
  const r = spawnSync(sim, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  // 1 only says the match broke a table check; the recording is whole all the same.
  if (r.status !== 0 && r.status !== 1)
    throw new Error(`vexolune-sim ${args.join(' ')} failed (${r.status}): ${r.stderr}`);
  return r;
}

// Runs in the page: instantiates the module with inert host imports (the replay brings its own
// in-memory services) and replays the recording, returning the hash after every frame, or the
// digest text after frame `textAt`.
async function replayInPage({ text, textAt }) {
  const { WasiShim } = await import('/js/wasi.js');
  const res = await fetch('/vexolune.wasm');
  if (!res.ok) return { error: `vexolune.wasm: HTTP ${res.status}` };
  const module = await WebAssembly.compile(await res.arrayBuffer());
  const wasi = new WasiShim({ log: () => {}, warn: () => {} });
  const none = () => 0;
  const vex_host = {
    log: none,
    pref_get_int: (k, l, d) => d,
    pref_get_float: (k, l, d) => d,
    pref_get_string: () => -1,
    pref_set_int: none,
    pref_set_float: none,
    pref_set_string: none,
    pref_has: none,
    pref_delete: none,
    pref_delete_all: none,
    audio_play: none,
    audio_one_shot: none,
    audio_stop: none,
    audio_source_volume: none,
    audio_master_volume: none,
    audio_clip_length: none,
    open_url: none,
    ws_open: none,
    ws_open_url: none,
    ws_send: none,
    ws_close: none,
    renderer_quality: none,
    renderer_effect: none,
    renderer_render_scale: none,
    renderer_upscaler_preset: none,
    renderer_sharpness: none,
    renderer_upscale_factor: none,
    renderer_colour_symbols: none,
    renderer_plain: none,
    ads_init: none,
    ads_load: none,
    ads_can_show: none,
    ads_show: none,
    ads_destroy: none,
    copy_text: none,
  };
  // Host services added later (the clipboard, …) answer nothing here either, so that a new import
  // never stops the replay from linking.
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    if (from === 'vex_host' && kind === 'function' && !(name in vex_host)) vex_host[name] = none;
  }
  const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.imports(module), vex_host });
  wasi.attach(instance);
  const x = instance.exports;
  if (x._initialize) x._initialize();
  const decoder = new TextDecoder();
  const str = (ptr, len) => decoder.decode(new Uint8Array(x.memory.buffer, ptr, len));
  const bytes = new TextEncoder().encode(text);
  const ptr = x.vex_replay_buffer(bytes.length);
  new Uint8Array(x.memory.buffer, ptr, bytes.length).set(bytes);
  const frames = x.vex_replay_begin(ptr, bytes.length);
  if (frames < 0) return { error: str(x.vex_replay_error(), x.vex_replay_error_length()) };
  const hashes = [];
  while (x.vex_replay_step()) {
    hashes.push(str(x.vex_replay_hash(), 16));
    if (hashes.length === textAt) return { frames, text: str(x.vex_replay_digest(), x.vex_replay_digest_length()) };
  }
  const errors = str(x.vex_replay_error(), x.vex_replay_collect_errors());
  x.vex_replay_end();
  return { frames, hashes: hashes.join('\n'), errors };
}

async function main() {
  const work = mkdtempSync(join(tmpdir(), 'vex-replay-'));
  const server = await startServer();
  const browser = await launchBrowser();
  let passed = 0,
    failed = 0;
  try {
    const context = await browser.newContext({ serviceWorkers: 'block' });
    const page = await context.newPage();
    page.on('pageerror', (e) => console.error(`page error: ${e}`));
    // A page of the game's origin that does not start the game itself.
    await page.goto(server.url + 'version.txt');
    for (const { seats, seed } of CASES) {
      const name = `replay: seats ${seats}, seed ${seed}`;
      try {
        const rec = join(work, `match-${seats}-${seed}.txt`);
        const digests = join(work, `digests-${seats}-${seed}.txt`);
        runSim([
          '--matches',
          '1',
          '--seats',
          String(seats),
          '--seed',
          String(seed),
          '--taps',
          'eager',
          '--frame-jitter',
          '--record',
          rec,
          '--digests',
          digests,
          '--json',
        ]);
        const text = readFileSync(rec, 'utf8');
        const native = readFileSync(digests, 'utf8').trimEnd().split('\n');
        const web = await page.evaluate(replayInPage, { text, textAt: 0 });
        if (web.error) throw new Error(`the module refused the recording: ${web.error}`);
        const hashes = web.hashes.split('\n');
        let at = 0;
        while (at < native.length && at < hashes.length && native[at] === hashes[at]) ++at;
        if (at < native.length || hashes.length !== native.length) {
          let detail = `${hashes.length} web frames, ${native.length} native frames`;
          if (at < native.length && at < hashes.length) {
            const texts = join(work, `texts-${seats}-${seed}.txt`);
            runSim(['--replay', rec, '--digests', texts, '--digest-texts']);
            const nativeText = readFileSync(texts, 'utf8').split('\n')[at];
            const webText = (await page.evaluate(replayInPage, { text, textAt: at + 1 })).text;
            detail += `\n  native: ${nativeText}\n  web:    ${webText}`;
          }
          throw new Error(`the tables part after frame ${at + 1}: ${detail}`);
        }
        if (web.errors) throw new Error(`the game logged errors in the module:\n${web.errors}`);
        console.log(`ok   ${name}: ${native.length} frames, ${text.split('\n').length} lines of recording, alike`);
        ++passed;
      } catch (e) {
        console.log(`FAIL ${name}: ${e.message}`);
        ++failed;
      }
    }
  } finally {
    await browser.close();
    await server.stop();
    rmSync(work, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  console.log('0 passed, 1 failed');
  process.exit(1);
});
