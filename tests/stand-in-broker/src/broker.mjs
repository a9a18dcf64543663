// The stand-in broker: a loopback HTTP service that answers the application's calls with the
// records it expects, keeps no credentials and holds every list empty. Started by
// scripts/local-service.mjs with the controller's environment; logs go to its standard output.
import crypto from 'node:crypto';
import http from 'node:http';
import {
  SERVICE_NAME,
  brokerEntrypoint,
  displayPath,
  readBootstrapSecret,
  readServiceConfig,
  removeRunLock,
  writeRunLock,
} from './service.mjs';

const SESSION_TTL_SECONDS = 3600;
const MAX_BODY_BYTES = 16 * 1024;
const INVALID_SESSION = 'Invalid or expired local operator session';

function log(message) {
  process.stdout.write(`${new Date().toISOString()} ${message}\n`);
}

const digest = (text) => crypto.createHash('sha256').update(text, 'utf8').digest();

class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

const config = readServiceConfig();
const secret = readBootstrapSecret(config.stateDir);
if (secret === null) {
  log(`no usable operator unlock file in ${config.stateDir}`);
  process.exit(1);
}
// Compared as digests so the comparison takes the same time whatever the length of the guess.
const secretDigest = digest(secret);
// Sessions are kept by the digest of their id, with their expiry time in milliseconds.
const sessions = new Map();

function pruneSessions(now = Date.now()) {
  for (const [key, expiresAt] of sessions) if (expiresAt <= now) sessions.delete(key);
}

function requireSession(request) {
  pruneSessions();
  const sessionId = request.headers['x-orv-operator-session'];
  if (typeof sessionId !== 'string' || !sessions.has(digest(sessionId).toString('hex'))) {
    throw new HttpError(401, INVALID_SESSION);
  }
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    request.on('data', (chunk) => {
      size += chunk.length;
      if (size <= MAX_BODY_BYTES) chunks.push(chunk);
    });
    request.on('end', () => {
      if (size > MAX_BODY_BYTES) reject(new HttpError(413, 'Request body too large'));
      else resolve(Buffer.concat(chunks).toString('utf8'));
    });
    request.on('error', reject);
  });
}

async function mintSession(request) {
  const presented = request.headers['x-orv-operator-bootstrap'];
  if (typeof presented !== 'string' || !crypto.timingSafeEqual(digest(presented), secretDigest)) {
    throw new HttpError(401, 'Invalid operator unlock secret');
  }
  const body = await readBody(request);
  if (body.trim() !== '') {
    let parsed = null;
    try {
      parsed = JSON.parse(body);
    } catch {
      // Answered below.
    }
    if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) {
      throw new HttpError(400, 'Request body must be a JSON object');
    }
  }
  pruneSessions();
  const sessionId = crypto.randomBytes(32).toString('hex');
  const expiresAt = Date.now() + SESSION_TTL_SECONDS * 1000;
  sessions.set(digest(sessionId).toString('hex'), expiresAt);
  log('operator session minted');
  return { sessionId, expiresAt: new Date(expiresAt).toISOString() };
}

function posture() {
  return {
    bindMode: 'loopback',
    workerMode: 'inline',
    loopbackOnly: true,
    brokerUrl: config.brokerUrl,
    brokerPort: config.port,
    runtimeLane: config.runtimeLane,
    serviceLabel: config.serviceLabel,
    appBundleId: config.appBundleId,
    stateDir: config.stateDir,
    profileStoreDir: config.profileStoreDir,
    logDir: config.logDir,
    applicationSupportRoot: config.applicationSupportRoot,
    // The stand-in has no keychain: its unlock secret is always the owner-only file.
    keychainMode: 'file',
    operatorBootstrapMode: 'file',
    buildId: config.buildId,
    buildChannel: config.buildChannel,
    serviceRoot: config.serviceRoot,
    serviceRootDisplay: displayPath(config.serviceRoot),
    entrypoint: brokerEntrypoint,
    trustedAppPaths: config.trustedAppPaths,
    // Lets the service script tell which process answers on the port.
    pid: process.pid,
  };
}

