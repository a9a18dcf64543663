// Service script of the stand-in broker: node scripts/local-service.mjs <word>, where the word
// (the last argument) is install, start, stop, status, open or uninstall. Every word prints the
// service's status record as one JSON line on standard output and exits 0; a command that cannot
// run at all (bad environment, unknown word) says why on standard error and exits non-zero.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {
  SERVICE_NAME,
  ServiceConfigError,
  brokerEntrypoint,
  ensureBootstrapSecret,
  ensurePrivateFolder,
  forgetBrokerState,
  isRegistered,
  millisecondsSetting,
  readRunLock,
  readServiceConfig,
  register,
  removeRunLock,
  unregister,
} from '../src/service.mjs';

const USAGE = 'usage: local-service.mjs install|start|stop|status|open|uninstall';
// Generous: a busy machine can keep a healthy broker from answering for a while, and a probe that
// gives up too early would report it as another program. Tests set their own through the
// environment: shorter polls, and limits stretched on slow machines.
const PROBE_TIMEOUT_MS = millisecondsSetting('ORV_STAND_IN_PROBE_TIMEOUT_MS', 5000);
const START_WAIT_MS = millisecondsSetting('ORV_STAND_IN_START_WAIT_MS', 15000);
// How long a broker has to stop after SIGTERM before it is killed, and as long again to be gone.
const STOP_GRACE_MS = millisecondsSetting('ORV_STAND_IN_STOP_GRACE_MS', 5000);
const STOP_WAIT_MS = 2 * STOP_GRACE_MS;
const POLL_MS = Math.max(1, millisecondsSetting('ORV_STAND_IN_POLL_MS', 100));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function note(message) {
  process.stderr.write(`local-service: ${message}\n`);
}

// The most of an answer a probe reads: a broker's health and posture are a few kilobytes, and
// whatever else answers on the port gets no more.
const MAX_PROBE_ANSWER_BYTES = 64 * 1024;

// One GET on the loopback port, given up once PROBE_TIMEOUT_MS have passed since it began however
// the answer trickles in: { refused } when nothing listens, { ok: false } for anything that is not
// a JSON answer with a 2xx status of at most MAX_PROBE_ANSWER_BYTES, else { ok: true, body }.
function getJSON(port, urlPath) {
  return new Promise((resolve) => {
    let settled = false;
    const settle = (result) => {
      if (settled) return;
      settled = true;
      clearTimeout(deadline);
      request.destroy();
      resolve(result);
    };
    const request = http.get({ host: '127.0.0.1', port, path: urlPath, agent: false }, (response) => {
      const declared = Number(response.headers['content-length']);
      if (declared > MAX_PROBE_ANSWER_BYTES) return settle({ ok: false });
      const chunks = [];
      let size = 0;
      response.on('data', (chunk) => {
        size += chunk.length;
        if (size > MAX_PROBE_ANSWER_BYTES) return settle({ ok: false });
        chunks.push(chunk);
      });
      response.on('end', () => {
        if (response.statusCode < 200 || response.statusCode > 299) return settle({ ok: false });
        try {
          settle({ ok: true, body: JSON.parse(Buffer.concat(chunks).toString('utf8')) });
        } catch {
          settle({ ok: false });
        }
      });
      response.on('error', () => settle({ ok: false }));
    });
    const deadline = setTimeout(() => settle({ ok: false }), PROBE_TIMEOUT_MS);
    request.on('error', (error) => settle(error.code === 'ECONNREFUSED' ? { refused: true } : { ok: false }));
  });
}

// Who holds the lane's port: nobody ("free"), a broker of this kind that this user runs and can
// stop, with its posture ("broker"), or anything else ("foreign"): another program, or a broker
// that does not name its process or whose process is not one of this user's stand-in brokers.
async function observePort(config) {
  const health = await getJSON(config.port, '/health');
  if (health.refused) return { kind: 'free' };
  if (!health.ok || health.body?.service !== SERVICE_NAME) return { kind: 'foreign' };
  const posture = await getJSON(config.port, '/v1/local-posture');
  if (!posture.ok || !isStandInBroker(posture.body?.pid)) return { kind: 'foreign' };
  return { kind: 'broker', posture: posture.body };
}

