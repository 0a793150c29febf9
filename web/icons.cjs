// Writes the home-screen icons into the folder given: node icons.js DIR (built from
// web/icons.cpp, with this file after the module's own code). PNG with the pixels deflated by node's zlib.
(function () {
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const CRC = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});
function crc32(buf) {
  let c = -1;
  for (const b of buf) c = CRC[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}
// argb: 0xAARRGGBB words, row by row from the top.
function png(argb, size) {
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; ++y)
    for (let x = 0; x < size; ++x) {
      const p = argb[y * size + x], o = y * (size * 4 + 1) + 1 + x * 4;
      raw[o] = (p >>> 16) & 255;
      raw[o + 1] = (p >>> 8) & 255;
      raw[o + 2] = p & 255;
      raw[o + 3] = p >>> 24;
    }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
                        chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}

Module.onRuntimeInitialized = () => {
  const dir = process.argv[2];
  fs.mkdirSync(dir, { recursive: true });
  // Plain loops: the build's JavaScript minifier mangles destructuring here.
  const icons = [['icon-32', 32, 0], ['icon-192', 192, 0], ['icon-512', 512, 0], ['icon-maskable-512', 512, 1]];
  for (let i = 0; i < icons.length; ++i) {
    const name = icons[i][0], size = icons[i][1], maskable = icons[i][2];
    const ptr = Module._tv_icon(size, maskable);
    const argb = new Uint32Array(Module.HEAPU8.buffer, ptr, size * size).slice();
    fs.writeFileSync(path.join(dir, name + '.png'), png(argb, size));
  }
};
})();