function operatorStatus() {
  pruneSessions();
  return { enabled: true, activeSessions: sessions.size, sessionTtlSeconds: SESSION_TTL_SECONDS, unlockMethod: 'local-file' };
}

const emptyList = (key) => () => ({ [key]: [] });

// Routes by "METHOD path"; `session` marks those that need an operator session.
const routes = new Map([
  ['GET /health', { answer: () => ({ ok: true, service: SERVICE_NAME, vault: 'unlocked' }) }],
  ['GET /v1/local-posture', { answer: posture }],
  ['GET /v1/operator/status', { answer: operatorStatus }],
  ['POST /v1/operator/session', { answer: mintSession }],
  ['GET /v1/connectors', { session: true, answer: emptyList('connectors') }],
  ['GET /v1/approvals', { session: true, answer: emptyList('approvals') }],
  ['GET /v1/connections', { session: true, answer: emptyList('connections') }],
  ['GET /v1/master-keys', { session: true, answer: emptyList('keys') }],
  ['GET /v1/proxy/profiles', { session: true, answer: emptyList('profiles') }],
  ['GET /v1/proxy/services', { session: true, answer: emptyList('services') }],
  ['GET /v1/audit', { session: true, answer: emptyList('events') }],
  ['GET /v1/proof/latest', { session: true, answer: () => ({ available: false, artifact: '', proof: null }) }],
]);
const knownPaths = new Set([...routes.keys()].map((key) => key.slice(key.indexOf(' ') + 1)));

// Only requests addressed to the loopback listener itself are served, so a web page that rebinds
// its own host name to 127.0.0.1 cannot read the broker's answers.
const acceptedHosts = new Set(['127.0.0.1', 'localhost', '[::1]'].map((host) => `${host}:${config.port}`));

async function handle(request) {
  if (!acceptedHosts.has((request.headers.host ?? '').toLowerCase())) {
    throw new HttpError(403, 'Requests must be addressed to the loopback broker');
  }
  const { pathname } = new URL(request.url, config.brokerUrl);
  const route = routes.get(`${request.method} ${pathname}`);
  if (route === undefined) {
    throw knownPaths.has(pathname) ? new HttpError(405, 'Method not allowed') : new HttpError(404, `No route for ${pathname}`);
  }
  if (route.session) requireSession(request);
  return route.answer(request);
}

function send(response, status, record) {
  const body = JSON.stringify(record);
  response.writeHead(status, {
    'content-type': 'application/json; charset=utf-8',
    'content-length': Buffer.byteLength(body),
    'cache-control': 'no-store',
  });
  response.end(body);
}

const server = http.createServer((request, response) => {
  handle(request).then(
    (record) => send(response, 200, record),
    (error) => {
      if (!(error instanceof HttpError)) log(`request failed: ${error.stack ?? error}`);
      const status = error instanceof HttpError ? error.status : 500;
      send(response, status, { error: error instanceof HttpError ? error.message : 'Internal broker error' });
    },
  );
});

server.on('error', (error) => {
  log(`cannot listen on ${config.brokerUrl}: ${error.message}`);
  process.exit(1);
});

server.listen({ host: '127.0.0.1', port: config.port }, () => {
  writeRunLock(config.stateRoot, { buildId: config.buildId, pid: process.pid, startedAt: new Date().toISOString() });
  log(`${SERVICE_NAME} stand-in ${config.buildId} listening on ${config.brokerUrl}`);
});

function shutDown(signal) {
  log(`stopping on ${signal}`);
  removeRunLock(config.stateRoot, process.pid);
  server.close(() => process.exit(0));
  server.closeAllConnections();
}
process.on('SIGTERM', shutDown);
process.on('SIGINT', shutDown);