// The running broker is this installation's when it runs this build from this service root for
// this state folder, and is the process the run lock names.
function brokerMatchesInstall(config, posture, lock) {
  return (
    posture.buildId === config.buildId &&
    posture.buildChannel === config.buildChannel &&
    posture.serviceRoot === config.serviceRoot &&
    posture.stateDir === config.stateDir &&
    (lock === null || lock.pid === posture.pid)
  );
}

// Zombies count as gone: they hold no port, and nobody may reap them where the broker was detached.
function isRunning(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/^[ZX]/.test(stat.slice(stat.lastIndexOf(')') + 2));
  } catch {
    return false;
  }
}

// Only a process of this user that runs a broker of this kind is ever signalled; a pid from a
// stale lock or from a broker's answer may name anything by now.
function isStandInBroker(pid) {
  if (!Number.isInteger(pid) || pid <= 1 || !isRunning(pid)) return false;
  try {
    if (fs.statSync(`/proc/${pid}`).uid !== process.getuid()) return false;
    const argv = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
    return argv[1]?.endsWith(`${path.sep}src${path.sep}broker.mjs`) === true;
  } catch {
    return false;
  }
}

function statusRecord(config, observation, { lastErrorSummary = null, startFailed = false } = {}) {
  const lock = readRunLock(config.stateRoot);
  const registered = isRegistered(config);
  const posture = observation.kind === 'broker' ? observation.posture : null;
  const matches = observation.kind === 'broker' ? brokerMatchesInstall(config, posture, lock) : null;
  let status;
  let broker;
  if (observation.kind === 'foreign') {
    status = broker = 'port_conflict';
    lastErrorSummary ??= `Another program is using ${config.brokerUrl}.`;
  } else if (observation.kind === 'broker') {
    [status, broker] = matches ? ['ready', 'listening'] : ['stale_broker', 'mismatch'];
  } else {
    broker = 'not_listening';
    status = startFailed ? 'start_failed' : registered ? 'installed' : 'not_installed';
  }
  const trustedAppPaths = Array.isArray(posture?.trustedAppPaths) ? posture.trustedAppPaths : null;
  return {
    status,
    launchAgent: registered ? (matches ? 'loaded' : 'installed') : 'not_installed',
    broker,
    dashboardUrl: config.brokerUrl,
    runtimeLane: config.runtimeLane,
    serviceLabel: config.serviceLabel,
    appBundleId: config.appBundleId,
    brokerPort: config.port,
    stateDir: config.stateDir,
    profileStoreDir: config.profileStoreDir,
    logDir: config.logDir,
    applicationSupportRoot: config.applicationSupportRoot,
    serviceRoot: config.serviceRoot,
    buildId: config.buildId,
    buildChannel: config.buildChannel,
    brokerServiceRoot: posture?.serviceRoot ?? null,
    brokerBuildId: posture?.buildId ?? null,
    brokerBuildChannel: posture?.buildChannel ?? null,
    brokerMatchesInstall: matches,
    brokerTrustedAppPaths: trustedAppPaths,
    brokerTrustedAppPathsMatch:
      trustedAppPaths === null ? null : JSON.stringify(trustedAppPaths) === JSON.stringify(config.trustedAppPaths),
    lastErrorSummary,
  };
}

// Ends every broker of this kind that this installation knows of (the one its run lock names and
// the one answering on its port) and waits until they are gone and the port is free.
async function stopBrokers(config) {
  const pids = new Set();
  const lock = readRunLock(config.stateRoot);
  if (lock !== null && isStandInBroker(lock.pid)) pids.add(lock.pid);
  const observation = await observePort(config);
  if (observation.kind === 'broker') pids.add(observation.posture.pid);

  // A broker that was killed could not remove its own lock.
  const dropStaleLock = () => {
    if (lock !== null && !isRunning(lock.pid)) removeRunLock(config.stateRoot, lock.pid);
  };
  if (pids.size === 0) return dropStaleLock();

  const signal = (name) => {
    for (const pid of pids) {
      try {
        process.kill(pid, name);
      } catch {
        // Already gone.
      }
    }
  };
  signal('SIGTERM');
  const started = Date.now();
  let killed = false;
  while (Date.now() - started < STOP_WAIT_MS) {
    const running = [...pids].some(isRunning);
    if (!running && (await observePort(config)).kind !== 'broker') break;
    if (running && !killed && Date.now() - started >= STOP_GRACE_MS) {
      note('broker ignored SIGTERM; killing it');
      signal('SIGKILL');
      killed = true;
    }
    await sleep(POLL_MS);
  }
  dropStaleLock();
}

