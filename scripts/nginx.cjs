// Starts nginx with the repository's configuration (scripts/nginx.sh) serving a built
// site over plain HTTP on a free port of 127.0.0.1, for the browser tests and benches:
// const n = await startNginx(prefix, site); n.url; await n.stop().
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const path = require('node:path');

const script = path.join(__dirname, 'nginx.sh');

const freePort = () => new Promise((resolve, reject) => {
  const s = net.createServer().once('error', reject).listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});

const answers = (port) => new Promise((resolve) => {
  http.get({ host: '127.0.0.1', port, path: '/', timeout: 1000 }, (res) => { res.resume(); resolve(true); })
    .on('error', () => resolve(false)).on('timeout', function () { this.destroy(); });
});

async function startOnce(prefix, site) {
  const port = await freePort();
  const run = '. "$0" && nginx_render "$1" "$2" "" "" "$3" && nginx_run "$1"';
  const child = spawn('bash', ['-c', run, script, path.resolve(prefix), '127.0.0.1:' + port, path.resolve(site)],
                      { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '', exited = null;
  child.stderr.on('data', (d) => { stderr += d; });
  const gone = new Promise((resolve) => child.once('exit', (code, signal) => { exited = code ?? signal; resolve(); }));
  const stop = async () => {
    if (exited === null) child.kill('SIGTERM');
    await gone;
  };
  process.once('exit', () => { if (exited === null) child.kill('SIGKILL'); });
  for (let i = 0; i < 100 && exited === null; ++i) {
    if (await answers(port)) return { url: 'http://127.0.0.1:' + port + '/', port, stop };
    await new Promise((r) => setTimeout(r, 50));
  }
  await stop();
  const log = path.join(prefix, 'logs/error.log');
  const said = stderr + (fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : '');
  // The port was taken between the look and nginx's bind: another one is tried.
  if (/Address already in use/.test(said)) return null;
  throw new Error('nginx did not start (' + exited + '): ' + said.trim());
}

async function startNginx(prefix, site) {
  for (let i = 0; i < 5; ++i) {
    const n = await startOnce(prefix, site);
    if (n) return n;
  }
  throw new Error('nginx found no free port on 127.0.0.1');
}

module.exports = { startNginx };
