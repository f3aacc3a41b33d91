// Lays out the web root: the static files, the game module, the icons and a service worker whose
// cache name carries a hash of everything it serves, so that a new deploy replaces the old cache.
// Usage: node stage.mjs <static dir> <module.wasm> <out dir>
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { drawIcon } from './icons.mjs';

const [staticDir, wasmPath, outDir] = process.argv.slice(2);
if (!staticDir || !wasmPath || !outDir) {
  console.error('usage: node stage.mjs <static dir> <module.wasm> <out dir>');
  process.exit(2);
}

function walk(dir) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) out.push(...walk(p)); else out.push(p);
  }
  return out;
}

mkdirSync(outDir, { recursive: true });
const served = [];
let swTemplate = null;
for (const file of walk(staticDir)) {
  const rel = relative(staticDir, file).split('\\').join('/');
  if (rel === 'sw.js') { swTemplate = readFileSync(file, 'utf8'); continue; }
  mkdirSync(dirname(join(outDir, rel)), { recursive: true });
  copyFileSync(file, join(outDir, rel));
  served.push(rel);
}
copyFileSync(wasmPath, join(outDir, 'vexolune.wasm'));
served.push('vexolune.wasm');

// Icons are drawn once per version of the drawing code.
const iconCode = readFileSync(new URL('./icons.mjs', import.meta.url));
const iconStamp = createHash('sha256').update(iconCode).digest('hex').slice(0, 16);
const icons = [
  ['icons/icon-192.png', 192, false], ['icons/icon-512.png', 512, false],
  ['icons/icon-maskable-512.png', 512, true], ['icons/apple-touch-icon.png', 180, true],
];
mkdirSync(join(outDir, 'icons'), { recursive: true });
const stampFile = join(outDir, 'icons', '.stamp');
const fresh = existsSync(stampFile) && readFileSync(stampFile, 'utf8') === iconStamp
  && icons.every(([p]) => existsSync(join(outDir, p)));
for (const [p, size, bleed] of icons) {
  if (!fresh) writeFileSync(join(outDir, p), drawIcon(size, { bleed }));
  served.push(p);
}
writeFileSync(stampFile, iconStamp);

if (!swTemplate) {
  console.error(`no sw.js in ${staticDir}`);
  process.exit(1);
}
const hash = createHash('sha256');
for (const rel of served.sort()) hash.update(rel).update(readFileSync(join(outDir, rel)));
const version = hash.digest('hex').slice(0, 12);
const list = ['./', ...served.filter((p) => p !== 'index.html' && !p.endsWith('.stamp')).map((p) => './' + p)];
writeFileSync(join(outDir, 'sw.js'), swTemplate
  .replace('__VEX_VERSION__', version)
  .replace('[/*__VEX_FILES__*/]', JSON.stringify(list, null, 2)));
writeFileSync(join(outDir, 'version.txt'), version + '\n');
console.log(`web root ${outDir}: ${served.length + 1} files, version ${version}`);
