// SPDX-License-Identifier: MIT
// The package as users' bundlers take it, configured for nothing of its
// own: esbuild, Vite, webpack and Rollup (with the node-resolve plugin that
// finds any package) each bundle a small program that makes a sprite file,
// lists it, decodes it and writes a PNG of it; none of them warns but of
// the bundle's size, and each bundle runs in headless Chromium under a
// policy that lets WebAssembly compile and nothing else be fetched or run.
// The package is the packed tarball where scripts/web names it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { after, before, test } from 'node:test';

const repository = new URL('../..', import.meta.url).pathname;
const tarball = process.env.MIRVANE_TARBALL;
const chromium = process.env.MIRVANE_CHROMIUM ?? '/usr/bin/chromium';
const built = existsSync(join(repository, 'web/package/mirvane.mjs'));

let puppeteer = null;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  puppeteer = null;
}
const skip =
  !built || !existsSync(chromium) || !puppeteer ? 'needs the built package, Chromium and puppeteer-core' : false;

// What every bundle runs: the answers put where the test reads them.
const program = `import { decode, encode, identify, toPNG } from 'riscos-sprite';

const rgba = Uint8Array.of(255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255);
const file = await encode([{ name: 'dots', width: 2, height: 2, rgba }]);
const [sprite] = await identify(file);
const back = await decode(file);
const png = await toPNG(file);
document.body.dataset.result = JSON.stringify({
  name: sprite.name,
  bpp: sprite.bpp,
  rgba: [...back.rgba],
  png: String.fromCharCode(...png.subarray(1, 4)),
});
`;

// Warnings of the bundle's size alone, which a module carrying its
// WebAssembly draws from the bundlers that judge size.
const sizeWarning =
  /larger than 500 kB|exceed the recommended size limit|exceeds the recommended size limit|performance/i;

let project;
let browser;
let server;

before(async () => {
  if (skip) return;
  // A user's project: the package in its node_modules, as npm puts it.
  project = mkdtempSync(join(tmpdir(), 'mirvane-bundlers-'));
  const installed = join(project, 'node_modules/riscos-sprite');
  mkdirSync(installed, { recursive: true });
  if (tarball) {
    const r = spawnSync('tar', ['-xzf', tarball, '-C', installed, '--strip-components=1']);
    assert.equal(r.status, 0, r.stderr.toString());
  } else {
    cpSync(join(repository, 'web/package'), installed, { recursive: true });
  }
  writeFileSync(join(project, 'main.js'), program);
  writeFileSync(join(project, 'package.json'), JSON.stringify({ name: 'user', private: true, type: 'module' }));
  writeFileSync(
    join(project, 'index.html'),
    '<!DOCTYPE html><html><head><script type="module" src="/main.js"></script></head><body></body></html>\n',
  );
  server = await new Promise((resolve) => {
    const s = createServer((request, response) => {
      const path = normalize(join(project, 'out', decodeURIComponent(new URL(request.url, 'http://x').pathname)));
      if (!path.startsWith(join(project, 'out')) || !existsSync(path)) {
        response.writeHead(404).end();
        return;
      }
      const type = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript' }[extname(path)];
      response.writeHead(200, {
        'content-type': type ?? 'application/octet-stream',
        'content-security-policy': "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'",
      });
      response.end(readFileSync(path));
    });
    s.listen(0, '127.0.0.1', () => resolve(s));
  });
  // Chromium starts as root only without its sandbox.
  const sandbox = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: sandbox });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (project) rmSync(project, { recursive: true, force: true });
});

// The page `name`.html of the bundle in out/, loaded: what its program
// found, and any refusal of the policy or error the page met.
async function ran(name) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  await page.goto(`http://127.0.0.1:${server.address().port}/${name}.html`);
  await page
    .waitForFunction(() => document.body?.dataset.result, { timeout: 30000 })
    .catch(() => problems.push('no result'));
  const result = await page.evaluate(() => document.body?.dataset.result);
  await page.close();
  assert.deepEqual(problems, [], name);
  return JSON.parse(result);
}

function check(found, name) {
  assert.equal(found.name, 'dots', name);
  assert.equal(found.png, 'PNG', name);
  assert.equal(found.bpp, 1, name);
  // Every pixel as made, but for the colour of the one that does not show.
  const want = [255, 0, 0, 255, 0, 0, 255, 255, null, null, null, 0, 0, 0, 255, 255];
  want.forEach((v, i) => v === null || assert.equal(found.rgba[i], v, `${name}: byte ${i}`));
}

// An HTML page in out/ that runs `script`, a module or a classic script,
// once the page is parsed (a module is deferred of itself).
function pageFor(name, script, module = true) {
  writeFileSync(
    join(project, 'out', `${name}.html`),
    `<!DOCTYPE html><html><head><script ${module ? 'type="module"' : 'defer'} src="${script}"></script></head><body></body></html>\n`,
  );
}

const bundlers = {
  async esbuild() {
    const esbuild = await import('esbuild');
    const result = await esbuild.build({
      absWorkingDir: project,
      entryPoints: ['main.js'],
      bundle: true,
      format: 'esm',
      outfile: 'out/esbuild/main.js',
      logLevel: 'silent',
    });
    pageFor('esbuild', '/esbuild/main.js');
    return [...result.warnings, ...result.errors].map((w) => w.text);
  },
  async vite() {
    const { build, createLogger } = await import('vite');
    const said = [];
    const logger = createLogger('warn', { allowClearScreen: false });
    logger.warn = (text) => said.push(text);
    logger.warnOnce = (text) => said.push(text);
    logger.error = (text) => said.push(text);
    await build({
      root: project,
      configFile: false,
      logLevel: 'warn',
      customLogger: logger,
      build: { outDir: join(project, 'out/vite'), emptyOutDir: true },
      base: '/vite/',
    });
    cpSync(join(project, 'out/vite/index.html'), join(project, 'out/vite.html'));
    return said;
  },
  async webpack() {
    const webpack = (await import('webpack')).default;
    const stats = await new Promise((resolve, reject) =>
      webpack(
        {
          mode: 'production',
          context: project,
          entry: './main.js',
          output: { path: join(project, 'out/webpack'), filename: 'main.js' },
        },
        (error, s) => (error ? reject(error) : resolve(s)),
      ),
    );
    pageFor('webpack', '/webpack/main.js', false);
    const { warnings, errors } = stats.toJson({ all: false, warnings: true, errors: true });
    return [...warnings, ...errors].map((w) => w.message);
  },
  async rollup() {
    const { rollup } = await import('rollup');
    const { nodeResolve } = await import('@rollup/plugin-node-resolve');
    const said = [];
    const bundle = await rollup({
      input: join(project, 'main.js'),
      plugins: [nodeResolve({ browser: true })],
      onwarn: (warning) => said.push(warning.message),
    });
    await bundle.write({ file: join(project, 'out/rollup/main.js'), format: 'es' });
    await bundle.close();
    pageFor('rollup', '/rollup/main.js');
    return said;
  },
};

for (const [name, bundle] of Object.entries(bundlers)) {
  test(`${name} bundles the package as it stands, and the bundle runs`, { skip, timeout: 120000 }, async (t) => {
    mkdirSync(join(project, 'out'), { recursive: true });
    const said = await bundle();
    for (const text of said) t.diagnostic(`${name}: ${text.split('\n')[0]}`);
    assert.deepEqual(
      said.filter((text) => !sizeWarning.test(text)),
      [],
      `${name} warned`,
    );
    check(await ran(name), name);
  });
}
