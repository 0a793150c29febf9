'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { serve, launch, phone, watch, noProblems, desktop } = require('./support.cjs');

// The same frame of the same game, drawn by the desktop's headless renderer and by the
// browser's canvas. Glyphs come from two font rasterisers and edges from two scalers,
// so pixels may differ a little; a misplaced or missing picture differs a lot.
const cases = [
  { scene: 'ScoreMode', size: '1080x2220', seed: 5, frames: 90 },
  { scene: 'MainMenu', size: '1080x1920', seed: 2, frames: 120 },
];

test('frame N at a seed and a screen size matches the desktop\'s headless screenshot', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-web-picture-'));
  const extra = {};
  for (const c of cases) {
    const shot = path.join(dir, c.scene + '.png');
    execFileSync(desktop, ['--headless', '--frames', String(c.frames), '--seed', String(c.seed), '--size', c.size,
                           '--scene', c.scene, '--screenshot', shot, '--data-dir', path.join(dir, 'data-' + c.scene),
                           '--cloud', path.join(dir, 'cloud-' + c.scene + '.db')]);
    extra['/' + c.scene + '.png'] = fs.readFileSync(shot);
  }
  const server = await serve(extra);
  const browser = await launch();
  try {
    for (const c of cases) {
      const page = await (await browser.newContext(phone)).newPage();
      const problems = watch(page);
      await page.goto(server.url + `?headless&frames=${c.frames}&seed=${c.seed}&size=${c.size}&scene=${c.scene}&screenshot`);
      await page.waitForFunction(() => window.tolvane && window.tolvane.done, null, { timeout: 30000 });
      const diff = await page.evaluate(async (name) => {
        const img = new Image();
        img.src = name;
        await img.decode();
        const kept = window.tolvane.frameImage();
        const w = kept.width, h = kept.height;
        const ours = kept.getContext('2d').getImageData(0, 0, w, h).data;
        const c = document.createElement('canvas');
        c.width = w;
        c.height = h;
        c.getContext('2d').drawImage(img, 0, 0);
        const theirs = c.getContext('2d').getImageData(0, 0, w, h).data;
        let sum = 0, far = 0;
        for (let i = 0; i < ours.length; i += 4) {
          const d = Math.max(Math.abs(ours[i] - theirs[i]), Math.abs(ours[i + 1] - theirs[i + 1]),
                             Math.abs(ours[i + 2] - theirs[i + 2]));
          sum += d;
          if (d > 48) ++far;
        }
        return { size: [w, h, img.width, img.height], mean: sum / (w * h), far: far / (w * h) };
      }, '/' + c.scene + '.png');
      const [w, h] = c.size.split('x').map(Number);
      assert.deepStrictEqual(diff.size, [w, h, w, h]);
      assert.ok(diff.mean < 2 && diff.far < 0.01, c.scene + ': mean difference ' + diff.mean.toFixed(2) +
                ' levels, ' + (diff.far * 100).toFixed(2) + '% of pixels far off');
      noProblems(problems);
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
