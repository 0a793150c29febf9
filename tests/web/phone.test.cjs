'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { serve, launch, phone, watch, ready, walk, noProblems, root } = require('./support.cjs');
const { defaultSize } = require(path.join(root, 'web/page.js'));

// A phone's whole screen: the game's size follows the viewport's shape unless the
// query names one, and touch targets are a thumb's size however small the game is drawn.

test('the default game size follows the viewport\'s shape within what the fitting supports', () => {
  const cases = [
    [412, 915, [1080, 2400]],  // 20:9
    [360, 800, [1080, 2400]],
    [390, 844, [1080, 2340]],  // 19.5:9
    [360, 640, [1080, 1920]],
    [320, 900, [1080, 2400]],  // taller than supported: the tallest
    [915, 412, [1080, 1440]],  // sideways: the widest, letterboxed
  ];
  for (const [w, h, size] of cases) assert.deepStrictEqual(defaultSize(w, h), size, w + 'x' + h);
});

async function open(browser, server, profile, query) {
  const page = await (await browser.newContext(profile)).newPage();
  const problems = watch(page);
  await page.goto(server.url + '?step&' + query);
  await ready(page);
  await page.evaluate(() => window.tolvane.step(1));
  return { page, problems };
}

test('a phone plays at its own shape, ?size= wins, and a tap within 24 CSS px of the pause button pauses', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    for (const [w, h, size] of [[412, 915, [1080, 2400]], [360, 800, [1080, 2400]], [390, 844, [1080, 2340]]]) {
      const { page, problems } = await open(browser, server, { ...phone, viewport: { width: w, height: h } },
                                            'scene=MainMenu');
      assert.deepStrictEqual(await page.evaluate(() => [Module.tvView.w, Module.tvView.h]), size, w + 'x' + h);
      noProblems(problems);
      await page.context().close();
    }
    {
      const { page } = await open(browser, server, phone, 'scene=MainMenu&size=1080x1920');
      assert.deepStrictEqual(await page.evaluate(() => [Module.tvView.w, Module.tvView.h]), [1080, 1920]);
      await page.context().close();
    }
    // The pause button's picture is 120 game pixels, 45.7 CSS px here; its target is 48.
    for (const [offset, pauses] of [[23, true], [-23, true], [26, false]]) {
      const { page, problems } = await open(browser, server, phone, 'scene=ScoreMode&seed=5');
      await page.evaluate(() => window.tolvane.step(240));
      const [x, y] = await page.evaluate(() => window.tolvane.toPage(80, Module.tvView.h - 80));
      await page.touchscreen.tap(x, y + offset);
      await page.evaluate(() => window.tolvane.step(3));
      assert.strictEqual(await page.evaluate(() => window.tolvane.paused()), pauses, offset + ' CSS px below');
      noProblems(problems);
      await page.context().close();
    }
    // A tap on the bars around a letterboxed game reaches nothing; one on the game does.
    {
      const { page, problems } = await open(browser, server, phone, 'scene=MainMenu&size=1080x1440');
      await page.evaluate(() => {
        const real = Module._tv_web_finger;
        window.fingerCalls = 0;
        Module._tv_web_finger = (...args) => {
          window.fingerCalls += 1;
          return real(...args);
        };
      });
      const [x, y] = await page.evaluate(() => window.tolvane.toPage(540, 0));
      await page.touchscreen.tap(x, y + 20);
      assert.strictEqual(await page.evaluate(() => window.fingerCalls), 0, 'a tap on the bar');
      await page.touchscreen.tap(x, y - 20);
      await page.waitForFunction(() => window.fingerCalls > 0, null, { timeout: 5000 });
      noProblems(problems);
      await page.context().close();
    }
  } finally {
    await browser.close();
    server.close();
  }
});

test('a point buzzes the phone shortly and the lost run longer', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const context = await browser.newContext(phone);
    await context.addInitScript(() => {
      window.buzzes = [];
      navigator.vibrate = (ms) => { window.buzzes.push(ms); return true; };
    });
    const page = await context.newPage();
    const problems = watch(page);
    await page.goto(server.url + '?step&hands&autoplay=1&seed=11&size=1080x1920');
    await ready(page);
    await walk(page, (s) => s.includes('LoseScreen'));
    const buzzes = await page.evaluate(() => window.buzzes);
    const points = buzzes.filter((ms) => ms === 30).length, losses = buzzes.filter((ms) => ms === 220).length;
    assert.ok(points >= 1, 'the run scored and each point buzzed: ' + buzzes);
    assert.strictEqual(losses, 1, 'one long buzz for the loss: ' + buzzes);
    assert.strictEqual(points + losses, buzzes.length, 'nothing else buzzed: ' + buzzes);
    noProblems(problems);
  } finally {
    await browser.close();
    server.close();
  }
});

test('a phone turned sideways gets the game refitted to its new shape at the next scene, not before', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const page = await (await browser.newContext(phone)).newPage();
    const problems = watch(page);
    await page.goto(server.url + '?step');
    await ready(page);
    await page.evaluate(() => window.tolvane.step(1));
    const size = () => page.evaluate(() => [Module.tvView.w, Module.tvView.h, window.tolvane.scenes.slice(-1)[0]]);
    assert.deepStrictEqual(await size(), [1080, 2400, 'Intro']);
    await page.setViewportSize({ width: 915, height: 412 });
    await page.evaluate(() => window.tolvane.step(1));
    assert.deepStrictEqual(await size(), [1080, 2400, 'Intro'], 'the logo keeps its screen');
    for (let i = 0; i < 20 && (await size())[2] !== 'MainMenu'; ++i) await page.evaluate(() => window.tolvane.step(30));
    assert.deepStrictEqual(await size(), [1080, 1440, 'MainMenu'], 'the menu fits the new shape');
    noProblems(problems);
  } finally {
    await browser.close();
    server.close();
  }
});

test('the keyboard plays as on the desktop: Enter plays again on the result screen', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const page = await (await browser.newContext({ viewport: { width: 1280, height: 720 } })).newPage();
    const problems = watch(page);
    await page.goto(server.url + '?step&scene=LoseScreen');
    await ready(page);
    await page.evaluate(() => window.tolvane.step(30));
    await page.keyboard.press('Enter');
    await page.evaluate(() => window.tolvane.step(2));
    assert.strictEqual(await page.evaluate(() => window.tolvane.scenes.slice(-1)[0]), 'ScoreMode');
    noProblems(problems);
  } finally {
    await browser.close();
    server.close();
  }
});
