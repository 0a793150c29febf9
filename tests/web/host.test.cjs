// The site as nginx serves it with the repository's configuration: the precompressed
// copy the client accepts, the right types, and cache lifetimes that let a hashed name
// be kept for a year while the page, the manifest and the worker are asked for again.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { site } = require('./support.cjs');
const { startNginx } = require('../../scripts/nginx.cjs');

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

const unpack = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, undefined: (b) => b };
const YEAR = 'public, max-age=31536000, immutable';

test('nginx sends the packed copy a client accepts, with its type and cache lifetime', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-host-'));
  const nginx = await startNginx(dir, site);
  t.after(async () => {
    await nginx.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  });
  const files = fs.readdirSync(site, { recursive: true }).map((f) => f.split(path.sep).join('/'));
  const find = (re) => {
    const f = files.find((n) => re.test(n));
    assert.ok(f, 'the site has a file like ' + re);
    return f;
  };
  const wasm = find(/^app\.[0-9a-f]{12}\.wasm$/), script = find(/^page\.[0-9a-f]{12}\.js$/);
  const font = find(/^fonts\/DejaVuSans\.[0-9a-f]{12}\.woff2$/), icon = find(/^icons\/icon-192\.[0-9a-f]{12}\.png$/);
  const cases = [
    // [what is asked, Accept-Encoding, the file it is, type, encoding sent, Cache-Control]
    ['', 'gzip, deflate, br', 'index.html', 'text/html; charset=utf-8', 'br', 'no-cache'],
    ['', '', 'index.html', 'text/html; charset=utf-8', undefined, 'no-cache'],
    [wasm, 'gzip, deflate, br', wasm, 'application/wasm', 'br', YEAR],
    [wasm, 'gzip', wasm, 'application/wasm', 'gzip', YEAR],
    [wasm, '', wasm, 'application/wasm', undefined, YEAR],
    [script, 'br', script, 'text/javascript; charset=utf-8', 'br', YEAR],
    ['sw.js', 'br', 'sw.js', 'text/javascript; charset=utf-8', 'br', 'no-cache'],
    ['manifest.webmanifest', 'gzip', 'manifest.webmanifest', 'application/manifest+json; charset=utf-8', 'gzip', 'no-cache'],
    // Packed already: sent as they are whatever the client accepts.
    [font, 'gzip, deflate, br', font, 'font/woff2', undefined, YEAR],
    [icon, 'gzip, deflate, br', icon, 'image/png', undefined, YEAR],
  ];
  for (const [name, accept, file, type, encoding, cache] of cases) {
    const r = await get(nginx.url + name, accept ? { 'accept-encoding': accept } : {});
    const what = `${name || '/'} accepting "${accept}"`;
    assert.strictEqual(r.status, 200, what);
    assert.strictEqual(r.headers['content-type'], type, what);
    assert.strictEqual(r.headers['content-encoding'], encoding, what);
    assert.strictEqual(r.headers['cache-control'], cache, what);
    assert.strictEqual(r.headers['x-content-type-options'], 'nosniff', what);
    if (/\.(html|js|wasm|webmanifest)$/.test(file)) assert.match(r.headers.vary || '', /Accept-Encoding/, what);
    assert.ok(unpack[encoding](r.body).equals(fs.readFileSync(path.join(site, file))), what + ': the file as built');
  }

  // The page is asked for again each visit, and costs nothing when it has not changed.
  const page = await get(nginx.url, { 'accept-encoding': 'br' });
  const again = await get(nginx.url, { 'accept-encoding': 'br', 'if-none-match': page.headers.etag });
  assert.strictEqual(again.status, 304);
  // A name that is not there is never kept.
  const missing = await get(nginx.url + 'app.000000000000.wasm');
  assert.strictEqual(missing.status, 404);
  assert.notStrictEqual(missing.headers['cache-control'], YEAR);
});
