'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { serve, launch, phone, watch, ready, noProblems, root } = require('./support.cjs');
const { makePacer } = require(path.join(root, 'web/page.js'));

// Two ways a page goes away. Leaving it for another page and coming back through the
// back-forward cache is all the browser's own: pagehide, the page hidden, shown again,
// pageshow. A switched tab cannot be: headless Chromium keeps every tab visible
// whatever is done (another tab brought to front, the window minimised, the page
// frozen), so it is told to the page as a browser tells it.
const aways = [
  {
    name: 'a hidden page',
    backForwardCache: false,
    seenAway: true,  // paused at once
    async leave(page) {
      await page.evaluate(() => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
        document.dispatchEvent(new Event('visibilitychange'));
      });
    },
    async back(page) {
      await page.evaluate(() => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'visible' });
        document.dispatchEvent(new Event('visibilitychange'));
      });
    },
  },
  {
    name: 'a page left for another',
    backForwardCache: true,
    seenAway: false,
    async leave(page, url) {
      await page.evaluate(() => { window.sameDocument = true; });
      await page.goto(url + 'away.html');
    },
    async back(page) {
      // A page restored from the cache fires no load event.
      await page.goBack({ waitUntil: 'commit' });
      await page.waitForFunction(() => window.sameDocument === true);
    },
  },
];

test('a page hidden or left pauses the run, and the run stays paused when it comes back', async () => {
  const server = await serve({ '/away.html': '<!doctype html><title>away</title><link rel="icon" href="data:,">' });
  try {
    for (const away of aways) {
      const browser = await launch({ backForwardCache: away.backForwardCache });
      try {
        const page = await (await browser.newContext(phone)).newPage();
        const problems = watch(page);
        await page.goto(server.url + '?scene=ScoreMode&seed=3');
        await ready(page);
        await page.waitForFunction(() => window.tolvane.frames > 30);
        assert.strictEqual(await page.evaluate(() => window.tolvane.paused()), false, away.name);
        await away.leave(page, server.url);
        if (away.seenAway) assert.strictEqual(await page.evaluate(() => window.tolvane.paused()), true, away.name);
        await away.back(page);
        const frames = await page.evaluate(() => window.tolvane.frames);
        assert.strictEqual(await page.evaluate(() => window.tolvane.paused()), true, away.name + ': paused on coming back');
        await page.waitForFunction((n) => window.tolvane.frames > n + 30, frames);
        assert.strictEqual(await page.evaluate(() => window.tolvane.paused()), true, away.name + ': waits for the player');
        noProblems(problems);
      } finally {
        await browser.close();
      }
    }
  } finally {
    server.close();
  }
});

test('60 game frames a second on 60, 90, 120 and 144 Hz displays, and no burst after a stall', () => {
  for (const hz of [60, 90, 120, 144]) {
    const pacer = makePacer(1000 / 60);
    let frames = 0, seconds = 0;
    // Ticks with a little jitter, as a display's vsync has.
    for (let i = 0; i < hz * 10; ++i) {
      const s = pacer.tick(i * 1000 / hz + (i % 3) * 0.3);
      if (s > 0) ++frames, seconds += s;
    }
    assert.ok(Math.abs(frames - 600) <= 6, hz + ' Hz gave ' + frames + ' frames in 10 s');
    assert.ok(Math.abs(seconds - 10) < 0.1, hz + ' Hz frames add up to ' + seconds + ' s');
  }
  const pacer = makePacer(1000 / 60);
  for (let t = 0; t <= 1000; t += 1000 / 120) pacer.tick(t);
  // A two-second stall: the next tick runs one frame, the tick after only when due.
  assert.ok(pacer.tick(3000) > 1.9);
  assert.strictEqual(pacer.tick(3000 + 1000 / 120), 0);
});