// Starts a detached broker that outlives this script and does not hold its output open; answers
// null once that broker answers on the port, else the reason it did not.
async function startBroker(config) {
  ensurePrivateFolder(config.logDir);
  const logFile = path.join(config.logDir, 'broker.log');
  const log = fs.openSync(logFile, 'a', 0o600);
  const child = spawn(process.execPath, [brokerEntrypoint], {
    cwd: config.serviceRoot,
    env: process.env,
    detached: true,
    stdio: ['ignore', log, log],
  });
  fs.closeSync(log);
  let exit = null;
  child.once('exit', (code, signal) => (exit = signal ?? `status ${code}`));
  child.once('error', (error) => (exit = error.message));
  child.unref();

  const started = Date.now();
  while (Date.now() - started < START_WAIT_MS) {
    // A broker of this installation that another run started at the same moment counts as well.
    const observation = await observePort(config);
    const answering =
      observation.kind === 'broker' &&
      (observation.posture.pid === child.pid ||
        brokerMatchesInstall(config, observation.posture, readRunLock(config.stateRoot)));
    if (answering) return null;
    if (exit !== null) return `The broker stopped (${exit}) before answering on ${config.brokerUrl}; see ${logFile}.`;
    await sleep(POLL_MS);
  }
  child.kill('SIGKILL');
  return `The broker did not answer on ${config.brokerUrl} within ${START_WAIT_MS / 1000} seconds; see ${logFile}.`;
}

// install and start: one broker of this build for this installation, never a second one, and
// never one started against another program that holds the port.
async function ensureRunning(config) {
  const newSecret = ensureBootstrapSecret(config.stateDir);
  let observation = await observePort(config);
  if (observation.kind === 'foreign') return statusRecord(config, observation);
  const current =
    observation.kind === 'broker' && brokerMatchesInstall(config, observation.posture, readRunLock(config.stateRoot));
  // A broker that holds an unlock secret no longer on disk cannot mint sessions: restart it.
  if (current && !newSecret) return statusRecord(config, observation);
  if (observation.kind === 'broker') {
    note(`replacing the broker on ${config.brokerUrl}`);
    await stopBrokers(config);
    observation = await observePort(config);
    if (observation.kind !== 'free') return statusRecord(config, observation);
  }
  note(`starting the broker on ${config.brokerUrl}`);
  const failure = await startBroker(config);
  return statusRecord(config, await observePort(config), { lastErrorSummary: failure, startFailed: failure !== null });
}

const commands = {
  async install(config) {
    register(config);
    return ensureRunning(config);
  },
  async start(config) {
    if (!isRegistered(config)) register(config);
    return ensureRunning(config);
  },
  async stop(config) {
    await stopBrokers(config);
    return statusRecord(config, await observePort(config));
  },
  async status(config) {
    return statusRecord(config, await observePort(config));
  },
  // The stand-in serves no dashboard, so there is nothing to open: report the status.
  async open(config) {
    return statusRecord(config, await observePort(config));
  },
  // The next install starts with a new, unconfigured vault.
  async uninstall(config) {
    await stopBrokers(config);
    unregister(config);
    forgetBrokerState(config);
    return statusRecord(config, await observePort(config));
  },
};

async function main(args) {
  const word = args.at(-1);
  if (!Object.hasOwn(commands, word ?? '')) {
    note(USAGE);
    return 64;
  }
  try {
    const record = await commands[word](readServiceConfig());
    process.stdout.write(`${JSON.stringify(record)}\n`);
    return 0;
  } catch (error) {
    note(error instanceof ServiceConfigError ? error.message : `${word} failed: ${error.stack ?? error}`);
    return 1;
  }
}

process.exitCode = await main(process.argv.slice(2));
