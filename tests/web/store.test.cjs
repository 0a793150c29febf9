'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { serve, launch, phone, watch, ready, state, parseState, walk, noProblems } = require('./support.cjs');

const walkUrl = (url) => url + '?step&hands&autoplay=1&seed=11&scene=ScoreMode';

test('a best is kept across a reload and across a renderer killed in the frame after it was shown', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    const problems = watch(page);
    await page.goto(walkUrl(server.url));
    await ready(page);
    await walk(page, (s) => s.includes('ScoreMode'));
    // Frame by frame (making the player's taps) up to the one that stores the best,
    // then the renderer dies at once. A new context's storage starts empty.
    let best = '';
    for (let i = 0; i < 2000 && !best; ++i) {
      const r = await page.evaluate(() => {
        for (let f = 0; f < 20000; ++f) {
          const m = / Best=(\S+)/.exec(window.tolvane.state());
          if (m) return { best: m[1] };
          const step = window.tolvane.step(1);
          if (step.tap) return step;
        }
        return {};
      });
      if (r.best) best = r.best;
      else if (r.tap) await page.touchscreen.tap(r.tap[0], r.tap[1]);
    }
    assert.notStrictEqual(best, '', 'the run ended with a best');
    const cdp = await context.newCDPSession(page);
    const crashed = new Promise((resolve) => page.once('crash', resolve));
    cdp.send('Page.crash').catch(() => {});  // never answered: the renderer is gone
    await crashed;
    noProblems(problems);

    const again = await context.newPage();
    const later = watch(again);
    await again.goto(server.url + '?step');
    await ready(again);
    assert.strictEqual(parseState(await state(again)).Best, best, 'kept after the killed renderer');
    await again.reload();
    await ready(again);
    assert.strictEqual(parseState(await state(again)).Best, best, 'kept after a reload');
    noProblems(later);
  } finally {
    await browser.close();
    server.close();
  }
});

test('a damaged settings blob is kept aside as it was, with a message, and the game starts afresh', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const context = await browser.newContext(phone);
    const junk = Buffer.from('SQLite format 3\0' + 'this is no database '.repeat(200)).toString('base64');
    await context.addInitScript((blob) => {
      if (!sessionStorage.getItem('planted')) {
        sessionStorage.setItem('planted', '1');
        localStorage.setItem('tolvane:/persist/Tolvane/settings.db', blob);
      }
    }, junk);
    const page = await context.newPage();
    const messages = [];
    page.on('console', (m) => messages.push(m.type() + ': ' + m.text()));
    await page.goto(server.url + '?step');
    await ready(page);
    await page.evaluate(() => window.tolvane.step(2));
    assert.match(parseState(await state(page)).scene, /Intro/);
    assert.ok(messages.some((m) => m.startsWith('error: ') && /was damaged\b.*It was kept as/.test(m)), messages.join('\n'));
    const kept = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes('settings.db.damaged-'))
      .map((k) => localStorage.getItem(k)));
    assert.deepStrictEqual(kept, [junk], 'the damaged bytes are kept under a new name');
    const fresh = await page.evaluate(() => localStorage.getItem('tolvane:/persist/Tolvane/settings.db'));
    assert.ok(fresh && fresh !== junk, 'a new settings file took its place');
  } finally {
    await browser.close();
    server.close();
  }
});
