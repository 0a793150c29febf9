'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { serve, launch, phone, watch, ready, walk, noProblems } = require('./support.cjs');

// The game stays upright whatever the screen's shape: letterboxed between black bars,
// played by touches through them, and on a phone held sideways the left bar asks for
// the phone to be turned.
const cases = [
  // Upright, a phone plays at its own shape; at another size it is letterboxed.
  { name: 'a phone held upright', profile: phone, hint: false, query: '&size=1080x1920' },
  { name: 'a phone held sideways', profile: { ...phone, viewport: { width: 915, height: 412 } }, hint: true },
  { name: 'a wide desktop window', profile: { viewport: { width: 1280, height: 720 } }, hint: false, mouse: true },
];

test('the game letterboxes on any screen, answers taps there, and asks a sideways phone to be turned', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    for (const c of cases) {
      const page = await (await browser.newContext(c.profile)).newPage();
      const problems = watch(page);
      await page.goto(server.url + '?step&hands&autoplay=1&seed=11' + (c.query || ''));
      await ready(page);
      const scenes = await walk(page, (s) => s.includes('Tutorial'), { mouse: c.mouse });
      assert.deepStrictEqual(scenes.slice(0, 3), ['Intro', 'MainMenu', 'Tutorial'], c.name + ': taps reach the game');
      const look = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const [left, top] = window.tolvane.toPage(0, Module.tvView.h);
        const [right, bottom] = window.tolvane.toPage(Module.tvView.w, 0);
        // The canvas's pixels in each bar beside or above the game, and inside it.
        const dpr = window.devicePixelRatio, x = canvas.getContext('2d');
        const sample = (px, py) => Array.from(x.getImageData(Math.floor(px * dpr), Math.floor(py * dpr), 1, 1).data);
        const bars = [];
        if (left > 2) bars.push(sample(left / 2, innerHeight / 2), sample(innerWidth - left / 2, innerHeight / 2));
        if (top > 2) bars.push(sample(innerWidth / 2, top / 2), sample(innerWidth / 2, innerHeight - top / 2));
        const turn = document.getElementById('turn').getBoundingClientRect();
        return { game: [left, top, right, bottom], page: [innerWidth, innerHeight], bars,
                 hint: !document.getElementById('turn').hidden, hintRight: turn.right };
      });
      const [left, top, right, bottom] = look.game, [w, h] = look.page;
      // As large as fits and centred: touching two opposite edges, equal bars.
      assert.ok(Math.abs(left - (w - right)) <= 1 && Math.abs(top - (h - bottom)) <= 1, c.name + ': centred ' + look.game);
      assert.ok(left <= 1 || top <= 1, c.name + ': as large as fits ' + look.game);
      assert.ok(look.bars.length > 0, c.name + ': the screen has bars');
      for (const px of look.bars) assert.deepStrictEqual(px, [0, 0, 0, 255], c.name + ': the bars are black');
      assert.strictEqual(look.hint, c.hint, c.name + ': asked to turn the phone');
      if (c.hint) assert.ok(look.hintRight <= left + 1, c.name + ': the request lies in the bar, not over the game');
      noProblems(problems);
    }
  } finally {
    await browser.close();
    server.close();
  }
});
