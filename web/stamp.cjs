// Finishes the built site (scripts/web.sh runs it): every file but the page, the
// manifest and the service worker takes its content's hash into its name
// (app.0123456789ab.wasm), so a host can keep it for a year without asking again;
// every reference to it follows; and the service worker gets the list of files to
// keep offline and the build's version.
//   node web/stamp.cjs SITE
'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const site = path.resolve(process.argv[2]);
// These keep their names: players reach them by name, and the host revalidates them.
const KEPT = ['index.html', 'manifest.webmanifest', 'sw.js'];
const TEXT = /\.(html|js|webmanifest)$/;
const hash = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

const files = fs.readdirSync(site, { recursive: true }).map((f) => f.split(path.sep).join('/'))
  .filter((f) => fs.statSync(path.join(site, f)).isFile()).sort();
const renamed = new Map();
const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// Each name as a whole (not a part of a longer one) becomes its new name.
function rewrite(text) {
  for (const [from, to] of renamed) text = text.replace(new RegExp('(?<![\\w./-])' + escape(from) + '(?![\\w.-])', 'g'), to);
  return text;
}
// Pictures, fonts and the wasm name nothing, so they go first; then the scripts that
// name them; then the kept files, which name everything.
const named = files.filter((f) => !KEPT.includes(f));
for (const f of [...named.filter((f) => !TEXT.test(f)), ...named.filter((f) => TEXT.test(f))]) {
  const file = path.join(site, f);
  if (TEXT.test(f)) fs.writeFileSync(file, rewrite(fs.readFileSync(file, 'utf8')));
  const ext = path.extname(f);
  const to = f.slice(0, -ext.length) + '.' + hash(fs.readFileSync(file)).slice(0, 12) + ext;
  fs.renameSync(file, path.join(site, to));
  renamed.set(f, to);
}
// The page describes the game in the manifest's words.
const { description } = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest'), 'utf8'));
const html = (s) => s.replace(/[&<>"]/g, (c) => `&#${c.charCodeAt(0)};`);
for (const f of KEPT.filter((k) => k !== 'sw.js' && files.includes(k))) {
  const file = path.join(site, f);
  fs.writeFileSync(file, rewrite(fs.readFileSync(file, 'utf8')).replaceAll('@DESCRIPTION@', html(description)));
}

// The offline cache: every file of the site under the build's own version, so a new
// build replaces the old cache whole. The page is kept once, as './' (the worker answers
// for index.html from it), so the install does not fetch it a second time.
const list = ['./', ...files.filter((f) => f !== 'sw.js' && f !== 'index.html').map((f) => renamed.get(f) || f)];
const version = hash(list.map((f) => f === './' ? '' : f + ':' + hash(fs.readFileSync(path.join(site, f)))).join('\n')).slice(0, 16);
const worker = fs.readFileSync(path.join(__dirname, 'sw.js'), 'utf8')
  .replace('@VERSION@', version).replace('@FILES@', list.map((f) => `'${f}'`).join(', '));
fs.writeFileSync(path.join(site, 'sw.js'), worker);
