'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { serve, launch, phone, watch, ready, state, parseState, walk, noProblems, storedFiles } = require('./support.cjs');

const walkUrl = (url) => url + '?step&hands&autoplay=1&seed=11&scene=ScoreMode';

test('a best is kept across a reload, a renderer killed in the frame after it was shown and a move from an ' +
     'earlier build\'s store; the page asks to keep the site\'s data', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const context = await browser.newContext(phone);
    // The page asks the browser to keep the site's data, once, at the player's first touch.
    await context.addInitScript(() => {
      const ask = navigator.storage.persist.bind(navigator.storage);
      window.persistAsked = 0;
      navigator.storage.persist = () => (window.persistAsked += 1, ask());
    });
    const page = await context.newPage();
    const problems = watch(page);
    await page.goto(walkUrl(server.url));
    await ready(page);
    assert.strictEqual(await page.evaluate(() => window.persistAsked), 0, 'not before a touch');
    await walk(page, (s) => s.includes('ScoreMode'));
    assert.strictEqual(await page.evaluate(() => window.persistAsked), 1, 'asked once');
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

    // A player of an earlier build has the folder in localStorage: carried over once.
    const settings = (await storedFiles(again))['/persist/Tolvane/settings.db'];
    const earlier = await browser.newContext(phone);
    await earlier.addInitScript((blob) => {
      if (!sessionStorage.getItem('planted')) {
        sessionStorage.setItem('planted', '1');
        localStorage.setItem('tolvane:/persist/Tolvane/settings.db', blob);
      }
    }, settings);
    const old = await earlier.newPage();
    const oldProblems = watch(old);
    await old.goto(server.url + '?step');
    await ready(old);
    assert.strictEqual(parseState(await state(old)).Best, best, 'an earlier build\'s best carried over');
    assert.deepStrictEqual(await old.evaluate(() => Object.keys(localStorage)), [], 'localStorage let go');
    await old.reload();
    await ready(old);
    assert.strictEqual(parseState(await state(old)).Best, best, 'and kept in the new store');
    noProblems(oldProblems);
  } finally {
    await browser.close();
    server.close();
  }
});

// A damaged settings file where an earlier build kept it (localStorage) and where
// this one does (IndexedDB), planted from a page of the site before the game's opens.
const planters = [
  ['localStorage', (blob) => { localStorage.setItem('tolvane:/persist/Tolvane/settings.db', blob); }],
  ['IndexedDB', (blob) => new Promise((resolve, reject) => {
    const ask = indexedDB.open('tolvane', 1);
    ask.onupgradeneeded = () => ask.result.createObjectStore('files');
    ask.onsuccess = () => {
      const bytes = Uint8Array.from(atob(blob), (c) => c.charCodeAt(0));
      const tx = ask.result.transaction('files', 'readwrite');
      tx.objectStore('files').put(bytes, '/persist/Tolvane/settings.db');
      tx.oncomplete = () => { ask.result.close(); resolve(); };
      tx.onabort = () => reject(tx.error);
    };
  })],
];

