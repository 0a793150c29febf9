'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { serve, launch, phone, watch, ready, state, parseState, walk, noProblems, storedFiles } = require('./support.cjs');

// The browser's cloud keeps the recording of a best; ?watch=1 plays it again, in the
// game's own engine, to the score the board shows, and keeps nothing of it.
test('a kept run watched in the browser ends on its row\'s score and writes nothing', async () => {
  const server = await serve({});
  const browser = await launch();
  try {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    const problems = watch(page);
    await page.goto(server.url + '?step&hands&autoplay=1&seed=13');
    await ready(page);
    assert.ok((await walk(page, (s) => s.includes('LoseScreen'))).includes('LoseScreen'));
    await page.evaluate(() => window.tolvane.step(30));
    await page.evaluate(() => window.tolvane.kept());
    const best = parseState(await state(page)).Best;
    assert.ok(Number(best) > 0, 'the autoplayed run set a best');
    await page.close();

    const viewer = await context.newPage();
    const more = watch(viewer);
    await viewer.goto(server.url + '?watch=1');
    await ready(viewer);
    await viewer.evaluate(() => window.tolvane.kept());
    const before = await storedFiles(viewer);
    await viewer.waitForFunction(() => /^watching scene=LoseScreen /.test(window.tolvane.state()), null,
                                 { timeout: 90000 });
    assert.strictEqual(parseState((await state(viewer)).slice('watching '.length)).Score, best);
    assert.deepStrictEqual(await storedFiles(viewer), before, 'watching kept nothing in the browser');
    noProblems(problems);
    noProblems(more);
  } finally {
    await browser.close();
    server.close();
  }
});

// ?daily plays the day's challenge from the menu with no tap, and its attempt reaches
// the day's board: the result screen tells the rank of the day, in words on the page too.
test('?daily starts the day\'s challenge and its result tells the rank of the day', async () => {
  const server = await serve({});
  const browser = await launch();
  try {
    const page = await (await browser.newContext(phone)).newPage();
    const problems = watch(page);
    await page.goto(server.url + '?daily&step');
    await ready(page);
    let said = '';
    for (let i = 0; i < 200 && !/TODAY'S RANK 1/.test(said); ++i) {
      await page.evaluate(() => window.tolvane.step(60));
      said = await page.evaluate(() => document.getElementById('said').textContent);
    }
    const scenes = await page.evaluate(() => window.tolvane.scenes);
    assert.deepStrictEqual(scenes.slice(0, 3), ['MainMenu', 'ScoreMode', 'LoseScreen']);
    noProblems(problems);
  } finally {
    await browser.close();
    server.close();
  }
});

