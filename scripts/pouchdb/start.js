// Starts pouchdb-server in memory on 127.0.0.1 at a free port, leaves the "admin party" by
// making one server admin, and prints {url, admin, adminPassword} as one JSON line once it
// answers. Its config and log files go to the current folder (the rig's).
const http = require('http');
const net = require('net');
const crypto = require('crypto');
const { spawn } = require('child_process');
const path = require('path');

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

function request(port, method, urlPath, body, auth) {
  return new Promise((resolve, reject) => {
    const headers = { 'Content-Type': 'application/json' };
    if (auth) headers.Authorization = 'Basic ' + Buffer.from(auth).toString('base64');
    const req = http.request({ host: '127.0.0.1', port, method, path: urlPath, headers }, (res) => {
      let data = '';
      res.on('data', (c) => (data += c));
      res.on('end', () => resolve({ status: res.statusCode, body: data }));
    });
    req.on('error', reject);
    if (body !== undefined) req.write(JSON.stringify(body));
    req.end();
  });
}

async function main() {
  const port = await freePort();
  const bin = path.join(__dirname, 'node_modules', 'pouchdb-server', 'bin', 'pouchdb-server');
  const child = spawn(process.execPath, [bin, '--in-memory', '--host', '127.0.0.1', '--port', String(port)], {
    stdio: ['ignore', 2, 2],
  });
  // The server lives and dies with this process, which the rig stops by its PID.
  for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => { child.kill(signal); process.exit(0); });
  child.on('exit', (code) => process.exit(code ?? 1));

  let up = false;
  for (let i = 0; i < 300 && !up; i++) {
    try { up = (await request(port, 'GET', '/')).status === 200; } catch { await new Promise((r) => setTimeout(r, 100)); }
  }
  if (!up) { child.kill(); process.exit(1); }
  const admin = 'sorvadmin';
  const adminPassword = crypto.randomBytes(16).toString('hex');
  const made = await request(port, 'PUT', `/_config/admins/${admin}`, adminPassword);
  if (made.status !== 200) { console.error('making the admin failed: ' + made.body); child.kill(); process.exit(1); }
  process.stdout.write(JSON.stringify({ url: `http://127.0.0.1:${port}`, admin, adminPassword }) + '\n');
}

main().catch(() => process.exit(1));
