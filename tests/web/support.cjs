// What the browser tests share: the built site served on 127.0.0.1, Debian's Chromium
// (never a downloaded one) and a phone's profile.
'use strict';
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');

const root = path.resolve(__dirname, '../..');
const site = path.join(root, 'build-web/site');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.json': 'application/json',
                '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.woff2': 'font/woff2',
                '.txt': 'text/plain' };

// Serves the site, and anything put in `extra` (path -> text or bytes) beside it.
function serve(extra = {}) {
  if (!fs.existsSync(path.join(site, 'index.html'))) throw new Error('no web build: run bash scripts/web.sh --build-only');
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    let name = decodeURIComponent(url.pathname);
    if (name in extra) {
      res.writeHead(200, { 'content-type': TYPES[path.extname(name)] || 'application/octet-stream' });
      return res.end(extra[name]);
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ url: 'http://127.0.0.1:' + server.address().port + '/', close: () => server.close() });
  }));
}

// Root may not sandbox Chromium; anyone else keeps the sandbox.
const launchArgs = () => (process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []);

const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true };

// backForwardCache: keep a page that was left, as browsers do (Playwright turns it off).
async function launch({ backForwardCache = false } = {}) {
  return chromium.launch({ executablePath: chromiumPath, args: launchArgs(),
                           ...(backForwardCache ? { ignoreDefaultArgs: ['--disable-back-forward-cache'] } : {}) });
}

// A page that remembers every console error and uncaught error or rejection.
function watch(page) {
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  return problems;
}

async function ready(page) {
  await page.waitForFunction(() => window.tolvane && (window.tolvane.ready || window.tolvane.done), null,
                             { timeout: 30000 });
}

const state = (page) => page.evaluate(() => window.tolvane.state());

// "scene=X Score=1 Time=.. Best=.. BestTime=.." as an object.
function parseState(text) {
  const out = {};
  for (const part of text.split(' ')) {
    const i = part.indexOf('=');
    if (i > 0) out[part.slice(0, i)] = part.slice(i + 1);
  }
  return out;
}

// Runs a stepped page (?step&hands&autoplay=N) until `until(scenes)` holds, making
// every tap the autoplayer asks for as a real touch on the screen (a click with
// { mouse: true }).
async function walk(page, until, { maxSteps = 400, mouse = false } = {}) {
  for (let i = 0; i < maxSteps; ++i) {
    const r = await page.evaluate(() => window.tolvane.step(600));
    if (r.tap && mouse) await page.mouse.click(r.tap[0], r.tap[1]);
    else if (r.tap) await page.touchscreen.tap(r.tap[0], r.tap[1]);
    const scenes = await page.evaluate(() => window.tolvane.scenes);
    if (until(scenes)) return scenes;
    if (await page.evaluate(() => window.tolvane.done)) break;
  }
  return page.evaluate(() => window.tolvane.scenes);
}

// The desktop program, built by scripts/test.sh before these tests run.
const desktop = path.join(root, 'build/tolvane');

// The files the page keeps in the browser: path -> bytes in base64.
function storedFiles(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const ask = indexedDB.open('tolvane', 1);
    ask.onerror = () => reject(ask.error);
    ask.onsuccess = () => {
      const files = {}, tx = ask.result.transaction('files', 'readonly');
      tx.objectStore('files').openCursor().onsuccess = (e) => {
        const cursor = e.target.result;
        if (!cursor) return;
        let s = '';
        for (const b of new Uint8Array(cursor.value)) s += String.fromCharCode(b);
        files[cursor.key] = btoa(s);
        cursor.continue();
      };
      tx.oncomplete = () => { ask.result.close(); resolve(files); };
    };
  }));
}

function noProblems(problems) {
  assert.deepStrictEqual(problems, [], 'the page logged errors');
}

module.exports = { root, site, serve, launch, phone, watch, ready, state, parseState, walk, noProblems, launchArgs, desktop,
                   chromiumPath, storedFiles };
