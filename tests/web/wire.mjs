// Bytes on the wire for a first visit: the real server behind a loopback relay that counts what it
// sends, and a fresh headless Chromium that opens the page, lets it reach the menu and lets the
// service worker fill its cache. Prints each response and the sums (bodies, and bodies with headers).
//   node tests/web/wire.mjs            first visit, service worker allowed
//   node tests/web/wire.mjs --no-sw    the page alone (service worker blocked)
//   node tests/web/wire.mjs --again    the second visit alone (the page opened again in the same browser)
//   node tests/web/wire.mjs --gzip     as Chromium asks over plain HTTP from another machine (a phone
//                                      on the same network): the relay offers "gzip, deflate" only
// Not a test: a measurement, run by hand before and after a change to what the page loads.
import net from 'node:net';
import { launchBrowser, startServer } from './lib.mjs';

const withWorker = !process.argv.includes('--no-sw');
const gzipOnly = process.argv.includes('--gzip');
const again = process.argv.includes('--again');

// Reads the responses out of one connection's stream from the server: status line, headers, body
// (Content-Length only; the server never chunks its page responses).
function responseCounter(record) {
  let pending = Buffer.alloc(0);
  let bodyLeft = 0;
  let current = null;
  return (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    for (;;) {
      if (current) {
        const take = Math.min(bodyLeft, pending.length);
        bodyLeft -= take;
        pending = pending.subarray(take);
        if (bodyLeft > 0) return;
        record(current);
        current = null;
      }
      const end = pending.indexOf('\r\n\r\n');
      if (end < 0) return;
      const head = pending.subarray(0, end).toString('latin1');
      pending = pending.subarray(end + 4);
      const length = /\r\ncontent-length:\s*(\d+)/i.exec(head);
      const encoding = /\r\ncontent-encoding:\s*([^\r\n]+)/i.exec(head);
      const status = Number(head.slice(9, 12));
      // Bodies of 101, 204 and 304 are empty whatever the length says; HEAD is not used by the page.
      bodyLeft = length && status !== 304 && status !== 101 ? Number(length[1]) : 0;
      current = { status, headerBytes: end + 4, bodyBytes: bodyLeft, encoding: encoding ? encoding[1] : 'identity' };
      if (status === 101) {
        record(current);
        current = null;
        pending = Buffer.alloc(0);
        return;
      }
    }
  };
}

const server = await startServer();
const responses = [];
const requests = [];
const relay = net.createServer((client) => {
  const upstream = net.connect(server.port, '127.0.0.1');
  const targets = [];
  let requestBuffer = '';
  let n = 0;
  let upgraded = false;
  const count = responseCounter((r) => {
    responses.push({ ...r, target: targets[n++] || '?' });
    if (r.status === 101) upgraded = true;
  });
  // Page requests have no bodies: each head goes on once whole (rewritten with --gzip).
  client.on('data', (d) => {
    if (upgraded) {
      upstream.write(d);
      return;
    }
    requestBuffer += d.toString('latin1');
    let end;
    while ((end = requestBuffer.indexOf('\r\n\r\n')) >= 0) {
      let head = requestBuffer.slice(0, end);
      requestBuffer = requestBuffer.slice(end + 4);
      targets.push(head.split(' ')[1]);
      if (gzipOnly) head = head.replace(/\r\naccept-encoding:[^\r\n]*/i, '\r\nAccept-Encoding: gzip, deflate');
      const ae = /\r\naccept-encoding:\s*([^\r\n]*)/i.exec(head);
      requests.push(ae ? ae[1] : '');
      upstream.write(Buffer.from(head + '\r\n\r\n', 'latin1'));
    }
  });
  upstream.on('data', (d) => {
    count(d);
    client.write(d);
  });
  upstream.on('end', () => client.end());
  client.on('end', () => upstream.end());
  upstream.on('error', () => client.destroy());
  client.on('error', () => upstream.destroy());
});
await new Promise((r) => relay.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${relay.address().port}/`;

const browser = await launchBrowser();
try {
  const context = await browser.newContext({
    viewport: { width: 360, height: 640 },
    deviceScaleFactor: 2,
    isMobile: true,
    hasTouch: true,
    serviceWorkers: withWorker ? 'allow' : 'block',
  });
  const page = await context.newPage();
  const visit = async () => {
    await page.goto(url);
    await page.waitForFunction(() => window.vexolune && (window.vexolune.ready || window.vexolune.error), null, {
      timeout: 30000,
    });
    const error = await page.evaluate(() => window.vexolune.error);
    if (error) throw new Error(`the page stopped: ${error}`);
    if (withWorker) {
      await page.evaluate(async () => {
        const reg = await navigator.serviceWorker.ready;
        return reg.active && reg.active.state;
      });
    }
    await page.waitForTimeout(1500); // late loads (music worker, icons)
  };
  await visit();
  if (again) {
    responses.length = 0;
    requests.length = 0;
    await page.goto('about:blank');
    await visit();
  }
  await context.close();
} finally {
  await browser.close();
  relay.close();
  await server.stop();
}

let bodies = 0,
  heads = 0;
for (const r of responses) {
  bodies += r.bodyBytes;
  heads += r.headerBytes;
  console.log(`${String(r.status).padEnd(4)}${String(r.bodyBytes).padStart(9)}  ${r.encoding.padEnd(9)}${r.target}`);
}
const asked = [...new Set(requests)].map((a) => JSON.stringify(a)).join(', ');
console.log(
  `${again ? 'second visit: ' : ''}${responses.length} responses${withWorker ? ' (service worker allowed)' : ' (service worker blocked)'}; Accept-Encoding reaching the server: ${asked}`,
);
console.log(`bodies ${bodies} bytes; with headers ${bodies + heads} bytes`);
