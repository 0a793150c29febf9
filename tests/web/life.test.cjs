'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { serve, launch, phone, watch, ready, noProblems, root } = require('./support.cjs');
const { makePacer } = require(path.join(root, 'web/page.js'));

test('a hidden page pauses the run, and the run stays paused when it comes back', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const page = await (await browser.newContext(phone)).newPage();
    const problems = watch(page);
    await page.goto(server.url + '?scene=ScoreMode&seed=3');
    await ready(page);
    await page.waitForFunction(() => window.tolvane.frames > 30);
    assert.strictEqual(await page.evaluate(() => window.tolvane.paused()), false);
    // Headless Chromium keeps every tab visible, so the page is told as a browser
    // tells it when the player switches away.
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    assert.strictEqual(await page.evaluate(() => window.tolvane.paused()), true, 'paused as soon as hidden');
    await setHidden(false);
    const frames = await page.evaluate(() => window.tolvane.frames);
    await page.waitForFunction((n) => window.tolvane.frames > n + 30, frames);
    assert.strictEqual(await page.evaluate(() => window.tolvane.paused()), true, 'waits for the player');
    noProblems(problems);
  } finally {
    await browser.close();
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
