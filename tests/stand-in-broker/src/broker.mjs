// The stand-in broker: a loopback HTTP service that answers the application's calls with the
// records it expects. It keeps its vault, connections, agent keys, approvals, proxies and audit
// log in one owner-only state file, and no credential in the clear. Started by
// scripts/local-service.mjs with the controller's environment; logs go to its standard output.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { ConnectionLimit, descriptorLimit } from './connections.mjs';
import {
  ClientGone,
  HtmlPage,
  HttpError,
  isJSONRequest,
  parseJSONObject,
  parseTarget,
  readBody,
  send,
  sendHtml,
} from './http.mjs';
import { BrokerLog } from './log.mjs';
import { Reply, operatorRoutes } from './operator.mjs';
import { randomId } from './secrets.mjs';
import {
  SERVICE_NAME,
  brokerEntrypoint,
  brokerStateFile,
  displayPath,
  millisecondsSetting,
  readBootstrapSecret,
  readServiceConfig,
  removeRunLock,
  wholeNumberSetting,
  writeRunLock,
} from './service.mjs';
import { BrokerStore, MAX_AUDIT_EVENTS, loadState } from './store.mjs';
import {
  GUESS_DELAY_MS,
  INVALID_SESSION,
  MAX_WAITING_TRIES,
  OperatorSessions,
  SESSION_TTL_SECONDS,
  vaultRoutes,
} from './vault.mjs';

// Large enough for a restored backup, small enough that no request can fill the memory.
const MAX_BODY_BYTES = 256 * 1024;
// Descriptors kept free of connections, for the state file, the log and node itself.
const RESERVED_DESCRIPTORS = 64;
// More than the console and its dashboard ever open at once.
const MAX_CONNECTIONS = 1000;

// How long a connection may take to send its request's head, and may stay idle between requests;
// and how long it may then take to send the body, which the console sends with its head.
const HEADER_TIMEOUT_MS = Math.max(100, millisecondsSetting('ORV_STAND_IN_HEADER_TIMEOUT_MS', 5000));
const BODY_TIMEOUT_MS = Math.max(100, millisecondsSetting('ORV_STAND_IN_BODY_TIMEOUT_MS', 1000));
// The log is started again past this size, keeping the one before.
const MAX_LOG_BYTES = Math.max(4096, wholeNumberSetting('ORV_STAND_IN_LOG_MAX_BYTES', 8 * 1024 * 1024));

const config = readServiceConfig();
const brokerLog = new BrokerLog({ file: path.join(config.logDir, 'broker.log'), maxBytes: MAX_LOG_BYTES });
const log = (message) => brokerLog.line(message);
const unlockSecret = readBootstrapSecret(config.stateDir);
if (unlockSecret === null) {
  log(`no usable operator unlock file in ${config.stateDir}`);
  process.exit(1);
}
const stateFile = brokerStateFile(config);
const loaded = loadState(stateFile);
if (loaded.setAside !== null)
  log(`set aside the unreadable state file as ${loaded.setAside}; starting with a new vault`);
const store = new BrokerStore(stateFile, loaded.state, {
  maxAuditEvents: wholeNumberSetting('ORV_STAND_IN_AUDIT_EVENTS', MAX_AUDIT_EVENTS),
});
const sessions = new OperatorSessions();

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
  return {
    enabled: true,
    activeSessions: sessions.count,
    sessionTtlSeconds: SESSION_TTL_SECONDS,
    unlockMethod: 'local-file',
  };
}

// The dashboard the application shows: one self-contained page, read once.
const dashboardPage = new HtmlPage(fs.readFileSync(new URL('./dashboard.html', import.meta.url), 'utf8'));

// Routes by method and path; a ":name" segment takes any one segment as a parameter, and
// `session` marks the routes that need an operator session.
const routes = [
  { method: 'GET', path: '/', answer: () => dashboardPage },
  { method: 'GET', path: '/health', answer: () => ({ ok: true, service: SERVICE_NAME, vault: store.vault }) },
  { method: 'GET', path: '/v1/local-posture', answer: posture },
  { method: 'GET', path: '/v1/operator/status', answer: operatorStatus },
  ...vaultRoutes({
    store,
    sessions,
    unlockSecret,
    log: brokerLog,
    guessDelayMs: millisecondsSetting('ORV_STAND_IN_GUESS_DELAY_MS', GUESS_DELAY_MS),
    maxWaitingTries: wholeNumberSetting('ORV_STAND_IN_WAITING_TRIES', MAX_WAITING_TRIES),
  }),
  ...operatorRoutes({ store, log: brokerLog }),
].map((route) => ({ ...route, segments: route.path.slice(1).split('/') }));

