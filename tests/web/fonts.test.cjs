// A first visit draws its first frame before the game's fonts arrive, in the browser's
// own; when they come every text on the screen is drawn again in them.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { serve, launch, phone, watch, noProblems, site } = require('./support.cjs');

// Each text's picture as the page holds it, by its slot.
const textPictures = (page) => page.evaluate(() => Module.tvView.texts.map((c) => (c ? c.toDataURL() : '')));

test('texts drawn before the fonts arrive are drawn again in them', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const context = await browser.newContext({ ...phone, serviceWorkers: 'block' });
    const page = await context.newPage();
    const problems = watch(page);
    // The fonts are held back until released; the regular face is answered with the
    // bold one, so that its arrival shows on this machine too (where the browser's own
    // font is DejaVu Sans as well).
    let release;
    const released = new Promise((r) => { release = r; });
    const bold = fs.readdirSync(path.join(site, 'fonts')).find((f) => /^DejaVuSans-Bold\.[0-9a-f]{12}\.woff2$/.test(f));
    await page.route(/\/fonts\//, async (route) => {
      await released;
      await route.fulfill({ contentType: 'font/woff2', body: fs.readFileSync(path.join(site, 'fonts', bold)) });
    });
    await page.goto(server.url + '?scene=MainMenu&seed=3');
    await page.waitForFunction(() => window.tolvane && window.tolvane.frames > 60);
    assert.strictEqual(await page.evaluate(() => [...document.fonts].some((f) => f.status === 'loaded')), false);
    const before = await textPictures(page);
    assert.ok(before.filter(Boolean).length > 0, 'the screen shows texts');
    // Nothing else redraws them: the same pictures 30 frames later.
    const f = await page.evaluate(() => window.tolvane.frames);
    await page.waitForFunction((n) => window.tolvane.frames > n + 30, f);
    assert.deepStrictEqual(await textPictures(page), before);

    release();
    await page.waitForFunction(() => [...document.fonts].every((face) => face.status === 'loaded'));
    const g = await page.evaluate(() => window.tolvane.frames);
    await page.waitForFunction((n) => window.tolvane.frames > n + 5, g);
    const after = await textPictures(page);
    const redrawn = before.filter((p, slot) => p && after[slot] && after[slot] !== p);
    assert.strictEqual(redrawn.length, before.filter(Boolean).length, 'every text is drawn again in the game\'s font');
    noProblems(problems);
  } finally {
    await browser.close();
    server.close();
  }
});
