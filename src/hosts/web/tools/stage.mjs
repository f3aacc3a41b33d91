// Lays out the web root: the static files, the game module, the icons and a service worker whose
// cache name carries a hash of everything it serves, so that a new deploy replaces the old cache.
//
// The module, the scripts, the style sheet and the icons get names that change with their content
// (js/main.js becomes js/main.<12 hex digits>.js), so that the server can let browsers keep them
// for a year; the page, the service worker and the manifest keep their names and are revalidated.
// A name's digits hash the file together with everything it reaches through its references, so a
// change anywhere renames every file whose rewritten text names it. Whatever the out dir holds that
// this run did not make (the files of the previous build) is removed.
// Usage: node stage.mjs <static dir> <module.wasm> <out dir>
import { createHash } from 'node:crypto';
import {
  existsSync,
  lstatSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  rmdirSync,
  symlinkSync,
  unlinkSync,
  writeFileSync,
} from 'node:fs';
import { dirname, join, posix, relative } from 'node:path';
import { drawIcon } from './icons.mjs';

const [staticDir, wasmPath, outDir] = process.argv.slice(2);
if (!staticDir || !wasmPath || !outDir) {
  console.error('usage: node stage.mjs <static dir> <module.wasm> <out dir>');
  process.exit(2);
}
const fail = (message) => {
  console.error(`stage: ${message}`);
  process.exit(1);
};

// Files and folders of a tree, links not followed.
function walk(dir, withDirs = false) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const p = join(dir, name);
    const st = lstatSync(p);
    if (st.isDirectory()) {
      out.push(...walk(p, withDirs));
      if (withDirs) out.push(p);
    } else {
      out.push(p);
    }
  }
  return out;
}
const sha = (...parts) => {
  const h = createHash('sha256');
  for (const p of parts) h.update(p);
  return h.digest('hex');
};

const files = new Map(); // web path -> bytes, as staged before renaming
let swTemplate = null;
for (const file of walk(staticDir)) {
  const rel = relative(staticDir, file).split('\\').join('/');
  if (rel === 'sw.js') swTemplate = readFileSync(file, 'utf8');
  else files.set(rel, readFileSync(file));
}
if (!swTemplate) fail(`no sw.js in ${staticDir}`);
files.set('vexolune.wasm', readFileSync(wasmPath));

// What gets a content name: the module, the scripts, the style sheet and the icons.
const HASH_DIGITS = 12;
const renamed = (rel) => /\.(js|mjs|css|wasm|png)$/.test(rel);