function findRoute(method, segments) {
  const matches = routes
    .map((route) => ({ route, params: matchSegments(route.segments, segments) }))
    .filter(({ params }) => params !== null);
  if (matches.length === 0) throw new HttpError(404, `No route for /${segments.join('/')}`);
  const match = matches.find(({ route }) => route.method === method);
  if (match === undefined) throw new HttpError(405, 'Method not allowed');
  return match;
}

function matchSegments(pattern, segments) {
  if (pattern.length !== segments.length) return null;
  const params = {};
  for (const [index, part] of pattern.entries()) {
    if (part.startsWith(':')) params[part.slice(1)] = segments[index];
    else if (part !== segments[index]) return null;
  }
  return params;
}

// Only requests addressed to the loopback listener itself are served, so a web page that rebinds
// its own host name to 127.0.0.1 cannot read the broker's answers.
const acceptedHosts = new Set(['127.0.0.1', 'localhost', '[::1]'].map((host) => `${host}:${config.port}`));

// `caller` names the request's connection, and its signal fires once nobody waits for the answer.
async function handle(request, caller) {
  if (!acceptedHosts.has((request.headers.host ?? '').toLowerCase())) {
    throw new HttpError(403, 'Requests must be addressed to the loopback broker');
  }
  const segments = parseTarget(request.url, acceptedHosts);
  const { route, params } = findRoute(request.method, segments);
  if (request.method === 'POST' && !isJSONRequest(request.headers)) {
    throw new HttpError(415, 'Request body must be sent as application/json');
  }
  const bytes = await readBody(request, MAX_BODY_BYTES);
  if (route.session && !sessions.accepts(request.headers['x-orv-operator-session'])) {
    throw new HttpError(401, INVALID_SESSION);
  }
  const body = request.method === 'POST' ? parseJSONObject(bytes) : {};
  return route.answer({ headers: request.headers, params, body, caller, correlationId: randomId('cor_', 6) });
}

// Refusals that leave the request's body unread.
const UNREAD_BODY = new Set([413, 415]);

// A refusal is one line in the log: the method, the status and the answer's text.
const server = http.createServer(
  {
    headersTimeout: HEADER_TIMEOUT_MS,
    requestTimeout: HEADER_TIMEOUT_MS + BODY_TIMEOUT_MS,
    connectionsCheckingInterval: Math.min(1000, Math.floor(Math.min(HEADER_TIMEOUT_MS, BODY_TIMEOUT_MS) / 2)),
  },
  (request, response) => {
    const gone = new AbortController();
    response.once('close', () => {
      if (!response.writableFinished) gone.abort();
    });
    handle(request, { connection: request.socket, signal: gone.signal }).then(
      (answer) => {
        if (answer instanceof HtmlPage) return sendHtml(response, answer);
        if (answer instanceof Reply) return send(response, answer.status, answer.record);
        return send(response, 200, answer);
      },
      (error) => {
        if (error instanceof ClientGone) return response.destroy();
        if (error instanceof HttpError) {
          // Anyone can repeat a refusal at will: each kind is rate-limited in the log.
          brokerLog.limited(
            `refused ${request.method} ${error.status}`,
            `refused ${request.method}: ${error.status} ${JSON.stringify(error.message)}`,
          );
          // A refused body is not read to its end: the connection closes instead.
          return send(response, error.status, { error: error.message }, { close: UNREAD_BODY.has(error.status) });
        }
        log(`request failed: ${error.stack ?? error}`);
        return send(response, 500, { error: 'Internal broker error' });
      },
    );
  },
);
server.keepAliveTimeout = HEADER_TIMEOUT_MS;

// Idle and slow connections cannot take every descriptor: past the limit the one idle or sending a
// body the longest makes room.
new ConnectionLimit({
  limit: Math.max(8, Math.min(MAX_CONNECTIONS, descriptorLimit() - RESERVED_DESCRIPTORS)),
  idleMs: HEADER_TIMEOUT_MS,
}).watch(server);

// Requests the HTTP parser cannot read never reach the handler; they get a 400 and one line. A
// connection that did not send its request in time is closed without a word: a flood of them
// would fill the log.
server.on('clientError', (error, socket) => {
  if (error.code === 'ECONNRESET' || error.code === 'ERR_HTTP_REQUEST_TIMEOUT' || !socket.writable) {
    return socket.destroy();
  }
  brokerLog.limited('unparsed', `refused a request that does not parse (${error.code ?? 'unknown'})`);
  const status = error.code === 'HPE_HEADER_OVERFLOW' ? '431 Request Header Fields Too Large' : '400 Bad Request';
  const body = JSON.stringify({ error: 'Bad request' });
  socket.end(
    `HTTP/1.1 ${status}\r\ncontent-type: application/json; charset=utf-8\r\n` +
      `content-length: ${Buffer.byteLength(body)}\r\nconnection: close\r\n\r\n${body}`,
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
