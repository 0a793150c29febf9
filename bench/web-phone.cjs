// The web build as a mid-range phone on 4G gets it (docs/performance.md): Debian's
// Chromium with Lighthouse's mobile throttling over CDP (1.6 Mbps down, 750 kbps up,
// 150 ms round trip, the CPU 4 times slower), the site served by nginx with the
// repository's configuration, as scripts/web.sh serves it. Reports navigation to the
// game's first drawn frame (window.tolvane.firstFrameMs), cold (nothing cached) and
// with the service worker warm, beside a bare canvas page that fetches one file as
// large, as sent, as everything the game's page fetched before its first frame and
// then draws a frame. Cold and bare runs alternate, each pair its own ratio; the cold
// loads are also split into steps: the wasm arriving, the runtime up, main, the frame.
// Needs build-web/site (bash scripts/web.sh --build-only).
//   node bench/web-phone.cjs [runs]
//   CHROMIUM_FLAGS=--js-flags=--no-wasm-lazy-compilation node bench/web-phone.cjs [runs]
'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { startNginx } = require('../scripts/nginx.cjs');

const root = path.resolve(__dirname, '..');
const built = path.join(root, 'build-web/site');
const runs = Number(process.argv[2] || 5);
const NETWORK = { offline: false, latency: 150, downloadThroughput: 1.6 * 1024 * 1024 / 8,
                  uploadThroughput: 750 * 1024 / 8 };
const CPU_SLOWDOWN = 4;
const phone = { viewport: { width: 412, height: 915 }, deviceScaleFactor: 2.625, hasTouch: true, isMobile: true };
const median = (a) => a.slice().sort((p, q) => p - q)[Math.floor(a.length / 2)];

const floorPage = (file) => `<!doctype html><html lang="en"><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><title>floor</title>
<style>html,body{margin:0;height:100%;background:#000}canvas{position:fixed;inset:0;width:100%;height:100%}</style>
<canvas id="c"></canvas><script>
fetch('${file}').then((r) => r.arrayBuffer()).then(() => {
  const c = document.getElementById('c');
  c.width = c.clientWidth * devicePixelRatio; c.height = c.clientHeight * devicePixelRatio;
  const x = c.getContext('2d', { alpha: false });
  x.fillStyle = '#246'; x.fillRect(0, 0, c.width, c.height);
  requestAnimationFrame(() => { window.firstFrameMs = performance.now(); });
});
</script></html>`;

// One page load under throttling; `done` says when its first frame was drawn.
async function load(context, url, done) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', NETWORK);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
  let bytes = 0;
  const sizes = new Map();
  cdp.on('Network.responseReceived', (e) => sizes.set(e.requestId, e.response.url));
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  await page.goto(url);
  await page.waitForFunction(done, null, { timeout: 60000, polling: 50 });
  const ms = await page.evaluate(done);
  // Where the time went: the wasm's last byte, the runtime up, the game's main done.
  const phases = await page.evaluate(() => ({
    wasm: performance.getEntriesByType('resource').filter((e) => /\.wasm$/.test(e.name)).map((e) => e.responseEnd)[0] || 0,
    runtime: (window.tolvane && window.tolvane.runtimeMs) || 0,
    main: (window.tolvane && window.tolvane.mainMs) || 0,
  }));
  return { page, ms, bytes, phases };
}

(async () => {
  // The built site and the bare page side by side in one folder, served by one nginx.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-phone-'));
  fs.chmodSync(dir, 0o755);
  const site = path.join(dir, 'site');
  fs.cpSync(built, site, { recursive: true });
  const nginx = await startNginx(path.join(dir, 'nginx'), site);
  const url = nginx.url;
  // CHROMIUM_FLAGS adds the browser's own switches, to see what one of its choices costs.
  const flags = (process.env.CHROMIUM_FLAGS || '').split(' ').filter(Boolean);
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                          args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), ...flags] });
  const gameDone = () => (window.tolvane && window.tolvane.firstFrameMs) || 0;
  const floorDone = () => window.firstFrameMs || 0;
  const out = { network: NETWORK, cpuSlowdown: CPU_SLOWDOWN };
  try {
    // What the game's page fetches before its first frame, as sent: the bare page's file.
    {
      const context = await browser.newContext({ ...phone, serviceWorkers: 'block' });
      const r = await load(context, url + '?scene=MainMenu', gameDone);
      out.bytesBeforeFirstFrame = r.bytes;
      await context.close();
      const name = 'floor.' + '0'.repeat(12) + '.bin';
      fs.writeFileSync(path.join(site, name), crypto.randomBytes(r.bytes));
      fs.writeFileSync(path.join(site, 'floor.html'), floorPage(name));
    }
    const cold = [], floor = [], warm = [], phases = [];
    for (let i = 0; i < runs; ++i) {
      {
        const context = await browser.newContext(phone);
        const r = await load(context, url + '?scene=MainMenu', gameDone);
        cold.push(r.ms);
        phases.push({ ...r.phases, frame: r.ms });
        // The worker installs (every file of the site into its cache) and takes the page.
        await r.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 120000 });
        await r.page.close();
        const w = await load(context, url + '?scene=MainMenu', gameDone);
        warm.push(w.ms);
        await context.close();
      }
      {
        const context = await browser.newContext({ ...phone, serviceWorkers: 'block' });
        floor.push((await load(context, url + 'floor.html', floorDone)).ms);
        await context.close();
      }
    }
    const ratios = cold.map((c, i) => c / floor[i]);
    const round = (a) => a.map((t) => Math.round(t));
    out.firstFrameMs = {
      cold: { median: Math.round(median(cold)), all: round(cold) },
      warm: { median: Math.round(median(warm)), all: round(warm) },
      floor: { median: Math.round(median(floor)), all: round(floor) },
      coldOverFloor: { median: +median(ratios).toFixed(2), all: ratios.map((r) => +r.toFixed(2)) },
    };
    // Cold loads, each step from the one before (the wasm's from navigation), medians.
    const step = (to, from) => Math.round(median(phases.map((p) => p[to] - (from ? p[from] : 0))));
    out.coldStepsMs = { wasmArrived: step('wasm'), runtimeUp: step('runtime', 'wasm'), mainDone: step('main', 'runtime'),
                        firstFrame: step('frame', 'main') };
    console.log(JSON.stringify(out, null, 1));
  } finally {
    await browser.close();
    await nginx.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
})();
