'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { serve, launch, phone, watch, ready, state, parseState, walk, noProblems, desktop, storedFiles } =
  require('./support.cjs');

// Without a services server, as on the desktop: the run that set the best is kept
// beside the settings, and the desktop plays it again to that best.
test('a browser game keeps its best run as the desktop does, and the desktop replays it', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-web-runs-'));
  const server = await serve({});
  const browser = await launch();
  try {
    const page = await (await browser.newContext(phone)).newPage();
    const problems = watch(page);
    await page.goto(server.url + '?step&hands&autoplay=1&seed=13');
    await ready(page);
    assert.ok((await walk(page, (s) => s.includes('LoseScreen'))).includes('LoseScreen'));
    await page.evaluate(() => window.tolvane.step(30));
    assert.ok(await page.evaluate(() => window.tolvane.kept()));
    const best = parseState(await state(page)).Best;
    assert.ok(Number(best) > 0, 'the autoplayed run set a best');
    const kept = (await storedFiles(page))['/persist/Tolvane/best-run.rec'];
    assert.ok(kept, 'the best run is kept in the data folder');
    const file = path.join(dir, 'best-run.rec');
    fs.writeFileSync(file, Buffer.from(kept, 'base64'));
    const out = execFileSync(desktop, ['--headless', '--replay', file], { encoding: 'utf8' });
    assert.match(out, new RegExp('reached:\\s+scene=LoseScreen Score=' + best + ' '));
    noProblems(problems);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
