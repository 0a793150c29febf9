// The page around the web build: turns the query into the game's options, keeps the
// data folder in the browser, feeds pointer events as fingers and paces the frames.
'use strict';

// Frames at most 60 times a second, whatever the display's rate: the game moves
// things a fixed amount per frame. A display tick runs a frame when one is due (less
// a little slack for timer jitter); the schedule keeps the average at 60 on 90, 120
// and 144 Hz displays, and a stall never makes frames run in a burst.
function makePacer(interval) {
  let next = null, last = null;
  return {
    // A display tick at `now` ms: the seconds of the frame to run, or 0 for none.
    tick(now) {
      if (next === null) {
        next = now;
        last = now - interval;
      }
      if (now < next - 2) return 0;
      next += interval;
      // More than a frame behind (a stall): start the schedule again from here.
      if (next < now) next = now + interval;
      const seconds = (now - last) / 1000;
      last = now;
      return seconds;
    },
    // After the page was hidden: the time away is not a frame.
    reset() { next = last = null; },
  };
}

// The game's screen for a viewport of w x h CSS pixels, when the query names none: 1080
// wide and as tall as the viewport's shape asks (a 20:9 phone plays at 1080x2400), in
// steps of 20, between the widest shape the screen fitting supports (3:4) and the
// tallest (9:20); a viewport wider than 3:4 gets the widest, letterboxed.
function defaultSize(w, h) {
  const tall = Math.round((1080 * h) / w / 20) * 20;
  return [1080, Math.min(2400, Math.max(1440, Number.isFinite(tall) ? tall : 1920))];
}

// The page's query as the desktop program's options: ?seed=5&scene=ScoreMode becomes
// --seed 5 --scene ScoreMode; a bare ?headless is a flag. replay names a recording to
// fetch, record asks for one, screenshot keeps the frame for reading back, watch=N
// watches the kept run at rank N. Two are
// the page's own, for tests: step runs frames only when asked (tolvane.step), hands
// has the autoplayer's taps handed to the test to make as real touches. A bare
// ?services is the origin the page came from, whose door serves the game services too.
function queryOptions(search, viewport, origin) {
  const args = [];
  let replayUrl = null, record = false, screenshot = false, step = false, hands = false, size = null;
  for (const [key, value] of new URLSearchParams(search)) {
    if (key === 'size') {
      const m = /^(\d+)[xX](\d+)$/.exec(value);
      if (m) size = [Number(m[1]), Number(m[2])];
    }
    if (key === 'step') {
      step = true;
    } else if (key === 'hands') {
      hands = true;
    } else if (key === 'replay') {
      replayUrl = value;
      args.push('--replay', '/replay.txt');
    } else if (key === 'record') {
      record = true;
      args.push('--record', '/recording.txt');
    } else if (key === 'watch') {
      args.push('--watch-rank', value);
    } else if (key === 'services' && value === '' && origin) {
      args.push('--services', origin);
    } else if (key === 'screenshot') {
      screenshot = true;
      args.push('--screenshot', 'frame.png');
    } else if (value === '') {
      args.push('--' + key);
    } else {
      args.push('--' + key, value);
    }
  }
  // ?size= wins; a replay brings its own.
  if (!new URLSearchParams(search).has('size') && replayUrl === null && viewport) {
    size = defaultSize(viewport[0], viewport[1]);
    args.push('--size', size[0] + 'x' + size[1]);
  }
  const sizeGiven = new URLSearchParams(search).has('size');
  return { args, replayUrl, record, screenshot, step, hands, size: size || [1080, 1920], sizeGiven };
}

