// Browser figures of the web build (docs/performance.md): bytes of a first visit as
// nginx sends them, navigation to the first frame, main-thread time per busy frame beside a bare
// canvas page drawing the same picture (pairs taken one after the other, each pair its
// own ratio), and C++ allocations per steady frame in wasm.
// Needs build-web/site (bash scripts/web.sh --build-only) and Debian's Chromium.
//   node bench/web.cjs [runs]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { startNginx } = require('../scripts/nginx.cjs');

const root = path.resolve(__dirname, '..');
const site = path.join(root, 'build-web/site');
const runs = Number(process.argv[2] || 7);

// Served as players get it: nginx with the repository's configuration (precompressed
// Brotli), from a copy of the site with the bare page beside it.
async function serve(extra) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-web-bench-'));
  fs.cpSync(site, path.join(dir, 'site'), { recursive: true });
  for (const [name, text] of Object.entries(extra)) fs.writeFileSync(path.join(dir, 'site', name), text);
  const nginx = await startNginx(path.join(dir, 'nginx'), path.join(dir, 'site'));
  return { url: nginx.url, log: path.join(dir, 'nginx/logs/access.log'),
           close: async () => { await nginx.stop(); fs.rmSync(dir, { recursive: true, force: true }); } };
}

// What nginx sent since byte `from` of its access log (the configuration's combined
// format): each request's path, status, body bytes and the page or worker that asked.
function sentSince(log, from) {
  const text = fs.readFileSync(log, 'utf8').slice(from);
  const re = /"GET (\S+) [^"]*" (\d+) (\d+) "([^"]*)" "([^"]*)"/;
  return text.split('\n').map((l) => l.match(re)).filter((m) => m && m[5] !== '-')
    .map((m) => ({ path: m[1], status: Number(m[2]), bytes: Number(m[3]), referer: m[4] }));
}

// Replays one frame's canvas calls, recorded from the game, on a plain page.
const floorPage = `<!doctype html><meta name="viewport" content="width=device-width">
<style>html,body{margin:0;height:100%;background:#000;overflow:hidden}canvas{position:fixed;inset:0;width:100%;height:100%}</style>
<canvas id="c"></canvas><script>
window.frames_ = 0;
window.start = async (data) => {
  const c = document.getElementById('c');
  c.width = data.w; c.height = data.h;
  const x = c.getContext('2d', { alpha: false });
  const images = {};
  for (const [k, url] of Object.entries(data.images)) { const i = new Image(); i.src = url; await i.decode();
    const cv = document.createElement('canvas'); cv.width = i.width; cv.height = i.height; cv.getContext('2d').drawImage(i, 0, 0); images[k] = cv; }
  const ops = data.ops.map((o) => o[0] === 'set' ? o : [o[0], o[1].map((a) => (a && a.img !== undefined ? images[a.img] : a))]);
  const tick = () => {
    for (const o of ops) { if (o[0] === 'set') x[o[1]] = o[2]; else x[o[0]](...o[1]); }
    ++window.frames_;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
};
</script>`;

const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true };
const median = (a) => a.slice().sort((p, q) => p - q)[Math.floor(a.length / 2)];

async function mainThreadPerFrame(page, cdp, counter, seconds) {
  await cdp.send('Performance.enable');
  const metric = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const t0 = await metric(), f0 = await page.evaluate(counter);
  await page.waitForTimeout(seconds * 1000);
  const t1 = await metric(), f1 = await page.evaluate(counter);
  return (t1 - t0) * 1000 / (f1 - f0);
}

