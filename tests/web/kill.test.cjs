'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { serve, ready, state, parseState, launchArgs, chromiumPath } = require('./support.cjs');

// The whole browser on a profile of its own, started as a phone's system would find
// it: its own process group, so that one SIGKILL takes every process of it at once.
function startBrowser(profile) {
  const child = spawn(chromiumPath, [...launchArgs(), '--headless', '--remote-debugging-port=0',
                                     '--user-data-dir=' + profile, '--no-first-run', 'about:blank'],
                      { detached: true, stdio: ['ignore', 'ignore', 'pipe'] });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const kill = () => {
    try { process.kill(-child.pid, 'SIGKILL'); } catch (e) { /* gone already */ }
    return exited;
  };
  return new Promise((resolve, reject) => {
    let said = '';
    const listen = (data) => {
      said += data;
      const m = /DevTools listening on (ws:\S+)/.exec(said);
      if (!m) return;
      child.stderr.off('data', listen);
      child.stderr.resume();
      chromium.connectOverCDP(m[1]).then(async (browser) => {
        const context = browser.contexts()[0];
        const page = context.pages()[0] || await context.newPage();
        resolve({ page, kill });
      }, (e) => kill().then(() => reject(e)));
    };
    child.stderr.on('data', listen);
    exited.then((code) => reject(new Error('the browser ended (' + code + '): ' + said)));
  });
}

test('a best survives the whole browser killed 0, 100 and 500 ms after it is shown and kept', async () => {
  const server = await serve();
  try {
    for (const delay of [0, 100, 500]) {
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-kill-'));
      try {
        let browser = await startBrowser(profile);
        try {
          await browser.page.goto(server.url + '?step&autoplay=1&seed=11&scene=ScoreMode');
          await ready(browser.page);
          // The frame that stores the best, then the page's word that it is on disk.
          const best = await browser.page.evaluate(async () => {
            for (let f = 0; f < 100000; ++f) {
              const m = / Best=(\S+)/.exec(window.tolvane.state());
              if (m) return (await window.tolvane.kept()) ? m[1] : 'not kept';
              window.tolvane.step(1);
            }
            return 'none';
          });
          assert.match(best, /^[1-9]\d*$/, 'the run ended with a best');
          await new Promise((resolve) => setTimeout(resolve, delay));
          await browser.kill();

          browser = await startBrowser(profile);
          await browser.page.goto(server.url + '?step');
          await ready(browser.page);
          assert.strictEqual(parseState(await state(browser.page)).Best, best, 'kept through a kill ' + delay + ' ms after');
        } finally {
          await browser.kill();
        }
      } finally {
        fs.rmSync(profile, { recursive: true, force: true });
      }
    }
  } finally {
    server.close();
  }
});