// The saved data folder lives in memory while the page runs. Every file the file
// system wrote to, made, moved or removed in a frame is copied at the end of that frame
// into the site's IndexedDB, in one transaction with "strict" durability: the browser
// completes it only once it is on disk, and only then are the frame's writes kept
// (kept(); the game's requests to a server wait for it, so a server never holds a
// best the device lost). Each file is one record, its path the key, its bytes the value.
function makeKeep() {
  const keep = {
    root: '/persist',
    fs: null,            // the file system watched
    changed: new Set(),  // paths under the root the file system touched since the last save
    db: null,            // the open database; null plays in memory
    retryAt: 0,          // after a failed write, when to try again
    saved: 0,            // saves so far that had something to write
    done: 0,             // of those, the last one on disk
    waiting: [],         // [save, resolve] for kept()
    told: false,
    tell: () => {},      // words for the player, on the page
  };

  // Said once: in the console with the browser's own error, to the player in words.
  keep.trouble = (why, error, fix = 'Allow the site to store data, or free some space, to keep it.') => {
    if (keep.told) return;
    keep.told = true;
    const words = 'This browser is not keeping your progress: ' + why + '. The game goes on, but what you reach ' +
                  'now is lost when the page closes. ' + fix;
    console.warn('tolvane: warning: ' + words + (error ? ' (' + error + ')' : ''));
    keep.tell(words);
  };
  const troubleOf = (e) => (e && e.name === 'QuotaExceededError' ? ['its storage is full', ''] :
    ['it refuses to store data for this site', String(e)]);

  // Every change to the folder goes through these calls of the file system (the
  // game's SQLite writes, a damaged file moved aside, a journal removed), so the
  // page copies exactly the files written, whatever their stamps say: the file
  // system stamps in whole milliseconds, and two writes of one size can share one.
  keep.watch = (FS) => {
    keep.fs = FS;
    const absolute = (p) => (p.startsWith('/') ? p : FS.cwd() + '/' + p).replace(/\/+/g, '/');
    const under = (p) => p === keep.root || p.startsWith(keep.root + '/');
    const wrap = (name, pathsOf) => {
      const real = FS[name];
      FS[name] = function (...args) {
        for (const p of pathsOf(...args)) {
          if (typeof p !== 'string') continue;
          const path = absolute(p);
          if (under(path)) keep.changed.add(path);
        }
        return real.apply(this, args);
      };
    };
    wrap('write', (stream) => [FS.getPath(stream.node)]);
    wrap('mknod', (path) => [path]);
    wrap('unlink', (path) => [path]);
    wrap('truncate', (target) => [typeof target === 'string' ? target : FS.getPath(target)]);
    wrap('rename', (from, to) => [from, to]);
    // The game keeps a damaged file aside as NAME.damaged-STAMP, never deleting it.
    const rename = FS.rename;
    FS.rename = function (from, to) {
      const moved = rename.apply(this, [from, to]);
      if (typeof to === 'string' && to.startsWith(from + '.damaged-') && under(absolute(to)))
        keep.tell('Some of your saved progress in this browser was damaged and could not be read. The game kept ' +
                  'what it could and goes on from there; the damaged copy is kept as it was.');
      return moved;
    };
  };

  keep.open = () => new Promise((resolve, reject) => {
    const ask = indexedDB.open('tolvane', 1);
    ask.onupgradeneeded = () => ask.result.createObjectStore('files');
    ask.onsuccess = () => {
      const db = ask.result;
      // A newer copy of the game in another tab needs the database to itself.
      db.onversionchange = () => {
        db.close();
        keep.db = null;
        keep.trouble('a newer copy of the game was opened in another tab', '', 'Play on in that tab to keep it.');
      };
      resolve(db);
    };
    ask.onerror = () => reject(ask.error);
    ask.onblocked = () => reject(new Error('another tab holds an older copy of the game open'));
  });

  // Every record as path -> bytes.
  keep.readAll = (db) => new Promise((resolve, reject) => {
    const files = new Map(), tx = db.transaction('files', 'readonly');
    tx.objectStore('files').openCursor().onsuccess = (e) => {
      const cursor = e.target.result;
      if (!cursor) return;
      files.set(cursor.key, new Uint8Array(cursor.value));
      cursor.continue();
    };
    tx.oncomplete = () => resolve(files);
    tx.onabort = () => reject(tx.error);
  });

  // One transaction: resolves once it is on disk.
  keep.write = (batch) => new Promise((resolve, reject) => {
    const tx = keep.db.transaction('files', 'readwrite', { durability: 'strict' });
    const files = tx.objectStore('files');
    for (const [path, bytes] of batch) {
      if (bytes) {
        files.put(bytes, path);
      } else {
        files.delete(path);
        // A folder gone takes its files with it.
        files.delete(IDBKeyRange.bound(path + '/', path + '/\uffff'));
      }
    }
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error || new Error('the write was aborted'));
    // At once, not when this turn of the event loop ends.
    if (tx.commit) tx.commit();
  });

  // Earlier visits kept the folder in localStorage, one key per file ("tolvane:" and
  // its path, the bytes in base64): what it holds is carried over once, then let go.
  const legacy = 'tolvane:';
  const legacyFiles = () => {
    const files = new Map();
    let ls = null;
    try { ls = window.localStorage; } catch (e) {}
    if (!ls) return files;
    for (let i = 0; i < ls.length; ++i) {
      const key = ls.key(i);
      if (!key.startsWith(legacy + keep.root + '/')) continue;
      const text = ls.getItem(key);
      let bytes;
      try {
        const s = atob(text);
        bytes = new Uint8Array(s.length);
        for (let j = 0; j < s.length; ++j) bytes[j] = s.charCodeAt(j);
      } catch (e) {
        // Not base64 at all: the text as it is; the game judges the file.
        bytes = new TextEncoder().encode(text);
      }
      files.set(key.slice(legacy.length), bytes);
    }
    return files;
  };
  const forgetLegacy = (files) => {
    try { for (const path of files.keys()) window.localStorage.removeItem(legacy + path); } catch (e) {}
  };

  // Before the game starts: the folder as it was left. Resolves once the files are
  // in place (in memory only, when the browser refuses to store).
  keep.restore = (FS, opened) => opened.then((db) => keep.readAll(db).then(async (files) => {
    keep.db = db;
    const old = legacyFiles();
    if (files.size === 0 && old.size > 0) {
      files = old;
      await keep.write(old);
    }
    forgetLegacy(old);
    return files;
  })).catch((e) => {
    keep.db = null;
    keep.trouble(...troubleOf(e));
    return legacyFiles();
  }).then((files) => {
    FS.mkdirTree(keep.root);
    for (const [path, bytes] of files) {
      if (!path.startsWith(keep.root + '/')) continue;
      FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      FS.writeFile(path, bytes);
    }
    keep.changed.clear();
  });

  // After a frame: a copy of every file touched, as one transaction (the browser
  // writes them in the order they were made).
  keep.save = (FS) => {
    if (!keep.db) return keep.changed.clear();
    if (keep.changed.size === 0 || Date.now() < keep.retryAt) return;
    const batch = new Map();
    for (const path of keep.changed) {
      // A journal lives only inside a write; the file it guards is copied after.
      if (path.endsWith('-journal')) continue;
      const found = FS.analyzePath(path);
      if (!found.exists) batch.set(path, null);
      else if (FS.isFile(found.object.mode)) batch.set(path, FS.readFile(path));
      else if (FS.isDir(found.object.mode)) keep.files(FS, path, batch);
    }
    keep.changed.clear();
    if (batch.size === 0) return;
    const upTo = ++keep.saved;
    keep.write(batch).then(() => {
      keep.done = Math.max(keep.done, upTo);
      keep.settle(true);
    }, (e) => {
      keep.trouble(...troubleOf(e));
      // Copied again a second later (space may have been freed), as they are then.
      for (const path of batch.keys()) keep.changed.add(path);
      keep.retryAt = Date.now() + 1000;
      keep.settle(false);
    });
  };
  keep.files = (FS, dir, out) => {
    for (const name of FS.readdir(dir)) {
      if (name === '.' || name === '..' || name.endsWith('-journal')) continue;
      const path = dir + '/' + name, st = FS.stat(path);
      if (FS.isDir(st.mode)) keep.files(FS, path, out);
      else if (FS.isFile(st.mode)) out.set(path, FS.readFile(path));
    }
    return out;
  };
  // Resolves the waits a write ended: true once on disk, false when it failed.
  keep.settle = (ok) => {
    keep.waiting = keep.waiting.filter(([upTo, resolve]) => {
      if (ok && upTo > keep.done) return true;
      resolve(ok);
      return false;
    });
  };
  // Resolves true once everything saved so far is on the browser's disk, false when
  // the browser would not take it.
  keep.kept = () => new Promise((resolve) => {
    // Between frames no write of the game's is half done: what it wrote since the
    // last frame goes now.
    if (!keep.db) return resolve(false);
    if (keep.fs) keep.save(keep.fs);
    if (keep.changed.size > 0) return resolve(false);  // waiting to try again
    if (keep.done >= keep.saved) return resolve(true);
    keep.waiting.push([keep.saved, resolve]);
  });

  // Asks the browser not to clear the site's data when space runs short (some ask the
  // player, so it waits for the player's first touch).
  let asked = false;
  keep.persist = () => {
    if (asked || typeof navigator === 'undefined' || !navigator.storage || !navigator.storage.persist) return;
    asked = true;
    navigator.storage.persisted().then((yes) => yes || navigator.storage.persist()).then((yes) => {
      if (!yes) console.log('tolvane: debug: the browser may clear saved progress when space runs short');
    }, () => {});
  };
  return keep;
}

