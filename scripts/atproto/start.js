// Starts a DID PLC directory (in memory) and an AT Protocol personal data server for Sorv's live
// social tests, both listening on 127.0.0.1 only, with their data in a temporary folder.
// Creates one account with an app password and prints one JSON line with everything the tests
// need, then keeps running until it is killed.
'use strict'
const fs = require('node:fs')
const net = require('node:net')
const os = require('node:os')
const path = require('node:path')
const crypto = require('node:crypto')
const { PlcServer, Database: PlcDatabase } = require('@did-plc/server')
const pdsLib = require('@atproto/pds')
const { Secp256k1Keypair } = require('@atproto/crypto')

const freePort = () =>
  new Promise((resolve, reject) => {
    const s = net.createServer()
    s.once('error', reject)
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address()
      s.close(() => resolve(port))
    })
  })

const listenLocal = (app, port) =>
  new Promise((resolve, reject) => {
    const server = app.listen(port, '127.0.0.1')
    server.once('listening', () => resolve(server))
    server.once('error', reject)
  })

const post = async (url, body, headers = {}) => {
  const res = await fetch(url, {
    method: 'POST',
    headers: { 'content-type': 'application/json', ...headers },
    body: JSON.stringify(body),
  })
  const json = await res.json()
  if (!res.ok) throw new Error(`${url}: ${res.status} ${JSON.stringify(json)}`)
  return json
}

async function main() {
  const dataDir = process.env.SORV_ATPROTO_DATA || fs.mkdtempSync(path.join(os.tmpdir(), 'sorv-atproto-'))
  const blobLimit = Number(process.env.SORV_ATPROTO_BLOB_LIMIT || 5 * 1024 * 1024)

  const plc = PlcServer.create({ db: PlcDatabase.mock(), port: 0 })
  const plcServer = await listenLocal(plc.app, 0)
  plc.server = plcServer
  const plcUrl = `http://localhost:${plcServer.address().port}`

  const pdsPort = await freePort()
  const rotation = await Secp256k1Keypair.create({ exportable: true })
  const env = {
    port: pdsPort,
    hostname: 'localhost',
    devMode: true,
    didPlcUrl: plcUrl,
    inviteRequired: false,
    serviceHandleDomains: ['.test'],
    dataDirectory: dataDir,
    blobstoreDiskLocation: path.join(dataDir, 'blobs'),
    blobstoreDiskTmpLocation: path.join(dataDir, 'blobs-tmp'),
    blobUploadLimit: blobLimit,
    jwtSecret: crypto.randomBytes(32).toString('hex'),
    adminPassword: crypto.randomBytes(16).toString('hex'),
    plcRotationKeyK256PrivateKeyHex: Buffer.from(await rotation.export()).toString('hex'),
    rateLimitsEnabled: false,
    crawlers: [],
  }
  const pds = await pdsLib.PDS.create(pdsLib.envToCfg(env), pdsLib.envToSecrets(env))
  await pds.ctx.sequencer.start()
  pds.server = await listenLocal(pds.app, pdsPort)
  const pdsUrl = `http://localhost:${pdsPort}`

  // One account for the tests, signed in by an app password as a user would.
  const handle = process.env.SORV_ATPROTO_HANDLE || 'sorv-tester.test'
  const password = crypto.randomBytes(12).toString('hex')
  const account = await post(`${pdsUrl}/xrpc/com.atproto.server.createAccount`, {
    handle,
    email: 'tester@sorv.test',
    password,
  })
  const appPassword = await post(
    `${pdsUrl}/xrpc/com.atproto.server.createAppPassword`,
    { name: 'sorv-tests' },
    { authorization: `Bearer ${account.accessJwt}` },
  )

  process.stdout.write(
    JSON.stringify({
      pdsUrl,
      plcUrl,
      handle,
      did: account.did,
      appPassword: appPassword.password,
      blobLimit,
      dataDir,
    }) + '\n',
  )

  const stop = async () => {
    try { await pds.destroy() } catch {}
    try { plcServer.close() } catch {}
    if (!process.env.SORV_ATPROTO_DATA) fs.rmSync(dataDir, { recursive: true, force: true })
    process.exit(0)
  }
  process.on('SIGTERM', stop)
  process.on('SIGINT', stop)
}

main().catch((err) => {
  process.stderr.write(`atproto rig: ${err && err.stack ? err.stack : err}\n`)
  process.exit(1)
})
