// What assistive tools get of the page: Chromium's own accessibility tree, read over
// CDP as a screen reader would have it, through a run from its first point to its end.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { serve, launch, phone, watch, ready, noProblems } = require('./support.cjs');

// The tree's nodes by id, with the canvas, the landmark and the live region's lines.
async function readTree(cdp) {
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const prop = (n, name) => (n.properties || []).find((p) => p.name === name)?.value.value;
  const inside = (n, role) => {
    for (let p = byId.get(n.parentId); p; p = byId.get(p.parentId)) if (p.role?.value === role) return true;
    return false;
  };
  const texts = (n) => (n.role?.value === 'StaticText' ? [n.name.value] : (n.childIds || []).flatMap((c) => texts(byId.get(c))));
  const canvas = nodes.find((n) => n.role?.value === 'application');
  const live = nodes.find((n) => prop(n, 'live') === 'polite' && prop(n, 'atomic') !== true &&
                                 n.role?.value !== 'RootWebArea');
  return {
    canvas: canvas && { name: canvas.name?.value, focusable: prop(canvas, 'focusable') === true, inMain: inside(canvas, 'main') },
    live: live && { inMain: inside(live, 'main'), lines: texts(live) },
  };
}

test('assistive tools read the named game screen and hear a point, the loss and a new best', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const page = await (await browser.newContext(phone)).newPage();
    const problems = watch(page);
    const cdp = await page.context().newCDPSession(page);
    // Zoom is the reader's: the page no longer forbids it.
    await page.goto(server.url + '?step&hands&autoplay=1&seed=7&scene=ScoreMode');
    await ready(page);
    const viewport = await page.evaluate(() => document.querySelector('meta[name=viewport]').content);
    assert.doesNotMatch(viewport, /user-scalable=no|maximum-scale/);
    assert.strictEqual(await page.evaluate(() => getComputedStyle(document.getElementById('screen')).touchAction), 'none');

    // Stepped until the run's first point, then until its result screen, reading the
    // tree at each: a tap the autoplayer asks for is made as a real touch.
    const seen = [];
    let after = 0;  // steps taken on the result screen: it fills in over its first frames
    for (let i = 0; i < 400 && after < 3; ++i) {
      const r = await page.evaluate(() => window.tolvane.step(20));
      if (r.tap) await page.touchscreen.tap(r.tap[0], r.tap[1]);
      const tree = await readTree(cdp);
      const last = seen[seen.length - 1];
      if (!last || JSON.stringify(last) !== JSON.stringify(tree)) seen.push(tree);
      if (tree.canvas?.name === 'Tolvane: Result') ++after;
    }
    const playing = seen.find((t) => t.canvas?.name === 'Tolvane: Playing' &&
                                     t.live?.lines.some((l) => /^Score [1-9]/.test(l)));
    assert.ok(playing, 'a scored point is heard: ' + JSON.stringify(seen.slice(0, 4)));
    assert.deepStrictEqual([playing.canvas.focusable, playing.canvas.inMain, playing.live.inMain], [true, true, true]);
    assert.strictEqual(playing.live.lines[0], 'Playing');
    // The buttons are pictures: their names are said, those of a panel only while it shows.
    assert.ok(playing.live.lines.includes('Buttons: Pause'), playing.live.lines.join(' | '));

    const result = seen[seen.length - 1];
    assert.strictEqual(result.canvas.name, 'Tolvane: Result');
    const { lines } = result.live;
    const causes = ['The arrow had the wrong color', 'The arrow hit the side of the hoop',
                    'The arrow missed and hit the top', 'The hoop sank before you hit it',
                    'The hoop changed colour while the arrow flew'];
    assert.ok(lines.some((l) => causes.includes(l)), 'the reason the run ended: ' + lines.join(' | '));
    const score = lines.find((l) => /^Score [1-9]\d*$/.test(l));
    assert.ok(score, 'the run scored: ' + lines.join(' | '));
    // A first run that scored is the new best.
    assert.ok(lines.includes('New best!'), lines.join(' | '));
    assert.ok(lines.includes('Best ' + score.slice('Score '.length)), lines.join(' | '));
    assert.ok(lines.includes('Buttons: Home, Play again'), lines.join(' | '));
    noProblems(problems);
  } finally {
    await browser.close();
    server.close();
  }
});
