'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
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

// A services server of the fewest words: it signs anyone in, hands out tickets for
// runs, answers the rest with an empty object, and tells of each score report the
// moment its request arrives.
function standInServices(onReport) {
  let tickets = 0;
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      const headers = { 'access-control-allow-origin': '*', 'access-control-allow-headers': 'authorization, content-type',
                        'access-control-allow-methods': 'GET, POST', 'content-type': 'application/json' };
      if (req.method === 'POST' && /\/scores$/.test(req.url)) return onReport(JSON.parse(body).score);
      const reply = req.url === '/v1/players' ? { token: 'a'.repeat(64), player: 'p1' }
                  : req.url === '/v1/session' ? { player: 'p1', name: 'Ana' }
                  : req.url === '/v1/runs' ? { ticket: 't' + (++tickets), seed: tickets, expires_in: 86400 } : {};
      res.writeHead(req.method === 'OPTIONS' ? 204 : 200, headers);
      res.end(req.method === 'OPTIONS' ? '' : JSON.stringify(reply));
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ url: 'http://127.0.0.1:' + server.address().port, close: () => server.close() });
  }));
}

// A best is on the browser's disk when the page says so, and before any server hears
// of it: after any kill, the device holds at least what the leaderboard holds.
const kills = [
  { after: 'it is shown and kept', delay: 0 },
  { after: 'it is shown and kept', delay: 100 },
  { after: 'it is shown and kept', delay: 500 },
  { after: 'a server hears of it', delay: 0, services: true },
];

test('a best survives the whole browser killed 0, 100 and 500 ms after it is kept, and the moment a server hears of it',
     async () => {
  const site = await serve();
  try {
    for (const { after, delay, services } of kills) {
      const name = delay + ' ms after ' + after;
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-kill-'));
      let browser = null, heard = null;
      const reports = services ? await standInServices((score) => {
        heard = score;
        browser.kill();
      }) : null;
      try {
        browser = await startBrowser(profile);
        let best;
        if (!services) {
          await browser.page.goto(site.url + '?step&autoplay=1&seed=11&size=1080x1920&scene=ScoreMode');
          await ready(browser.page);
          // The frame that stores the best, then the page's word that it is on disk.
          best = await browser.page.evaluate(async () => {
            for (let f = 0; f < 100000; ++f) {
              const m = / Best=(\S+)/.exec(window.tolvane.state());
              if (m) return (await window.tolvane.kept()) ? m[1] : 'not kept';
              window.tolvane.step(1);
            }
            return 'none';
          });
          assert.match(best, /^[1-9]\d*$/, name + ': the run ended with a best');
          await new Promise((resolve) => setTimeout(resolve, delay));
          await browser.kill();
        } else {
          // From the logo, so that the menu signs in; frames in short bursts, so that
          // the page's requests go out between them. The server kills the browser.
          await browser.page.goto(site.url + '?step&autoplay=1&seed=11&size=1080x1920&services=' + encodeURIComponent(reports.url));
          await ready(browser.page);
          await browser.page.evaluate(async () => {
            for (let f = 0; f < 100000; f += 20) {
              window.tolvane.step(20);
              await new Promise((resolve) => setTimeout(resolve, 1));
            }
          }).catch(() => {});
          await browser.kill();
          assert.ok(heard > 0, name + ': a best was reported');
          best = String(heard);
        }

        browser = await startBrowser(profile);
        await browser.page.goto(site.url + '?step');
        await ready(browser.page);
        const kept = parseState(await state(browser.page)).Best;
        if (services) assert.ok(Number(kept) >= heard, name + ': the device holds ' + kept + ', the server heard ' + heard);
        else assert.strictEqual(kept, best, name);
      } finally {
        if (browser) await browser.kill();
        if (reports) reports.close();
        fs.rmSync(profile, { recursive: true, force: true });
      }
    }
  } finally {
    site.close();
  }
});
