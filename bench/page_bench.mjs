// SPDX-License-Identifier: MIT
// The page with a file of many tiny sprites, in headless Chromium: how long
// it takes to show them all and to make "Download all", and the longest
// the page went without answering meanwhile (a timer asked every 50 ms).
// Usage: node bench/page_bench.mjs SITE_DIR [COUNT]   (scripts/web makes
// SITE_DIR, build/web/site, and installs puppeteer-core under web/)
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';

const require = createRequire(new URL('../web/package.json', import.meta.url));
const puppeteer = require('puppeteer-core');

const site = resolve(process.argv[2] ?? 'build/web/site');
const count = Number(process.argv[3] ?? 70000);
const chromium = process.env.MIRVANE_CHROMIUM ?? '/usr/bin/chromium';

// `count` sprites of 1 x 1 pixel at 1 bit, 48 bytes each.
function tinySprites() {
  const size = 48;
  const file = new Uint8Array(12 + size * count);
  const v = new DataView(file.buffer);
  [count, 16, 16 + size * count].forEach((x, i) => v.setUint32(i * 4, x, true));
  for (let k = 0; k < count; k++) {
    const at = 12 + k * size;
    v.setUint32(at, size, true);
    file.set(new TextEncoder().encode(`t${k}`), at + 4);
    [0, 0, 0, 0, 44, 44, 0].forEach((x, i) => v.setUint32(at + 16 + i * 4, x, true));
    v.setUint32(at + 44, k, true);
  }
  return file;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css' };
const server = await new Promise((done) => {
  const s = createServer((request, response) => {
    const path = normalize(join(site, new URL(request.url, 'http://x').pathname));
    const file = path.endsWith('/') ? join(path, 'index.html') : path;
    if (!file.startsWith(site) || !existsSync(file)) return response.writeHead(404).end();
    response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  s.listen(0, '127.0.0.1', () => done(s));
});
const work = mkdtempSync(join(tmpdir(), 'mirvane-page-bench-'));
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox'], protocolTimeout: 1800000 });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1200, height: 900 });
  await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'networkidle0' });
  const watch = () =>
    page.evaluate(() => {
      window.longest = 0;
      let last = performance.now();
      clearInterval(window.watch);
      window.watch = setInterval(() => {
        const now = performance.now();
        window.longest = Math.max(window.longest, now - last);
        last = now;
      }, 50);
    });
  const longest = () => page.evaluate(() => Math.round(window.longest));
  const path = join(work, 'Tiny,ff9');
  writeFileSync(path, tinySprites());

  await watch();
  let start = performance.now();
  await (await page.$('#files')).uploadFile(path);
  await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 1800000, polling: 500 });
  const opened = (performance.now() - start) / 1000;
  console.log(`| ${count} tiny sprites | seconds | longest without an answer, ms |`);
  console.log('|---|---:|---:|');
  console.log(`| shown | ${opened.toFixed(1)} | ${await longest()} |`);

  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: work });
  await watch();
  start = performance.now();
  await page.click('#download-all');
  while (!existsSync(join(work, 'sprites.zip'))) await new Promise((r) => setTimeout(r, 100));
  console.log(`| Download all | ${((performance.now() - start) / 1000).toFixed(1)} | ${await longest()} |`);
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