(async () => {
  const server = await serve({ 'floor.html': floorPage });
  const url = server.url;
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                          args: process.getuid() === 0 ? ['--no-sandbox'] : [] });
  const out = {};

  // A first visit: everything the page and its service worker fetch, as sent. The
  // page's fetches are counted by the browser (headers too); the worker's script and
  // what its install fetches are another target's, counted from nginx's log (bodies).
  {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    let bytes = 0;
    cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
    const logFrom = fs.statSync(server.log).size;
    await page.goto(url);
    await page.waitForFunction(() => window.tolvane && window.tolvane.frames > 5);
    await page.waitForFunction(() => navigator.serviceWorker.controller || navigator.serviceWorker.ready);
    await page.waitForFunction(async () => (await caches.keys()).length > 0);
    await page.waitForTimeout(1500);
    const cached = await page.evaluate(async () => {
      let n = 0;
      for (const name of await caches.keys()) n += (await (await caches.open(name)).keys()).length;
      return n;
    });
    const sent = sentSince(server.log, logFrom);
    const worker = sent.filter((r) => r.path === '/sw.js' || r.referer.endsWith('/sw.js'));
    // The install takes what the page already has from the browser's cache: a file
    // sent whole twice is the build fetched a second time.
    const whole = sent.filter((r) => r.status === 200).map((r) => (r.path === '/' ? '/index.html' : r.path));
    const twice = whole.filter((p, i) => whole.indexOf(p) !== i);
    if (twice.length) throw new Error('a first visit fetched these files twice: ' + twice.join(', '));
    out.firstVisitPageBytes = bytes;
    out.firstVisitWorkerBytes = worker.reduce((n, r) => n + r.bytes, 0);
    out.firstVisitBytes = bytes + out.firstVisitWorkerBytes;
    out.firstVisitWorkerFetches = worker.map((r) => `${r.path} ${r.status} ${r.bytes}`);
    out.cachedFiles = cached;
    await context.close();
  }
  // Every file of the site as a Brotli client is sent it: what a first visit plus the
  // worker's install costs at most.
  {
    let total = 0, files = 0;
    for (const f of fs.readdirSync(site, { recursive: true })) {
      const p = path.join(site, f);
      // The host's packed copies are the same files again.
      if (fs.statSync(p).isDirectory() || /\.(br|gz)$/.test(f)) continue;
      total += fs.statSync(fs.existsSync(p + '.br') ? p + '.br' : p).size;
      ++files;
    }
    out.siteBytesBrotli = total;
    out.siteFiles = files;
  }

  // Navigation to the first drawn frame, cold each time.
  {
    const times = [];
    for (let i = 0; i < runs; ++i) {
      const context = await browser.newContext({ ...phone, serviceWorkers: 'block' });
      const page = await context.newPage();
      await page.goto(url + '?scene=MainMenu');
      await page.waitForFunction(() => window.tolvane && window.tolvane.firstFrameMs > 0);
      times.push(await page.evaluate(() => window.tolvane.firstFrameMs));
      await context.close();
    }
    out.firstFrameMs = { median: median(times), all: times.map((t) => Math.round(t)) };
  }

  // Busy frames: a run with its hoop moving; then the bare page with the same picture.
  {
    const game = [], floor = [], allocs = [];
    // As many pairs as runs: the machine's load moves more between pairs than the two differ.
    for (let i = 0; i < Math.max(3, runs); ++i) {
      const context = await browser.newContext({ ...phone, serviceWorkers: 'block' });
      const page = await context.newPage();
      await page.goto(url + '?scene=ScoreMode&seed=5');
      await page.waitForFunction(() => window.tolvane && window.tolvane.frames > 120);
      const cdp = await context.newCDPSession(page);
      const a0 = await page.evaluate(() => [window.tolvane.allocations(), window.tolvane.frames]);
      game.push(await mainThreadPerFrame(page, cdp, () => window.tolvane.frames, 3));
      const a1 = await page.evaluate(() => [window.tolvane.allocations(), window.tolvane.frames]);
      allocs.push((a1[0] - a0[0]) / (a1[1] - a0[1]));
      // One frame's canvas calls, with every picture they draw.
      const data = await page.evaluate(() => new Promise((resolve) => {
        // The page's context and the one frames are drawn on are the same canvas's here.
        const v = Module.tvView, real = v.ctx, ops = [], keys = new Map(), images = {};
        const key = (c) => { if (!keys.has(c)) { keys.set(c, keys.size); images[keys.get(c)] = c.toDataURL(); } return { img: keys.get(c) }; };
        v.page = v.ctx = new Proxy(real, {
          get(t, p) { const f = t[p]; return typeof f === 'function' ? (...a) => { ops.push([p, a.map((x) => (x instanceof HTMLCanvasElement ? key(x) : x))]); return f.apply(t, a); } : f; },
          set(t, p, val) { ops.push(['set', p, val]); t[p] = val; return true; },
        });
        const f = window.tolvane.frames;
        const wait = () => { if (window.tolvane.frames > f) { v.page = v.ctx = real; resolve({ w: v.canvas.width, h: v.canvas.height, ops, images }); } else requestAnimationFrame(wait); };
        requestAnimationFrame(wait);
      }));
      await context.close();
      const fc = await browser.newContext(phone);
      const fp = await fc.newPage();
      await fp.goto(url + 'floor.html');
      await fp.evaluate((d) => window.start(d), data);
      await fp.waitForFunction(() => window.frames_ > 60);
      floor.push(await mainThreadPerFrame(fp, await fc.newCDPSession(fp), () => window.frames_, 3));
      out.drawCallsPerFrame = data.ops.length;
      await fc.close();
    }
    // The ratio is each pair's own (taken within seconds of each other), the median of them.
    const ratios = game.map((g, i) => g / floor[i]);
    out.busyFrameMs = { game: median(game), floor: median(floor), ratio: median(ratios),
                        ratioAll: ratios.map((r) => +r.toFixed(2)),
                        gameAll: game.map((t) => +t.toFixed(3)), floorAll: floor.map((t) => +t.toFixed(3)) };
    out.allocationsPerFrame = allocs;
  }
  console.log(JSON.stringify(out, null, 1));
  await browser.close();
  await server.close();
})();
