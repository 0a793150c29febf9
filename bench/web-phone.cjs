// The web build as a mid-range phone on 4G gets it (docs/performance.md): Debian's
// Chromium with Lighthouse's mobile throttling over CDP (1.6 Mbps down, 750 kbps up,
// 150 ms round trip, the CPU 4 times slower), the site served by nginx with the
// repository's configuration, as scripts/web.sh serves it. Reports navigation to the
// game's first drawn frame (window.tolvane.firstFrameMs), cold (nothing cached) and
// with the service worker warm, beside a bare canvas page that fetches one file as
// large, as sent, as everything the game's page fetched before its first frame and
// then draws a frame. Cold and bare runs alternate, each pair its own ratio.
// Needs build-web/site (bash scripts/web.sh --build-only).
//   node bench/web-phone.cjs [runs]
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
  return { page, ms, bytes };
}

(async () => {
  // The built site and the bare page side by side in one folder, served by one nginx.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-phone-'));
  fs.chmodSync(dir, 0o755);
  const site = path.join(dir, 'site');
  fs.cpSync(built, site, { recursive: true });
  const nginx = await startNginx(path.join(dir, 'nginx'), site);
  const url = nginx.url;
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
                                          args: process.getuid() === 0 ? ['--no-sandbox'] : [] });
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
    const cold = [], floor = [], warm = [];
    for (let i = 0; i < runs; ++i) {
      {
        const context = await browser.newContext(phone);
        const r = await load(context, url + '?scene=MainMenu', gameDone);
        cold.push(r.ms);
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
    console.log(JSON.stringify(out, null, 1));
  } finally {
    await browser.close();
    await nginx.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
})();
