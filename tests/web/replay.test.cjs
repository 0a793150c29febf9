'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { serve, launch, phone, watch, ready, walk, noProblems, desktop } = require('./support.cjs');

// Runs the desktop program in a folder of its own.
function runDesktop(dir, args) {
  return execFileSync(desktop, ['--headless', ...args, '--data-dir', path.join(dir, 'data'), '--cloud',
                                path.join(dir, 'cloud.db')], { encoding: 'utf8' });
}

test('recordings go both ways: a desktop game replays in the browser, a browser game on the desktop', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-web-replay-'));
  const recorded = path.join(dir, 'desktop.txt');
  runDesktop(dir, ['--autoplay', '1', '--seed', '4', '--record', recorded]);
  const text = fs.readFileSync(recorded, 'utf8');
  const final = decodeURIComponent(/^final (.*)$/m.exec(text)[1]);
  assert.match(final, /scene=LoseScreen .*Best=\d+/);
  const server = await serve({ '/desktop.txt': text });
  const browser = await launch();
  try {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    const problems = watch(page);
    await page.goto(server.url + '?replay=desktop.txt');
    await page.waitForFunction(() => window.tolvane && window.tolvane.done, null, { timeout: 60000 });
    assert.strictEqual(await page.evaluate(() => window.tolvane.result),
                       'replayed ' + (text.match(/^f /gm) || []).length + ' frames; same final state: ' + final);
    noProblems(problems);

    const player = await context.newPage();
    const more = watch(player);
    await player.goto(server.url + '?record&step&hands&autoplay=1&seed=9&scene=ScoreMode');
    await ready(player);
    assert.ok((await walk(player, (s) => s.includes('LoseScreen'))).includes('LoseScreen'));
    const mine = await player.evaluate(() => window.tolvane.recording());
    assert.match(mine, /^d 1 /m, 'taps come as touches: finger 1, as a touch screen\'s first finger on the desktop');
    assert.doesNotMatch(mine, /^d 0 /m, 'and never once more as the mouse');
    const file = path.join(dir, 'browser.txt');
    fs.writeFileSync(file, mine);
    assert.match(runDesktop(dir, ['--replay', file]), /same final state: scene=LoseScreen/);
    noProblems(more);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a seed plays the same game on the desktop and in the browser', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-web-seeds-'));
  const server = await serve({});
  const browser = await launch();
  try {
    for (const seed of [21, 24, 25]) {
      const recorded = path.join(dir, `desktop-${seed}.txt`);
      runDesktop(path.join(dir, `d${seed}`), ['--autoplay', '1', '--seed', String(seed), '--scene', 'ScoreMode',
                                              '--record', recorded]);
      const text = fs.readFileSync(recorded, 'utf8');
      const final = decodeURIComponent(/^final (.*)$/m.exec(text)[1]);
      // A fresh context: nothing stored by an earlier game.
      const context = await browser.newContext(phone);
      const page = await context.newPage();
      const problems = watch(page);
      // At the desktop's size: the shape of the screen changes the game.
      await page.goto(server.url + `?step&record&autoplay=1&seed=${seed}&scene=ScoreMode&size=1080x1920`);
      await ready(page);
      for (let i = 0; i < 100 && !(await page.evaluate(() => window.tolvane.done)); ++i)
        await page.evaluate(() => window.tolvane.step(600));
      assert.strictEqual(await page.evaluate(() => window.tolvane.state()), final, `seed ${seed}`);
      const mine = await page.evaluate(() => window.tolvane.recording());
      assert.strictEqual((mine.match(/^f /gm) || []).length, (text.match(/^f /gm) || []).length, `seed ${seed}`);
      noProblems(problems);
      await context.close();
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