// Pointer events as the desktop's fingers: the mouse's left button is finger 0,
// touches and pens take fingers 1 to 10. Pointer events never come twice for one
// touch, and the page listens to nothing else.
function makeFingers(canvas, game) {
  const slots = new Map();  // pointerId -> finger
  const toGame = (e) => {
    const r = canvas.getBoundingClientRect(), v = game.view();
    const px = (e.clientX - r.left) * canvas.width / r.width, py = (e.clientY - r.top) * canvas.height / r.height;
    return [(px - v.ox) / v.scale, v.h - (py - v.oy) / v.scale];
  };
  const finger = (e, create) => {
    if (slots.has(e.pointerId)) return slots.get(e.pointerId);
    if (!create) return -1;
    let id = -1;
    if (e.pointerType === 'mouse') {
      if (e.button === 0) id = 0;
    } else {
      const used = new Set(slots.values());
      for (let f = 1; f <= 10; ++f) if (!used.has(f)) { id = f; break; }
    }
    if (id >= 0) slots.set(e.pointerId, id);
    return id;
  };
  canvas.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    game.gesture();
    // A press on the bars around the game's screen reaches nothing, nor do its moves.
    const at = toGame(e), v = game.view();
    if (!(at[0] >= 0 && at[1] >= 0 && at[0] <= v.w && at[1] <= v.h)) return;
    const id = finger(e, true);
    if (id < 0) return;
    canvas.setPointerCapture(e.pointerId);
    game.finger(0, id, ...at);
  });
  canvas.addEventListener('pointermove', (e) => {
    const id = finger(e, false);
    if (id >= 0) game.finger(1, id, ...toGame(e));
  });
  const up = (e) => {
    game.gesture();
    const id = finger(e, false);
    if (id < 0) return;
    slots.delete(e.pointerId);
    game.finger(2, id, ...toGame(e));
  };
  canvas.addEventListener('pointerup', up);
  canvas.addEventListener('pointercancel', (e) => {
    // The browser took the gesture: like a finger that never comes up on the desktop.
    if (finger(e, false) < 0) return;
    slots.clear();
    game.cancel();
  });
  for (const type of ['contextmenu', 'selectstart', 'dblclick', 'gesturestart'])
    canvas.addEventListener(type, (e) => e.preventDefault());
  for (const type of ['touchstart', 'touchmove', 'touchend'])
    canvas.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  return {
    // The page went away: a held finger never comes up.
    release() {
      if (slots.size === 0) return;
      slots.clear();
      game.cancel();
    },
  };
}

