'use strict';
// The page with ?services=URL against a services server of its own (a private
// PostgreSQL cluster, as scripts/server-test.sh makes one, and the server, on another
// origin than the page's): a best reaches the shared leaderboard, and one made while
// the server is down waits in the browser's outbox, through a reload, until it is back.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawn } = require('node:child_process');
const { root, serve, launch, phone, watch, ready, state, parseState, storedFiles } = require('./support.cjs');

const serverBin = path.join(root, 'build/server/tolvane-server');
const cluster = (dir, command) =>
  execFileSync('bash', ['-c', '. scripts/pg-cluster.sh && ' + command + ' "$1"', 'cluster', dir],
               { cwd: root, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] }).trim();
const havePostgres = () => { try { cluster('', 'pg_bin'); return true; } catch (e) { return false; } };

// A private cluster in a temporary folder and the server on it; start() again after
// kill() comes back on the same port.
async function privateServer(origin) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tolvane-services-'));
  fs.chmodSync(dir, 0o711);  // the cluster's owner (postgres, under root) must reach its folder inside
  const pg = path.join(dir, 'pg');
  cluster(pg, 'pg_cluster_start');
  const database = cluster(pg, 'pg_conninfo');
  let child = null, port = 0;
  const s = {
    url: '',
    async start() {
      child = spawn(serverBin, ['--database', database, '--port', String(port), '--threads', '8', '--wall-slack', '600',
                                '--allow-origin', origin], { stdio: ['ignore', 'pipe', 'inherit'] });
      s.url = await new Promise((resolve, reject) => {
        let out = '';
        child.stdout.on('data', (d) => {
          out += d;
          const m = /listening on (\S+)/.exec(out);
          if (m) resolve(m[1]);
        });
        child.on('exit', (code) => reject(new Error('the server ended at start (' + code + ')')));
      });
      port = Number(s.url.slice(s.url.lastIndexOf(':') + 1));
    },
    kill() {
      const gone = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGKILL');
      return gone;
    },
    async close() {
      if (child && child.exitCode === null && child.signalCode === null) await s.kill();
      try { cluster(pg, 'pg_cluster_stop'); } finally { fs.rmSync(dir, { recursive: true, force: true }); }
    },
  };
  await s.start();
  return s;
}

// The board as a player of its own reads it: name -> score.
async function board(url) {
  const joined = await (await fetch(url + '/v1/players', { method: 'POST', body: '{"name":"Reader"}' })).json();
  const r = await fetch(url + '/v1/leaderboards/leaderboard_best_score?limit=100',
                        { headers: { Authorization: 'Bearer ' + joined.token } });
  assert.strictEqual(r.status, 200);
  return Object.fromEntries((await r.json()).entries.map((e) => [e.name, e.score]));
}

// Runs the stepped page a frame at a time until its scenes hold `scene` (or, with
// none, for `frames` frames), making the autoplayer's taps as real touches. After each
// frame the server is let answer every request sent so far (while it is down, none
// is sent). Answers the services' counts.
async function stepUntil(page, scene, frames = 30000) {
  for (;;) {
    const r = await page.evaluate(async ({ scene, frames }) => {
      const t = window.tolvane;
      const services = () => {
        const out = {};
        for (const part of t.services().split(' ')) out[part.split('=')[0]] = Number(part.split('=')[1]);
        return out;
      };
      let tap = null, f = 0;
      for (; f < frames && !t.done && !tap; ++f) {
        tap = t.step(1).tap;
        for (let w = 0; w < 5000; ++w) {
          const s = services();
          if (s.unanswered === 0 || s.offline) break;
          await new Promise((resolve) => setTimeout(resolve, 2));
        }
        if (scene && t.scenes.includes(scene)) break;
      }
      const { signedIn, unanswered, offline, outbox } = services();
      return { tap, ran: f, services: { signedIn, unanswered, offline, outbox },
               reached: !scene || t.scenes.includes(scene) };
    }, { scene, frames });
    if (r.tap) await page.touchscreen.tap(r.tap[0], r.tap[1]);
    frames -= r.ran;
    if (!r.tap || frames <= 0) {
      assert.ok(r.reached, 'the page reached ' + scene);
      return r.services;
    }
  }
}

// Plays on until a run has set a best (a run's start, and so its score, is the
// server's ticket's to choose), then for some frames more; answers the services' counts.
async function stepUntilBest(page) {
  for (let i = 0; i < 500 && !(Number(parseState(await state(page)).Best) > 0); ++i) await stepUntil(page, null, 60);
  return stepUntil(page, null, 120);
}

const outboxBytes = async (page) => {
  await page.evaluate(() => window.tolvane.kept());
  const kept = (await storedFiles(page))['/persist/Tolvane/services-outbox.db'];
  return kept ? Buffer.from(kept, 'base64').toString('latin1') : '';
};

