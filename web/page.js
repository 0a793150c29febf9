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

// The page's query as the desktop program's options: ?seed=5&scene=ScoreMode becomes
// --seed 5 --scene ScoreMode; a bare ?headless is a flag. replay names a recording to
// fetch, record asks for one, screenshot keeps the frame for reading back. Two are
// the page's own, for tests: step runs frames only when asked (tolvane.step), hands
// has the autoplayer's taps handed to the test to make as real touches.
function queryOptions(search) {
  const args = [];
  let replayUrl = null, record = false, screenshot = false, step = false, hands = false;
  for (const [key, value] of new URLSearchParams(search)) {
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
    } else if (key === 'screenshot') {
      screenshot = true;
      args.push('--screenshot', 'frame.png');
    } else if (value === '') {
      args.push('--' + key);
    } else {
      args.push('--' + key, value);
    }
  }
  return { args, replayUrl, record, screenshot, step, hands };
}

// The saved data folder lives in memory while the page runs and is copied into
// localStorage at the end of every frame that wrote to it: localStorage is written
// synchronously, so a best shown on the screen is kept even if the tab is killed
// right after. Each file is one key, its bytes in base64.
const Keep = {
  root: '/persist',
  prefix: 'tolvane:',
  known: new Map(),  // path -> "mtime:size" last copied
  told: false,
  dirty: false,      // something under the folder was written, made, moved or removed

  storage() {
    try { return window.localStorage; } catch (e) { return null; }
  },
  encode(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  },
  decode(text) {
    const s = atob(text), out = new Uint8Array(s.length);
    for (let i = 0; i < s.length; ++i) out[i] = s.charCodeAt(i);
    return out;
  },
  trouble(why) {
    if (this.told) return;
    this.told = true;
    console.warn('tolvane: warning: this browser will not keep your progress (' + why +
                 '); the game goes on, and what you reach now is lost when the page closes. ' +
                 'Allow the site to store data, or free some space, to keep it.');
  },
  // Before the game starts: the folder as it was left.
  restore(FS) {
    FS.mkdirTree(this.root);
    const ls = this.storage();
    if (!ls) return this.trouble('its storage is blocked');
    for (let i = 0; i < ls.length; ++i) {
      const key = ls.key(i);
      if (!key.startsWith(this.prefix)) continue;
      const path = key.slice(this.prefix.length);
      if (!path.startsWith(this.root + '/')) continue;
      let bytes;
      try { bytes = this.decode(ls.getItem(key)); } catch (e) {
        // Not base64 at all: keep the text as it is, the store judges the file.
        bytes = new TextEncoder().encode(ls.getItem(key));
      }
      FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      FS.writeFile(path, bytes);
      this.known.set(path, this.signature(FS.stat(path)));
    }
  },
  signature(st) { return st.mtime.getTime() + ':' + st.size; },
  // Every change to the folder goes through these calls of the file system (the
  // game's SQLite writes, a damaged file moved aside, a journal removed), so a frame
  // that stored nothing costs no walk of the folder.
  watch(FS) {
    const under = (p) => typeof p !== 'string' || p === this.root || p.startsWith(this.root + '/');
    const wrap = (name, pathOf) => {
      const real = FS[name];
      FS[name] = function (...args) {
        if (!Keep.dirty && pathOf(...args).some(under)) Keep.dirty = true;
        return real.apply(this, args);
      };
    };
    wrap('write', (stream) => [stream.path]);
    wrap('mknod', (path) => [path]);
    wrap('rename', (from, to) => [from, to]);
    wrap('unlink', (path) => [path]);
    wrap('truncate', (target) => [typeof target === 'string' ? target : FS.getPath(target)]);
  },
  // After a frame: every file that changed, and none that went.
  save(FS) {
    if (!this.dirty) return;
    this.dirty = false;
    const ls = this.storage();
    if (!ls) return;
    const seen = new Set();
    const walk = (dir) => {
      for (const name of FS.readdir(dir)) {
        if (name === '.' || name === '..') continue;
        const path = dir + '/' + name;
        const st = FS.stat(path);
        if (FS.isDir(st.mode)) { walk(path); continue; }
        // A journal lives only inside a write; the file it guards is copied after.
        if (name.endsWith('-journal')) continue;
        seen.add(path);
        const sig = this.signature(st);
        if (this.known.get(path) === sig) continue;
        try {
          ls.setItem(this.prefix + path, this.encode(FS.readFile(path)));
          this.known.set(path, sig);
        } catch (e) {
          this.trouble(e.name === 'QuotaExceededError' ? 'its storage is full' : String(e));
          // Tried again after the next frame: space may have been freed.
          this.dirty = true;
        }
      }
    };
    walk(this.root);
    for (const path of [...this.known.keys()]) {
      if (seen.has(path)) continue;
      ls.removeItem(this.prefix + path);
      this.known.delete(path);
    }
  },
};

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
  const options = queryOptions(location.search);
  const show = (text) => {
    message.textContent = text;
    message.hidden = false;
  };
  const failed = (e) => {
    show(String(e.message || e));
    console.error('tolvane: ' + (e.message || e));
    api.done = true;
  };
  const lines = [];
  const api = (window.tolvane = {
    ready: false,
    done: false,
    frames: 0,
    lines,
    state: () => (api.ready ? Module.UTF8ToString(Module._tv_web_state()) : ''),
    paused: () => api.ready && Module._tv_web_time_scale() === 0,
    // With ?services=URL: "signedIn=0|1 pending=N outbox=N unanswered=N offline=0|1".
    services: () => (api.ready ? Module.UTF8ToString(Module._tv_web_services()) : ''),
    // For the benchmark: operator new calls so far, and when the first frame was drawn.
    allocations: () => (api.ready ? Module._tv_web_allocations() : 0),
    firstFrameMs: 0,
    frameImage: () => Module.keptFrame || null,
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

  // Real pixels: the canvas holds as many as the screen shows.
  let redraw = false, placed = false;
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

  const fontLoads = [['normal', 'DejaVuSans'], ['bold', 'DejaVuSans-Bold']].map(([weight, file]) => {
    const face = new FontFace('TolvaneSans', 'url(fonts/' + file + '.woff2)', { weight });
    document.fonts.add(face);
    return face.load().catch((e) => console.warn('tolvane: warning: the font ' + file + ' did not load (' + e +
                                                 '); texts use the browser\'s own'));
  });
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
    gesture() { if (Module.tvAudio) Module.tvAudio.unlock(); },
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
    onRuntimeInitialized: () => runtimeReady(),
  };

  Promise.all([runtime, replayLoad, ...fontLoads]).then(([, replayText]) => {
    const FS = Module.FS;
    Keep.watch(FS);
    Keep.restore(FS);
    Keep.dirty = false;
    FS.mkdirTree('/scratch');
    if (replayText !== null) FS.writeFile('/replay.txt', replayText);
    if (options.hands) Module._tv_web_use_hands();
    const status = Module.callMain(options.args);
    if (status) {
      show(lines.filter((l) => l.startsWith('tolvane:')).join('\n') || 'The game could not start.');
      api.done = true;
      return;
    }
    api.ready = true;
    const pacer = makePacer(1000 / 60);
    const frame = (seconds) => {
      const over = Module._tv_web_frame(seconds);
      // The game's screen is placed on the canvas as its frame is drawn.
      if (!placed) {
        placed = true;
        placeTurn();
      }
      if (!api.firstFrameMs) api.firstFrameMs = performance.now();
      api.frames += 1;
      Keep.save(FS);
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
    window.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && !e.repeat) Module._tv_web_back();
    });
  }).catch(failed);


  if ('serviceWorker' in navigator && !options.replayUrl && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('tolvane: warning: no offline start (' + e + ')'));
}

if (typeof document !== 'undefined') start();
if (typeof module !== 'undefined') module.exports = { makePacer, queryOptions };