test('a damaged settings blob is kept aside as it was, the player is told on the page once, and the game starts afresh',
     async () => {
  const server = await serve({ '/plant.html': '<!doctype html><title>plant</title><link rel="icon" href="data:,">' });
  const browser = await launch();
  try {
    const junk = Buffer.from('SQLite format 3\0' + 'this is no database '.repeat(200)).toString('base64');
    for (const [where, plant] of planters) {
      const context = await browser.newContext(phone);
      const page = await context.newPage();
      await page.goto(server.url + 'plant.html');
      await page.evaluate(plant, junk);
      const messages = [];
      page.on('console', (m) => messages.push(m.type() + ': ' + m.text()));
      await page.goto(server.url + '?step');
      await ready(page);
      await page.evaluate(() => window.tolvane.step(2));
      assert.match(parseState(await state(page)).scene, /Intro/, where);
      assert.ok(messages.some((m) => m.startsWith('error: ') && /was damaged\b.*It was kept as/.test(m)), messages.join('\n'));
      const box = page.locator('#message');
      assert.ok(await box.isVisible(), where + ': the player is told on the page');
      const told = await box.textContent();
      assert.match(told, /damaged/, where);
      assert.doesNotMatch(told, /\/|persist|settings\.db/, where + ': in words, without the page\'s own paths');
      await page.evaluate(() => window.tolvane.kept());
      const files = await storedFiles(page);
      const kept = Object.keys(files).filter((k) => k.includes('settings.db.damaged-')).map((k) => files[k]);
      assert.deepStrictEqual(kept, [junk], where + ': the damaged bytes are kept under a new name');
      const fresh = files['/persist/Tolvane/settings.db'];
      assert.ok(fresh && fresh !== junk, where + ': a new settings file took its place');
      assert.deepStrictEqual(await page.evaluate(() => Object.keys(localStorage)), [], where);
      // Told once: the next visit finds nothing new to tell.
      await page.reload();
      await ready(page);
      await page.evaluate(() => window.tolvane.step(2));
      assert.strictEqual(await box.isVisible(), false, where + ': told once');
      await context.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
});

// The page copies what the file system wrote, whatever its stamps: the clock stands
// still, so every write below has the same millisecond as the one before.
const changes = [
  ['a new file', [['writeFile', '/persist/t/a', 'one!']], { a: 'one!' }],
  ['the same size again', [['writeFile', '/persist/t/a', 'two!']], { a: 'two!' }],
  ['the same size in place, as SQLite writes', [['pwrite', '/persist/t/a', 'WO', 1]], { a: 'tWO!' }],
  ['cut short', [['truncate', '/persist/t/a', 2]], { a: 'tW' }],
  ['moved', [['rename', '/persist/t/a', '/persist/t/b']], { b: 'tW' }],
  ['a journal, made and left', [['writeFile', '/persist/t/b-journal', 'j']], { b: 'tW' }],
  ['removed', [['unlink', '/persist/t/b-journal'], ['unlink', '/persist/t/b']], {}],
];

test('every write of the file system reaches the browser\'s store, two of one size in one millisecond too', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const page = await (await browser.newContext(phone)).newPage();
    const problems = watch(page);
    await page.goto(server.url + '?step');
    await ready(page);
    await page.evaluate(() => {
      const now = Date.now();
      Date.now = () => now;
      window.tolvane.step(1);
      Module.FS.mkdirTree('/persist/t');
    });
    for (const [name, calls, expected] of changes) {
      await page.evaluate((list) => {
        const FS = Module.FS;
        for (const [op, path, ...args] of list) {
          if (op !== 'pwrite') {
            FS[op](path, ...args);
            continue;
          }
          const stream = FS.open(path, 'r+'), bytes = new TextEncoder().encode(args[0]);
          FS.write(stream, bytes, 0, bytes.length, args[1]);
          FS.close(stream);
        }
        window.tolvane.step(1);
      }, calls);
      assert.strictEqual(await page.evaluate(() => window.tolvane.kept()), true, name);
      const stored = {};
      for (const [key, bytes] of Object.entries(await storedFiles(page)))
        if (key.startsWith('/persist/t/')) stored[key.slice('/persist/t/'.length)] = Buffer.from(bytes, 'base64').toString();
      assert.deepStrictEqual(stored, expected, name);
    }
    noProblems(problems);
  } finally {
    await browser.close();
    server.close();
  }
});

// A browser that will not store: at the start, or at each write (tried again a second
// later).
const refusals = [
  ['storage blocked', /refuses to store data/, false, () => {
    IDBFactory.prototype.open = () => { throw new DOMException('access to storage is denied', 'SecurityError'); };
  }],
  ['storage full', /storage is full/, true, () => {
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (names, mode, ...rest) {
      if (mode === 'readwrite') throw new DOMException('the quota is used up', 'QuotaExceededError');
      return transaction.call(this, names, mode, ...rest);
    };
  }],
];

test('a browser that will not store is told to the player on the page, once, and the game plays on', async () => {
  const server = await serve();
  const browser = await launch();
  try {
    for (const [name, says, retries, refuse] of refusals) {
      const context = await browser.newContext(phone);
      await context.addInitScript(refuse);
      const page = await context.newPage();
      const problems = watch(page);
      await page.goto(server.url + '?step&autoplay=1&seed=11&scene=ScoreMode');
      await ready(page);
      // A run to its best, then (where the page tries again) a second's wait and more.
      await page.evaluate(() => {
        for (let f = 0; f < 5000 && !/ Best=\S/.test(window.tolvane.state()); ++f) window.tolvane.step(1);
      });
      if (retries) {
        await page.waitForTimeout(1100);
        await page.evaluate(() => window.tolvane.step(60));
      }
      assert.match(await state(page), /Best=[1-9]/, name + ': the game played on');
      assert.strictEqual(await page.evaluate(() => window.tolvane.kept()), false, name + ': nothing is kept');
      const box = page.locator('#message');
      assert.ok(await box.isVisible(), name + ': told on the page');
      const told = await box.textContent();
      assert.match(told, says, name);
      assert.strictEqual(told.split('not keeping your progress').length, 2, name + ': once: ' + told);
      noProblems(problems);
      await context.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
});