function start() {
  const canvas = document.getElementById('screen');
  const message = document.getElementById('message');
  const options = queryOptions(location.search, [window.innerWidth, window.innerHeight], location.origin);
  const show = (text) => {
    message.textContent = text;
    message.hidden = false;
    message.onclick = null;
  };
  const keep = makeKeep();
  // Opened while the game's code is on its way.
  const opened = keep.open();
  opened.catch(() => {});  // told when the folder is restored
  // What the player loses is told on the page, each thing once (the console has the
  // game's own message, with the file's name); a tap closes it.
  const told = [];
  keep.tell = (words) => {
    if (told.includes(words)) return;
    told.push(words);
    show(told.join('\n\n') + '\n\nTap to close.');
    message.onclick = () => { message.hidden = true; };
  };
  const failed = (e) => {
    show(String(e.message || e));
    console.error('tolvane: ' + (e.message || e));
    api.done = true;
  };
  const lines = [];
  let nextAccountId = 1;
  const account = (action) => new Promise((resolve, reject) => {
    const id = nextAccountId++;
    if (!api.ready || !Module._tv_web_account(id, ['sign-out-everywhere', 'link-code'].indexOf(action))) {
      reject(new Error('the page plays against no services server (?services=URL)'));
      return;
    }
    const poll = () => {
      const answer = Module.UTF8ToString(Module._tv_web_account_answer(id));
      if (!answer) return setTimeout(poll, 50);
      const text = answer.slice(2);
      console.log('tolvane: ' + text);
      if (answer[0] === '1') resolve(text);
      else reject(new Error(text));
    };
    poll();
  });
  const api = (window.tolvane = {
    ready: false,
    done: false,
    frames: 0,
    lines,
    state: () => (api.ready ? Module.UTF8ToString(Module._tv_web_state()) : ''),
    paused: () => api.ready && Module._tv_web_time_scale() === 0,
    // With ?services=URL: "signedIn=0|1 pending=N outbox=N unanswered=N offline=0|1".
    services: () => (api.ready ? Module.UTF8ToString(Module._tv_web_services()) : ''),
    // The account on the services server, from the console: each resolves with what
    // to tell the player (the code itself for linkCode), or fails with why.
    signOutEverywhere: () => account('sign-out-everywhere'),
    linkCode: () => account('link-code'),
    // For the benchmark: operator new calls so far, and when the first frame was drawn.
    allocations: () => (api.ready ? Module._tv_web_allocations() : 0),
    firstFrameMs: 0,
    // And, before it, when the runtime was up and when the game's main returned.
    runtimeMs: 0,
    mainMs: 0,
    frameImage: () => Module.keptFrame || null,
    // Resolves true once everything the game stored so far is on the browser's disk.
    kept: () => keep.kept(),
    // Game pixels (origin bottom left) to the page's CSS pixels.
    toPage(x, y) {
      const v = game.view(), dpr = window.devicePixelRatio || 1, r = canvas.getBoundingClientRect();
      return [r.left + (v.ox + x * v.scale) / dpr, r.top + (v.oy + (v.h - y) * v.scale) / dpr];
    },
    recording() {
      if (!options.record || !Module._tv_web_finish_recording()) return null;
      return Module.FS.readFile('/recording.txt', { encoding: 'utf8' });
    },
    saveRecording() {
      const text = api.recording();
      if (text === null) return false;
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
      a.download = 'tolvane-recording.txt';
      a.click();
      return true;
    },
  });

  // What the screen shows, in words, for assistive tools: the canvas is named after
  // the screen, and a polite live region holds a line for each thing on it, so only a
  // line that changed (a score, the reason a run ended, a new best) is read out.
  const said = document.getElementById('said');
  const say = () => {
    const text = Module._tv_web_said();
    if (!text) return;
    const lines = Module.UTF8ToString(text).split('\n');
    canvas.setAttribute('aria-label', 'Tolvane: ' + lines[0]);
    while (said.childElementCount > lines.length) said.lastElementChild.remove();
    lines.forEach((line, i) => {
      const p = said.children[i] || said.appendChild(document.createElement('p'));
      if (p.textContent !== line) p.textContent = line;
    });
  };

  // Real pixels: the canvas holds as many as the screen shows.
  let redraw = false, placed = false, placedOx = 0;
  const resize = () => {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * dpr)), h = Math.max(1, Math.round(canvas.clientHeight * dpr));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      redraw = true;
      placed = false;
    }
  };
  // A phone held sideways keeps the game upright between two bars; the left one asks
  // for the phone to be turned, where there is room to say it.
  const turn = document.getElementById('turn');
  const placeTurn = () => {
    const bar = game.view().ox / (window.devicePixelRatio || 1);
    const sideways = window.innerWidth > window.innerHeight && window.matchMedia('(pointer: coarse)').matches;
    turn.hidden = !(sideways && bar >= 120);
    turn.style.width = bar + 'px';
  };
  window.addEventListener('resize', resize);
  resize();
  // Made now, while the game's code is on its way, rather than in its first frame.
  canvas.getContext('2d', { alpha: false }).fillRect(0, 0, canvas.width, canvas.height);

  // The game's code, compiled as it arrived (index.html asked for it first thing); a
  // host that serves it under another type gets it compiled whole.
  const wasm = (window.tolvaneCode || Promise.resolve(null)).then((module) => module ||
    fetch('app.wasm').then((r) => {
      if (!r.ok) throw new Error('HTTP ' + r.status + ' for app.wasm');
      return r.arrayBuffer();
    }).then((bytes) => WebAssembly.compile(bytes)));

  // The game's fonts. On a first visit they are fetched after the first frame, which
  // draws its texts in the browser's own, so their bytes never hold it up; the texts
  // are drawn again in them when they come. A page the worker serves has them at
  // hand, and a test that compares pictures needs them: both wait for them first.
  const fontsAtHand = options.step || options.screenshot ||
    !!(navigator.serviceWorker && navigator.serviceWorker.controller);
  let fontLoads = null;
  // Whole names, so the build can give them their hashed ones.
  const loadFonts = () => fontLoads || (fontLoads = Promise.all(
    [['normal', 'fonts/DejaVuSans.woff2'], ['bold', 'fonts/DejaVuSans-Bold.woff2']].map(([weight, file]) => {
      const face = new FontFace('TolvaneSans', 'url(' + file + ')', { weight });
      document.fonts.add(face);
      return face.load().catch((e) => console.warn('tolvane: warning: the font ' + file + ' did not load (' + e +
                                                   '); texts use the browser\'s own'));
    })));
  const replayLoad = options.replayUrl === null ? Promise.resolve(null) :
    fetch(options.replayUrl).then((r) => {
      if (!r.ok) throw new Error('cannot fetch the recording ' + options.replayUrl + ': HTTP ' + r.status);
      return r.text();
    });
  let runtimeReady;
  const runtime = new Promise((resolve) => { runtimeReady = resolve; });

  const game = {
    view() {
      const v = Module.tvView;
      return v && v.canvas ? { scale: v.scale, ox: v.ox, oy: v.oy, w: v.w, h: v.h } :
        { scale: 1, ox: 0, oy: 0, w: 0, h: 0 };
    },
    finger(kind, id, x, y) { if (api.ready) Module._tv_web_finger(kind, id, x, y); },
    cancel() { if (api.ready) Module._tv_web_cancel(); },
    gesture() {
      if (Module.tvAudio) Module.tvAudio.unlock();
      keep.persist();
    },
  };
  const fingers = makeFingers(canvas, game);

  window.Module = {
    canvas,
    noInitialRun: true,
    instantiateWasm: (imports, done) => {
      wasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
        .catch((e) => failed(new Error('the game could not load (' + e + ')')));
      return {};
    },
    print: (text) => { lines.push(text); console.log(text); },
    printErr: (text) => {
      lines.push(text);
      if (text.startsWith('tolvane: warning')) console.warn(text);
      else if (text.startsWith('tolvane: debug')) console.log(text);
      else console.error(text);
    },
    onRuntimeInitialized: () => {
      api.runtimeMs = performance.now();
      runtimeReady();
    },
    // The services' requests wait for it (library.js).
    tvKept: () => keep.kept(),
  };

  Promise.all([runtime, replayLoad, fontsAtHand ? loadFonts() : null]).then(([, replayText]) => {
    keep.watch(Module.FS);
    return keep.restore(Module.FS, opened).then(() => replayText);
  }).then((replayText) => {
    const FS = Module.FS;
    FS.mkdirTree('/scratch');
    if (replayText !== null) FS.writeFile('/replay.txt', replayText);
    if (options.hands) Module._tv_web_use_hands();
    // Touch targets of a thumb's size: CSS pixels per game pixel where the game starts.
    Module._tv_web_touch_scale(Math.min(window.innerWidth / options.size[0], window.innerHeight / options.size[1]));
    const status = Module.callMain(options.args);
    api.mainMs = performance.now();
    // Turned or resized to another shape: the game fits it from its next scene on.
    if (!options.sizeGiven && options.replayUrl === null && !options.record) {
      let fitted = options.size;
      window.addEventListener('resize', () => {
        const next = defaultSize(window.innerWidth, window.innerHeight);
        if (next[0] === fitted[0] && next[1] === fitted[1]) return;
        fitted = next;
        Module._tv_web_refit(next[0], next[1], Math.min(window.innerWidth / next[0], window.innerHeight / next[1]));
      });
    }
    keep.save(FS);
    if (status) {
      show(lines.filter((l) => l.startsWith('tolvane:')).join('\n') || 'The game could not start.');
      api.done = true;
      return;
    }
    api.ready = true;
    // Keys reach the game from the start, as on the desktop.
    canvas.focus({ preventScroll: true });
    const pacer = makePacer(1000 / 60);
    const frame = (seconds) => {
      const over = Module._tv_web_frame(seconds);
      say();
      // The game's screen is placed on the canvas as its frame is drawn, and again when
      // a scene refitted to a new shape moved it.
      if (!placed || game.view().ox !== placedOx) {
        placed = true;
        placedOx = game.view().ox;
        placeTurn();
      }
      if (!api.firstFrameMs) api.firstFrameMs = performance.now();
      api.frames += 1;
      keep.save(FS);
      if (over) {
        api.done = true;
        api.result = api.state();
      }
    };
    const tick = (now) => {
      if (api.done) return;
      requestAnimationFrame(tick);
      const seconds = pacer.tick(now);
      if (seconds > 0 || redraw) {
        redraw = false;
        frame(seconds > 0 ? seconds : 1 / 60);
      }
    };
    if (!options.step) {
      // The first frame at once: the display's next tick would only make it wait.
      frame(pacer.tick(performance.now()));
      requestAnimationFrame(tick);
      if (!fontsAtHand) loadFonts().then(() => Module._tv_web_fonts_changed());
    } else {
      // Up to n frames of 1/60 s, stopping early at a tap for the test to make.
      api.scenes = [];
      api.step = (n) => {
        const hand = new Float32Array(Module.HEAPF32.buffer, Module._tv_web_hand_tap(), 3);
        for (let i = 0; i < n && !api.done; ++i) {
          frame(1 / 60);
          const scene = api.state().split(' ')[0].slice('scene='.length);
          if (api.scenes[api.scenes.length - 1] !== scene) api.scenes.push(scene);
          if (hand[0]) {
            hand[0] = 0;
            return { tap: api.toPage(hand[1], hand[2]), scene };
          }
        }
        return { tap: null, scene: api.scenes[api.scenes.length - 1] };
      };
    }

    // A hidden page (another tab, a locked phone) or one being left pauses the game
    // as a lost focus does on the desktop; one frame runs at once so the pause is in
    // place (and stored) before the page may be frozen or killed.
    let away = false;
    const leave = () => {
      if (away || api.done) return;
      away = true;
      fingers.release();
      Module._tv_web_hidden();
      frame(1 / 60);
      pacer.reset();
      const audio = Module.tvAudio && Module.tvAudio.ctx;
      if (audio && audio.state === 'running') audio.suspend().catch(() => {});
    };
    const back = () => {
      if (!away) return;
      away = false;
      pacer.reset();
      const audio = Module.tvAudio && Module.tvAudio.ctx;
      if (audio && audio.state === 'suspended') audio.resume().catch(() => {});
    };
    document.addEventListener('visibilitychange', () => (document.hidden ? leave() : back()));
    window.addEventListener('pagehide', leave);
    window.addEventListener('pageshow', back);
    // The keyboard as on the desktop: Space and Enter fire (and answer Yes, and play
    // again), 1 to 6 pick a Colour, P pauses, the arrows step through the Colours.
    // Shortcuts held with Ctrl, Alt or Meta, and Tab, stay the browser's.
    const keys = { Space: 7, Enter: 7, NumpadEnter: 7, KeyP: 8, ArrowLeft: 9, ArrowRight: 10 };
    for (let d = 1; d <= 6; ++d) keys['Digit' + d] = keys['Numpad' + d] = d;
    window.addEventListener('keydown', (e) => {
      if (e.repeat) return;
      if (e.key === 'Escape') return Module._tv_web_back();
      if (e.ctrlKey || e.altKey || e.metaKey || !(e.code in keys)) return;
      e.preventDefault();
      Module._tv_web_key(keys[e.code]);
    });
    // The offline copy once the first frame and its fonts are in: by then the browser
    // holds every file it needs, so the worker's install takes them from its cache
    // rather than fetching them again beside the page's own.
    if ('serviceWorker' in navigator && !options.replayUrl && location.protocol !== 'file:')
      loadFonts().then(() => navigator.serviceWorker.register('sw.js'))
        .catch((e) => console.warn('tolvane: warning: no offline start (' + e + ')'));
  }).catch(failed);
}

if (typeof document !== 'undefined') start();
if (typeof module !== 'undefined') module.exports = { makePacer, queryOptions, makeKeep, defaultSize };
