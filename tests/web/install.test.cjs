'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { serve, phone, watch, ready, state, parseState, noProblems, launchArgs, chromiumPath } = require('./support.cjs');

test('the game installs to the home screen and starts offline after the first visit', async () => {
  const server = await serve();
  // A profile of its own: Chromium installs nothing from a private window.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-web-install-'));
  const context = await chromium.launchPersistentContext(profile, { executablePath: chromiumPath, args: launchArgs(),
                                                                    ...phone });
  try {
    const page = context.pages()[0] || (await context.newPage());
    const problems = watch(page);
    await page.goto(server.url);
    await ready(page);
    // Chromium's own judgement of whether the page can be installed.
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepStrictEqual(installabilityErrors, []);
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel=manifest]');
      const m = await (await fetch(link.href)).json();
      const icons = [];
      for (const icon of m.icons) {
        const img = new Image();
        img.src = new URL(icon.src, link.href).href;
        await img.decode();
        icons.push({ stated: icon.sizes, drawn: img.naturalWidth + 'x' + img.naturalHeight, purpose: icon.purpose });
      }
      return { start: new URL(m.start_url, link.href).href, display: m.display, icons };
    });
    assert.strictEqual(manifest.start, server.url);
    assert.strictEqual(manifest.display, 'fullscreen');
    for (const icon of manifest.icons) assert.strictEqual(icon.drawn, icon.stated, 'an icon of the size it claims');
    assert.ok(manifest.icons.some((i) => i.purpose === 'maskable'), 'a maskable icon for round home screens');

    // The worker has cached the build and answers for the page.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    // No server and no network at all: the next visit (with its own query) comes from the cache.
    server.close();
    await context.setOffline(true);
    await page.goto(server.url + '?scene=MainMenu&seed=4');
    await ready(page);
    await page.waitForFunction(() => window.tolvane.frames > 10);
    assert.strictEqual(parseState(await state(page)).scene, 'MainMenu');
    // The page by its other name, kept once.
    await page.goto(server.url + 'index.html?seed=4');
    await ready(page);
    noProblems(problems);
  } finally {
    await context.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});