test('the page plays against a services server on another origin; the browser keeps what it cannot deliver',
     { skip: !fs.existsSync(serverBin) ? 'no services server built' : !havePostgres() ? 'no PostgreSQL' : false },
     async () => {
  const site = await serve();
  const server = await privateServer(site.url.replace(/\/$/, ''));
  const browser = await launch();
  try {
    // At the size the seeds were chosen for: the screen's shape changes a seed's game.
    const query = (more) => site.url + '?step&size=1080x1920&services=' + encodeURIComponent(server.url) + '&' + more;
    // Ana, online all along: her best is played again on the server and ranked.
    const ana = await (await browser.newContext(phone)).newPage();
    const anaProblems = watch(ana);
    await ana.goto(query('hands&autoplay=3&seed=11&player-name=Ana'));
    await ready(ana);
    const after = await stepUntilBest(ana);
    const anaBest = Number(parseState(await state(ana)).Best);
    assert.ok(anaBest > 0, 'Ana\'s run ended with a best: ' + await state(ana));
    assert.deepStrictEqual([after.signedIn, after.unanswered, after.offline], [1, 0, 0]);
    assert.strictEqual((await board(server.url)).Ana, anaBest);
    assert.deepStrictEqual(anaProblems, []);

    // Ana takes her account to a second browser with a one-time code (?link=CODE),
    // then signs out everywhere from there, which forgets it too.
    const accountOf = async (page) => {
      await page.evaluate(() => window.tolvane.kept());
      const kept = (await storedFiles(page))['/persist/Tolvane/services-account'];
      const line = (kept ? Buffer.from(kept, 'base64').toString('utf8') : '').split('\n')
        .find((l) => l.startsWith(server.url + ' '));
      return line ? line.split(' ')[2] : '';
    };
    const answered = async (page, call) => {
      const answer = page.evaluate(call);
      await stepUntil(page, null, 10);
      return answer;
    };
    // Her run is over and its page with it: the code is asked for on a new one.
    const anaAgain = await ana.context().newPage();
    await anaAgain.goto(query('scene=Credits&player-name=Ana'));
    await ready(anaAgain);
    await stepUntil(anaAgain, null, 5);
    const code = await answered(anaAgain, () => window.tolvane.linkCode());
    assert.match(code, /^[0-9A-Z]{10}$/);
    const ana2 = await (await browser.newContext(phone)).newPage();
    await ana2.goto(query('scene=Credits&player-name=Ana&link=' + code));
    await ready(ana2);
    await stepUntil(ana2, null, 10);
    assert.ok(await accountOf(ana2), 'the second browser has an account');
    assert.strictEqual(await accountOf(ana2), await accountOf(anaAgain));
    assert.match(await answered(ana2, () => window.tolvane.signOutEverywhere()), /signed out everywhere: 2/);
    assert.strictEqual(await accountOf(ana2), '');

    // Bob signs in, then the server dies while he plays: his best waits in the
    // outbox in the browser's store, and a reload keeps it.
    const bobContext = await browser.newContext(phone);
    const bob = await bobContext.newPage();
    await bob.goto(query('hands&autoplay=3&seed=13&player-name=Bob'));
    await ready(bob);
    assert.strictEqual((await stepUntil(bob, 'ScoreMode')).signedIn, 1);
    await server.kill();
    // His runs start from the tickets his page kept while the server was there.
    const waiting = await stepUntilBest(bob);
    const bobBest = Number(parseState(await state(bob)).Best);
    assert.ok(bobBest > 0, 'Bob\'s run ended with a best: ' + await state(bob));
    assert.ok(waiting.offline && waiting.outbox >= 1, 'the report waits in the outbox: ' + JSON.stringify(waiting));
    assert.match(await outboxBytes(bob), /leaderboard_best_score\/scores/);
    // Back without the intro, so no sign-in sends the best again: only the outbox can.
    await bob.goto(query('scene=Credits&player-name=Bob'));
    await ready(bob);
    assert.ok((await stepUntil(bob, null, 5)).outbox >= 1, 'the outbox came back with the page');
    await server.start();
    // The client tries again after a wait that grows to 5 seconds.
    let left = {};
    for (let i = 0; i < 300 && (left.unanswered !== 0 || left.offline); ++i) {
      left = await stepUntil(bob, null, 1);
      await bob.waitForTimeout(50);
    }
    assert.deepStrictEqual([left.signedIn, left.unanswered, left.offline], [0, 0, 0]);
    assert.strictEqual((await board(server.url)).Bob, bobBest);
  } finally {
    await browser.close();
    site.close();
    await server.close();
  }
});