// The references of a script that name another file of the page: static and dynamic imports,
// re-exports and new URL('...', import.meta.url) (workers, the module). Each match keeps the quoted
// name as written in group 3.
const REFERENCE = /(\bfrom\s*|\bimport\s*\(?\s*|new\s+URL\s*\(\s*)(['"])(\.{1,2}\/[^'"\n]+)\2/g;
// Any quoted relative path to a renamed kind of file, for the check that nothing was missed.
const RELATIVE_LITERAL = /(['"`])(\.{0,2}\/?[\w./-]*\.(?:js|mjs|css|wasm))\1/g;

function referencesOf(rel) {
  if (!/\.m?js$/.test(rel)) return [];
  const text = files.get(rel).toString('utf8');
  const out = [];
  for (const m of text.matchAll(REFERENCE)) {
    if (m[1].startsWith('new') && !text.slice(m.index + m[0].length).match(/^\s*,\s*import\.meta\.url/)) continue;
    const target = posix.normalize(posix.join(posix.dirname(rel), m[3]));
    if (!files.has(target)) fail(`${rel} refers to ${m[3]}, which is not among the page's files`);
    out.push({ at: m.index + m[1].length + 1, written: m[3], target });
  }
  // A relative name the rewrite does not see would keep pointing at a file that no longer exists.
  const seen = new Set(out.map((r) => r.at));
  for (const m of text.matchAll(RELATIVE_LITERAL)) {
    if (seen.has(m.index + 1)) continue;
    const near = posix.normalize(posix.join(posix.dirname(rel), m[2]));
    const fromPage = posix.normalize(m[2].replace(/^\//, ''));
    if (!(files.has(near) && renamed(near)) && !(files.has(fromPage) && renamed(fromPage))) continue;
    const line = text.slice(0, m.index).split('\n').length;
    fail(
      `${rel}:${line} names ${m[2]} outside an import or new URL(..., import.meta.url); the staging step cannot rename it there`,
    );
  }
  return out;
}
const refs = new Map([...files.keys()].map((rel) => [rel, referencesOf(rel)]));

// Everything a file reaches, itself included (import cycles are allowed).
function closure(rel) {
  const seen = new Set([rel]);
  const todo = [rel];
  while (todo.length)
    for (const r of refs.get(todo.pop()) || [])
      if (!seen.has(r.target)) {
        seen.add(r.target);
        todo.push(r.target);
      }
  return [...seen].sort();
}
// Icons are drawn once per version of the drawing code (after the checks above: drawing takes seconds).
const iconStamp = sha(readFileSync(new URL('./icons.mjs', import.meta.url))).slice(0, 16);
const icons = [
  ['icons/icon-192.png', 192, false],
  ['icons/icon-512.png', 512, false],
  ['icons/icon-maskable-512.png', 512, true],
  ['icons/apple-touch-icon.png', 180, true],
];
const stampFile = join(outDir, 'icons', '.stamp');
const fresh =
  existsSync(stampFile) &&
  readFileSync(stampFile, 'utf8') === iconStamp &&
  icons.every(([p]) => existsSync(join(outDir, p)));
for (const [p, size, bleed] of icons) files.set(p, fresh ? readFileSync(join(outDir, p)) : drawIcon(size, { bleed }));

const names = new Map();
for (const rel of files.keys()) {
  if (!renamed(rel)) {
    names.set(rel, rel);
    continue;
  }
  const digest = sha(...closure(rel).flatMap((r) => [r, '\0', files.get(r), '\0'])).slice(0, HASH_DIGITS);
  names.set(rel, rel.replace(/(\.\w+)$/, `.${digest}$1`));
}

const out = new Map(); // web path -> bytes, as served
for (const [rel, bytes] of files) {
  let body = bytes;
  const list = refs.get(rel) || [];
  if (list.length) {
    let text = bytes.toString('utf8');
    for (const r of [...list].sort((a, b) => b.at - a.at)) {
      const name = r.written.replace(/[^/]+$/, posix.basename(names.get(r.target)));
      text = text.slice(0, r.at) + name + text.slice(r.at + r.written.length);
    }
    body = Buffer.from(text, 'utf8');
  }
  out.set(names.get(rel), body);
}
// The manifest names the icons.
{
  const manifest = JSON.parse(out.get('manifest.webmanifest').toString('utf8'));
  for (const icon of manifest.icons || []) {
    const target = posix.normalize(icon.src.replace(/^\.\//, ''));
    if (!names.has(target)) fail(`manifest.webmanifest names ${icon.src}, which is not among the page's files`);
    icon.src = names.get(target);
  }
  out.set('manifest.webmanifest', Buffer.from(JSON.stringify(manifest, null, 2) + '\n', 'utf8'));
}
// The page: its links and scripts name the renamed files.
{
  let html = out.get('index.html').toString('utf8');
  html = html.replace(/\b(href|src)="([^"#?]+)"/g, (all, attr, value) => {
    const target = posix.normalize(value.replace(/^\.\//, ''));
    return names.has(target) ? `${attr}="${names.get(target)}"` : all;
  });
  out.set('index.html', Buffer.from(html, 'utf8'));
}

const version = sha(...[...out.keys()].sort().flatMap((p) => [p, '\0', out.get(p), '\0'])).slice(0, 12);
const cached = [
  './',
  ...[...out.keys()]
    .filter((p) => p !== 'index.html')
    .sort()
    .map((p) => './' + p),
];
out.set(
  'sw.js',
  Buffer.from(
    swTemplate.replace('__VEX_VERSION__', version).replace('[/*__VEX_FILES__*/]', JSON.stringify(cached, null, 2)),
    'utf8',
  ),
);
out.set('version.txt', Buffer.from(version + '\n'));
out.set('icons/.stamp', Buffer.from(iconStamp));

mkdirSync(outDir, { recursive: true });
for (const [p, bytes] of out) {
  const dest = join(outDir, p);
  mkdirSync(dirname(dest), { recursive: true });
  // Unchanged files keep their times, so that the server's validators stay the same too.
  const there = lstatSync(dest, { throwIfNoEntry: false });
  // version.txt is written every time: the build goes by its time to know the step ran.
  if (there && there.isFile() && p !== 'version.txt' && readFileSync(dest).equals(bytes)) continue;
  if (there) unlinkSync(dest);
  writeFileSync(dest, bytes);
}
// Each renamed file under its plain name too, a link, for tools that load the module or a script
// from the web root (tests/web/replay.mjs); the page and the service worker never use these names.
const aliases = [...names].filter(([plain, named]) => plain !== named);
for (const [plain, named] of aliases) {
  const link = join(outDir, plain);
  const target = posix.basename(named);
  const there = lstatSync(link, { throwIfNoEntry: false });
  if (there && there.isSymbolicLink() && readlinkSync(link) === target) continue;
  if (there) unlinkSync(link);
  symlinkSync(target, link);
}

// The previous build's files go, so that an old name is never served with content it did not have.
const keep = new Set([...out.keys(), ...aliases.map(([plain]) => plain)].map((p) => join(outDir, p)));
let removed = 0;
for (const p of walk(outDir, true)) {
  const st = lstatSync(p);
  if (st.isDirectory()) {
    if (readdirSync(p).length === 0) rmdirSync(p);
  } else if (!keep.has(p)) {
    unlinkSync(p);
    removed++;
  }
}
const renamedCount = [...files.keys()].filter(renamed).length;
console.log(
  `web root ${outDir}: ${out.size - 1} files (${renamedCount} under content names), version ${version}` +
    (removed ? `; ${removed} files of the previous build removed` : ''),
);
