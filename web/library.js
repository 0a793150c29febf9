// The web backend's page side: drawing on the canvas and WebAudio, called from
// WebRenderer and WebAudioDevice. Colours arrive as 0xRRGGBBAA.
mergeInto(LibraryManager.library, {
  $TVW: {
    canvas: null,      // the page's canvas
    ctx: null,         // what frames are drawn on: the page's, or the kept frame's
    page: null,        // the page canvas's context
    kept: null,        // a game-sized canvas when frames are kept (screenshots)
    w: 0, h: 0,        // the game's screen
    scale: 1, ox: 0, oy: 0,  // where it sits on the canvas, in real pixels
    images: [],        // sprite id -> canvas
    tinted: null,      // sprite id and colour -> tinted canvas (maps are made at the first frame:
                       // a library object is copied into the build as text)
    texts: [],         // slot -> canvas
    measurer: null,
    measureFont: '',
    styles: null,

    font: function (px, bold) { return (bold ? 'bold ' : '') + px + 'px TolvaneSans, "DejaVu Sans", sans-serif'; },
    style: function (rgba) {
      let s = TVW.styles.get(rgba);
      if (s === undefined) {
        s = 'rgba(' + (rgba >>> 24) + ',' + ((rgba >>> 16) & 255) + ',' + ((rgba >>> 8) & 255) + ',' +
            ((rgba & 255) / 255) + ')';
        if (TVW.styles.size > 512) TVW.styles.clear();
        TVW.styles.set(rgba, s);
      }
      return s;
    },
    makeCanvas: function (w, h) {
      const c = document.createElement('canvas');
      c.width = Math.max(1, w);
      c.height = Math.max(1, h);
      return c;
    },
    // Where the game's screen sits on the canvas: as large as fits, centred.
    fit: function (w, h) {
      const cw = TVW.canvas.width, ch = TVW.canvas.height;
      TVW.scale = Math.min(cw / w, ch / h);
      TVW.ox = Math.round((cw - w * TVW.scale) / 2);
      TVW.oy = Math.round((ch - h * TVW.scale) / 2);
    },
    base: function () {
      if (TVW.kept) TVW.ctx.setTransform(1, 0, 0, 1, 0, 0);
      else TVW.ctx.setTransform(TVW.scale, 0, 0, TVW.scale, TVW.ox, TVW.oy);
    },
    tint: function (id, rgb) {
      const key = id * 16777216 + rgb;
      let c = TVW.tinted.get(key);
      if (c) return c;
      const img = TVW.images[id];
      c = TVW.makeCanvas(img.width, img.height);
      const x = c.getContext('2d');
      x.drawImage(img, 0, 0);
      // Multiplies the colours as a texture's colour mod does, keeping the alpha.
      x.globalCompositeOperation = 'multiply';
      x.fillStyle = TVW.style(rgb * 256 + 255);
      x.fillRect(0, 0, c.width, c.height);
      x.globalCompositeOperation = 'destination-in';
      x.drawImage(img, 0, 0);
      if (TVW.tinted.size > 256) TVW.tinted.clear();
      TVW.tinted.set(key, c);
      return c;
    },
  },

  $TVW__postset: 'Module["tvView"] = TVW;',
  tvw_begin__deps: ['$TVW'],
  tvw_begin: function (w, h, clear) {
    if (!TVW.canvas) {
      TVW.tinted = new Map();
      TVW.styles = new Map();
      TVW.canvas = Module['canvas'];
      TVW.page = TVW.canvas.getContext('2d', { alpha: false });
      if (!TVW.ctx) TVW.ctx = TVW.page;
    }
    TVW.w = w;
    TVW.h = h;
    TVW.fit(w, h);
    if (!TVW.kept) {
      // Only the game's screen, in whole pixels, is drawn on: the bars around it stay
      // as a resize left them (black), so they cost nothing per frame.
      const p = TVW.page, x0 = TVW.ox, y0 = TVW.oy;
      const x1 = Math.min(TVW.canvas.width, Math.ceil(x0 + w * TVW.scale));
      const y1 = Math.min(TVW.canvas.height, Math.ceil(y0 + h * TVW.scale));
      p.save();
      p.setTransform(1, 0, 0, 1, 0, 0);
      p.beginPath();
      p.rect(x0, y0, x1 - x0, y1 - y0);
      p.clip();
      p.globalAlpha = 1;
      p.fillStyle = TVW.style(clear | 255);
      p.fillRect(x0, y0, x1 - x0, y1 - y0);
      TVW.base();
      return;
    }
    if (TVW.kept.width !== w || TVW.kept.height !== h) {
      TVW.kept.width = w;
      TVW.kept.height = h;
    }
    TVW.base();
    TVW.ctx.globalAlpha = 1;
    TVW.ctx.fillStyle = TVW.style(clear | 255);
    TVW.ctx.fillRect(0, 0, w, h);
  },

  tvw_end__deps: ['$TVW'],
  tvw_end: function () {
    if (!TVW.kept) {
      TVW.page.restore();
      return;
    }
    const p = TVW.page;
    p.setTransform(1, 0, 0, 1, 0, 0);
    p.fillStyle = '#000';
    p.fillRect(0, 0, TVW.canvas.width, TVW.canvas.height);
    p.drawImage(TVW.kept, TVW.ox, TVW.oy, TVW.kept.width * TVW.scale, TVW.kept.height * TVW.scale);
  },

  tvw_snapshot__deps: ['$TVW'],
  tvw_snapshot: function () {
    TVW.kept = TVW.makeCanvas(1, 1);
    TVW.ctx = TVW.kept.getContext('2d', { alpha: false });
    Module['keptFrame'] = TVW.kept;
  },

  tvw_sprite_image__deps: ['$TVW'],
  tvw_sprite_image: function (id, ptr, w, h) {
    const c = TVW.makeCanvas(w, h);
    const x = c.getContext('2d');
    const data = x.createImageData(w, h);
    const src = HEAPU32.subarray(ptr >> 2, (ptr >> 2) + w * h), dst = new Uint32Array(data.data.buffer);
    // 0xAARRGGBB words to the image's R, G, B, A bytes (0xAABBGGRR read as a word).
    for (let i = 0; i < src.length; ++i) {
      const v = src[i];
      dst[i] = (v & 0xff00ff00) | ((v >>> 16) & 0xff) | ((v & 0xff) << 16);
    }
    x.putImageData(data, 0, 0);
    TVW.images[id] = c;
    for (const key of TVW.tinted.keys()) if (Math.floor(key / 16777216) === id) TVW.tinted.delete(key);
  },

  tvw_sprite__deps: ['$TVW'],
  tvw_sprite: function (id, cx, cy, w, h, rot, tint) {
    const rgb = tint >>> 8;
    const img = rgb === 0xffffff ? TVW.images[id] : TVW.tint(id, rgb);
    const x = TVW.ctx;
    x.globalAlpha = (tint & 255) / 255;
    const aw = Math.abs(w), ah = Math.abs(h);
    if (rot === 0 && w > 0 && h > 0) {
      x.drawImage(img, cx - aw / 2, cy - ah / 2, aw, ah);
    } else {
      x.translate(cx, cy);
      if (rot !== 0) x.rotate(rot * Math.PI / 180);
      x.scale(w < 0 ? -1 : 1, h < 0 ? -1 : 1);
      x.drawImage(img, -aw / 2, -ah / 2, aw, ah);
      TVW.base();
    }
  },

  tvw_rect__deps: ['$TVW'],
  tvw_rect: function (x, y, w, h, rgba) {
    TVW.ctx.globalAlpha = 1;
    TVW.ctx.fillStyle = TVW.style(rgba);
    TVW.ctx.fillRect(x, y, w, h);
  },

  tvw_measure__deps: ['$TVW'],
  tvw_measure: function (ptr, bytes, px, bold) {
    if (!TVW.measurer) TVW.measurer = TVW.makeCanvas(1, 1).getContext('2d');
    const f = TVW.font(px, bold);
    if (f !== TVW.measureFont) {
      TVW.measurer.font = f;
      TVW.measurer.fontKerning = 'none';
      TVW.measureFont = f;
    }
    return Math.round(TVW.measurer.measureText(UTF8ToString(ptr, bytes)).width);
  },

  tvw_text_begin__deps: ['$TVW'],
  tvw_text_begin: function (slot, w, h, px, bold) {
    let c = TVW.texts[slot];
    if (!c) c = TVW.texts[slot] = TVW.makeCanvas(w, h);
    if (c.width !== w || c.height !== h) {
      c.width = w;
      c.height = h;
    }
    const x = c.getContext('2d');
    x.clearRect(0, 0, w, h);
    x.font = TVW.font(px, bold);
    // Letters at their own advances, as the desktop's font library sets them.
    x.fontKerning = 'none';
    x.textBaseline = 'alphabetic';
  },

  tvw_text_run__deps: ['$TVW'],
  tvw_text_run: function (slot, left, baseline, ptr, bytes, rgba) {
    const x = TVW.texts[slot].getContext('2d');
    x.fillStyle = TVW.style(rgba);
    x.fillText(UTF8ToString(ptr, bytes), left, baseline);
  },

  tvw_text__deps: ['$TVW'],
  tvw_text: function (slot, left, top, alpha) {
    const c = TVW.texts[slot];
    if (!c) return;
    TVW.ctx.globalAlpha = alpha / 255;
    TVW.ctx.drawImage(c, left, top);
  },

  // A buzz of the phone where the browser has one; a refusal (no user gesture yet, a
  // desktop) costs nothing.
  tvw_vibrate: function (ms) {
    if (typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function') {
      try { navigator.vibrate(ms); } catch (e) {}
    }
  },

  tvw_text_free__deps: ['$TVW'],
  tvw_text_free: function (slot) {
    const c = TVW.texts[slot];
    if (c) c.width = c.height = 1;
  },

  // Sound. The context is made at the first touch (Module.tvAudio.unlock), as browsers
  // want; until then a looping voice waits and a short one is let go.
  $TVA: {
    ctx: null,
    pcm: [],       // buffer -> Float32Array
    buffers: [],   // buffer -> AudioBuffer
    voices: null,      // made at the first clip, as above
    next: 1,

    buffer: function (b) {
      let ab = TVA.buffers[b];
      if (!ab) {
        const pcm = TVA.pcm[b];
        ab = TVA.ctx.createBuffer(1, pcm.samples.length, pcm.rate);
        ab.copyToChannel(pcm.samples, 0);
        TVA.buffers[b] = ab;
      }
      return ab;
    },
    play: function (v) {
      const ab = TVA.buffer(v.buffer);
      v.gainNode = TVA.ctx.createGain();
      v.gainNode.gain.value = v.gain;
      v.gainNode.connect(TVA.ctx.destination);
      v.node = TVA.ctx.createBufferSource();
      v.node.buffer = ab;
      v.node.loop = v.loop;
      v.node.connect(v.gainNode);
      v.node.onended = function () { if (!v.loop && !v.paused) TVA.voices.delete(v.id); };
      const at = v.loop ? v.offset % ab.duration : v.offset;
      if (!v.loop && at >= ab.duration) { TVA.voices.delete(v.id); return; }
      v.startedAt = TVA.ctx.currentTime - at;
      v.node.start(0, at);
    },
    halt: function (v) {
      if (!v.node) return;
      v.node.onended = null;
      try { v.node.stop(); } catch (e) {}
      v.node.disconnect();
      v.gainNode.disconnect();
      v.node = v.gainNode = null;
    },
    unlock: function () {
      if (!TVA.ctx) {
        const AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return;
        TVA.ctx = new AC();
      }
      if (TVA.ctx.state === 'suspended') TVA.ctx.resume().catch(function () {});
      if (TVA.voices) for (const v of TVA.voices.values()) if (!v.node && !v.paused) TVA.play(v);
    },
  },

  $TVA__postset: 'Module["tvAudio"] = TVA;',
  tva_buffer__deps: ['$TVA'],
  tva_buffer: function (b, ptr, count, rate) {
    const src = HEAP16.subarray(ptr >> 1, (ptr >> 1) + count);
    if (!TVA.voices) TVA.voices = new Map();
    const samples = new Float32Array(count);
    for (let i = 0; i < count; ++i) samples[i] = src[i] / 32768;
    TVA.pcm[b] = { samples: samples, rate: rate };
  },

  tva_start__deps: ['$TVA'],
  tva_start: function (b, loop, gain) {
    if (!TVA.pcm[b]) return -1;
    if (!TVA.ctx && !loop) return -1;
    const v = { id: TVA.next++, buffer: b, loop: !!loop, gain: gain, paused: false, offset: 0, node: null,
                gainNode: null, startedAt: 0 };
    TVA.voices.set(v.id, v);
    if (TVA.ctx) TVA.play(v);
    return v.id;
  },

  tva_gain__deps: ['$TVA'],
  tva_gain: function (id, gain) {
    const v = TVA.voices.get(id);
    if (!v || v.gain === gain) return;
    v.gain = gain;
    if (v.gainNode) v.gainNode.gain.value = gain;
  },

  tva_pause__deps: ['$TVA'],
  tva_pause: function (id, paused) {
    const v = TVA.voices.get(id);
    if (!v || v.paused === !!paused) return;
    v.paused = !!paused;
    if (paused) {
      if (v.node) v.offset = TVA.ctx.currentTime - v.startedAt;
      TVA.halt(v);
    } else if (TVA.ctx) {
      TVA.play(v);
    }
  },

  tva_stop__deps: ['$TVA'],
  tva_stop: function (id) {
    const v = TVA.voices.get(id);
    if (!v) return;
    TVA.halt(v);
    TVA.voices.delete(id);
  },

  // The game services' requests (FetchTransport): the browser's fetch in place of
  // sockets. The token goes as a bearer header and the page sends no cookies, so
  // another site cannot act for the player. Every request is answered once, with
  // status 0 when the server was not reached, from the event loop between frames.
  $TVS: {
    forgotten: null,  // ids whose answers nobody waits for (a Set, made at the first)
    answer: function (id, status, text) {
      if (TVS.forgotten && TVS.forgotten.delete(id)) return;
      const bytes = lengthBytesUTF8(text) + 1, ptr = _malloc(bytes);
      stringToUTF8(text, ptr, bytes);
      Module['_tv_web_services_answer'](id, status, ptr);
      _free(ptr);
    },
  },

  tvs_fetch__deps: ['$TVS', 'malloc', 'free'],
  tvs_fetch: function (id, url, method, body, token) {
    const m = UTF8ToString(method), headers = {}, init = { method: m, headers: headers, mode: 'cors',
                                                           credentials: 'omit', cache: 'no-store' };
    const t = UTF8ToString(token);
    if (t) headers['Authorization'] = 'Bearer ' + t;
    if (m !== 'GET') {
      headers['Content-Type'] = 'application/json';
      init.body = UTF8ToString(body);
    }
    const to = UTF8ToString(url);
    // Sent once what the game stored until now (this frame's best, the outbox's copy
    // of this request) is on the browser's disk: a server never holds what a killed
    // browser lost. The page saves at the end of the frame, before this runs.
    const kept = Module['tvKept'] ? Promise.resolve().then(Module['tvKept']) : Promise.resolve();
    let status = 0;
    kept.then(function () {
      // A score report waits for its run to be played again on the server.
      if (typeof AbortController !== 'undefined') {
        const abort = new AbortController();
        setTimeout(function () { abort.abort(); }, 20000);
        init.signal = abort.signal;
      }
      return fetch(to, init);
    })
      .then(function (r) { status = r.status; return r.text(); })
      .then(function (text) { TVS.answer(id, status, text); },
            function () { TVS.answer(id, 0, ''); });
  },

  tvs_forget__deps: ['$TVS'],
  tvs_forget: function (id) {
    if (!TVS.forgotten) TVS.forgotten = new Set();
    TVS.forgotten.add(id);
  },
});
