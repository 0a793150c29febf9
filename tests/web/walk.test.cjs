'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { serve, launch, phone, watch, ready, state, parseState, walk, noProblems } = require('./support.cjs');

test('a new player taps from the logo through the menu, the tutorial and a run to the result', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const page = await (await browser.newContext(phone)).newPage();
    const problems = watch(page);
    await page.goto(server.url + '?step&hands&autoplay=1&seed=11');
    await ready(page);
    // The canvas holds the screen's real pixels.
    const canvas = await page.evaluate(() => [screen.width, document.getElementById('screen').width,
                                               document.getElementById('screen').height]);
    assert.deepStrictEqual(canvas.slice(1), [Math.round(412 * 2.625), Math.round(915 * 2.625)]);
    const scenes = await walk(page, (s) => s.includes('LoseScreen'));
    assert.deepStrictEqual(scenes, ['Intro', 'MainMenu', 'Tutorial', 'ScoreMode', 'LoseScreen']);
    // The result screen stores the best a moment after it comes.
    await page.evaluate(() => window.tolvane.step(120));
    const end = parseState(await state(page));
    assert.notStrictEqual(end.Best, '', 'the result screen stored a best');
    noProblems(problems);
  } finally {
    await browser.close();
    server.close();
  }
});
