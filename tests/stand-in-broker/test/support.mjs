// Runs the service script as the application's controller does: node, the script, one word, the
// service root as working folder and the lane's environment, here in a temporary home on a free
// port. ORV_STAND_IN_SERVICE_ROOT points the tests at a packaged copy.
import { execFile, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const serviceRoot =
  process.env.ORV_STAND_IN_SERVICE_ROOT ?? path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Every wait on a child process (the service script, the broker, the launcher) is stretched by
// ORV_TEST_TIME_SCALE, which CI raises on small machines (anything else counts as 1), or by more while
// the machine runs more work than it has cores.
const timeScale = () => {
  const value = Number(process.env.ORV_TEST_TIME_SCALE);
  const asked = Number.isFinite(value) && value > 1 ? value : 1;
  return Math.max(asked, os.loadavg()[0] / os.availableParallelism());
};
export const scaled = (ms) => Math.round(ms * timeScale());

// A free port below the kernel's ephemeral range (32768 and up), so no outgoing connection of a
// test running beside this one can take it before the broker binds it; spread by process id so
// that concurrent test processes start their search in different places. Never a lane's own port.
let portCalls = 0;
export async function freePort() {
  const first = 20000;
  const count = 12000;
  const offset = (process.pid * 131 + portCalls++ * 17) % count;
  for (let step = 0; step < count; step += 1) {
    const port = first + ((offset + step) % count);
    const free = await new Promise((resolve) => {
      const server = net.createServer();
      server.once('error', () => resolve(false));
      server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
    });
    if (free) return port;
  }
  throw new Error('no free loopback port');
}

export function isRunning(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/^[ZX]/.test(stat.slice(stat.lastIndexOf(')') + 2));
  } catch {
    return false;
  }
}

function isBroker(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[1]?.endsWith('/src/broker.mjs') === true;
  } catch {
    return false;
  }
}

// Each temporary home names the test process that made it: its pid and start time, so a pid
// taken over by another process does not count as the owner.
export const OWNER_FILE = '.orv-test-owner';

function startTime(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19] ?? null;
  } catch {
    return null;
  }
}

export const ownerRecord = (pid = process.pid) => `${pid} ${startTime(pid)}\n`;

function ownerIsRunning(record) {
  const [pid, start] = record.trim().split(' ');
  return /^[0-9]+$/.test(pid ?? '') && isRunning(Number(pid)) && startTime(Number(pid)) === start;
}

// The temporary test home a broker runs from: the one its script lies in (a copied service root),
// else the one its HOME names; null when neither is a test home in the temporary folder.
function homeOf(pid, temporary) {
  try {
    const script = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[1];
    const environment = fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
    const home = environment.find((entry) => entry.startsWith('HOME='))?.slice('HOME='.length);
    for (const place of [script, home]) {
      if (place === undefined || !path.isAbsolute(place)) continue;
      const [first] = path.relative(temporary, fs.realpathSync(place)).split(path.sep);
      const candidate = path.join(temporary, first);
      if (first !== '' && first !== '..' && fs.existsSync(path.join(candidate, OWNER_FILE))) return candidate;
    }
  } catch {
    // Not a broker whose home can be told.
  }
  return null;
}

// A killed test run leaves its brokers running in their temporary homes. This ends the brokers of
// this user whose home names a test process that is gone, and removes those homes; a home of a
// test still running beside this one (ctest runs suites in parallel) is left alone.
export function endLeftoverBrokers() {
  const temporary = fs.realpathSync(os.tmpdir());
  const ended = [];
  for (const entry of fs.readdirSync('/proc')) {
    const pid = Number(entry);
    if (!/^[0-9]+$/.test(entry) || !isRunning(pid) || !isBroker(pid)) continue;
    let owner;
    const home = homeOf(pid, temporary);
    try {
      if (home === null || fs.statSync(`/proc/${pid}`).uid !== process.getuid()) continue;
      owner = fs.readFileSync(path.join(home, OWNER_FILE), 'utf8');
    } catch {
      continue;
    }
    if (ownerIsRunning(owner)) continue;
    try {
      process.kill(pid, 'SIGKILL');
      ended.push(pid);
    } catch {
      // Gone already.
    }
    fs.rmSync(home, { recursive: true, force: true });
  }
  // A killed process lingers for a moment; wait until its port is free again.
  const deadline = Date.now() + scaled(5000);
  while (ended.some(isRunning) && Date.now() < deadline)
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 20);
}

export function readRunLock(service) {
  try {
    return JSON.parse(fs.readFileSync(path.join(service.home, '.orvane-dev', 'run.lock'), 'utf8'));
  } catch {
    return null;
  }
}

let leftoversEnded = false;

// What every test service runs with unless a test says otherwise: short polls, limits on waits for
// the broker stretched with the time scale, and wrong passwords that slow the next try only a
// little, so that tests which try one stay fast.
const TEST_SETTINGS = {
  ORV_STAND_IN_POLL_MS: '20',
  ORV_STAND_IN_PROBE_TIMEOUT_MS: String(scaled(5000)),
  ORV_STAND_IN_START_WAIT_MS: String(scaled(15000)),
  ORV_STAND_IN_STOP_GRACE_MS: String(scaled(5000)),
  ORV_STAND_IN_HEADER_TIMEOUT_MS: String(scaled(5000)),
  ORV_STAND_IN_GUESS_DELAY_MS: '10',
};

// A service in a new temporary home. `env` adds settings to the lane's environment, and `limits`
// are prlimit options (such as "--nofile=128:128") that every run of the script, and so the broker
// it starts, runs under.
export async function makeService(t, { env: settings = {}, limits = [] } = {}) {
  if (!leftoversEnded) {
    endLeftoverBrokers();
    leftoversEnded = true;
  }
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'stand-in-broker-'));
  fs.writeFileSync(path.join(home, OWNER_FILE), ownerRecord());
  const port = await freePort();
  const supportRoot = path.join(home, '.local', 'share', 'Orvane Dev');
  const env = Object.fromEntries(Object.entries(process.env).filter(([name]) => !/^(ORV_|TARNLINK_|PORT$)/.test(name)));
  Object.assign(env, {
    HOME: home,
    TARNLINK_BUILD_ID: 'development',
    TARNLINK_BUILD_CHANNEL: 'development',
    ORV_RUNTIME_LANE: 'development',
    ORV_SERVICE_LABEL: 'com.orvane.local.dev',
    ORV_APP_BUNDLE_ID: 'com.orvane.mac.dev',
    ORV_BROKER_PORT: String(port),
    ORV_BROKER_URL: `http://127.0.0.1:${port}`,
    PORT: String(port),
    TARNLINK_STATE_DIR: path.join(home, '.orvane-dev', 'state'),
    ORV_PROFILE_STORE_DIR: path.join(home, '.orvane-dev', 'state', 'agent-keys'),
    ORV_LOG_DIR: path.join(home, 'Library', 'Logs', 'OrvaneDev'),
    ORV_APPLICATION_SUPPORT_ROOT: supportRoot,
    TARNLINK_BIND_MODE: 'loopback',
    TARNLINK_BIND_HOST: '127.0.0.1',
    TARNLINK_KEYCHAIN_MODE: 'file',
    TARNLINK_OPERATOR_BOOTSTRAP_MODE: 'file',
    TARNLINK_TRUSTED_APP_PATHS: '',
    ...TEST_SETTINGS,
    ...settings,
  });
  const service = { home, port, env, pids: new Set() };

  service.run = (word, overrides = {}) =>
    new Promise((resolve) => {
      const script = path.join(serviceRoot, 'scripts', 'local-service.mjs');
      const options = { cwd: serviceRoot, env: { ...env, ...overrides }, timeout: scaled(30000) };
      const command = [process.execPath, script, word];
      if (limits.length > 0) command.unshift('prlimit', ...limits, '--');
      execFile(command[0], command.slice(1), options, (error, stdout, stderr) => {
        const lines = stdout.trim().split('\n');
        let status = null;
        try {
          status = JSON.parse(lines.at(-1));
        } catch {
          // Left null for the test to see.
        }
        const lock = readRunLock(service);
        if (lock !== null && isBroker(lock.pid)) service.pids.add(lock.pid);
        resolve({ code: error ? error.code : 0, stdout, stderr, status });
      });
    });

  t.after(async () => {
    await service.run('stop');
    const leftover = [...service.pids].filter(isRunning);
    for (const pid of leftover) process.kill(pid, 'SIGKILL');
    fs.rmSync(home, { recursive: true, force: true });
    if (leftover.length > 0) throw new Error(`brokers left running: ${leftover.join(', ')}`);
  });
  return service;
}

// Sets the largest file the process `pid` may write (no limit when null), as a full disk would:
// a write past it fails with EFBIG.
export function limitFileSize(pid, bytes) {
  // The soft limit only: the hard one could not be raised again.
  execFileSync('prlimit', ['--pid', String(pid), `--fsize=${bytes ?? 'unlimited'}:`]);
}

// One request to the broker, as raw as the tests need: { status, headers, body } with body parsed
// as JSON.
export function request(port, { method = 'GET', path: urlPath, headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const outgoing = http.request(
      { host: '127.0.0.1', port, method, path: urlPath, headers, agent: false },
      (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => {
          const text = Buffer.concat(chunks).toString('utf8');
          let body = text;
          try {
            body = JSON.parse(text);
          } catch {
            // Left as text for the test to see.
          }
          resolve({ status: response.statusCode, headers: response.headers, body });
        });
      },
    );
    outgoing.on('error', reject);
    outgoing.end(body);
  });
}

export function portIsFree(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(false);
    });
    socket.once('error', () => resolve(true));
  });
}

export const PASSPHRASE = 'correct horse battery';

export const stateFile = (service) => path.join(service.env.TARNLINK_STATE_DIR, 'broker-state.json');
export const brokerLog = (service) => fs.readFileSync(path.join(service.env.ORV_LOG_DIR, 'broker.log'), 'utf8');
export const unlockSecret = (service) =>
  fs.readFileSync(path.join(service.env.TARNLINK_STATE_DIR, 'operator-bootstrap.local'), 'utf8').trim();

// An installed broker and an operator session minted with the unlock secret; with `vault` true the
// vault is set up with PASSPHRASE as well. `call` sends JSON with the session, `mint` mints anew.
export async function operatorBroker(t, { vault = true, ...options } = {}) {
  const service = await makeService(t, options);
  const installed = await service.run('install');
  if (installed.status?.status !== 'ready') throw new Error(`install failed: ${installed.stderr}`);
  const broker = { service, port: service.port };
  broker.send = (method, urlPath, body, headers = {}) =>
    request(service.port, {
      method,
      path: urlPath,
      headers: { 'content-type': 'application/json', ...headers },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  broker.call = (method, urlPath, body) =>
    broker.send(method, urlPath, body, { 'x-orv-operator-session': broker.sessionId });
  broker.mint = async (
    body = { label: 'mac-app' },
    headers = { 'x-orv-operator-bootstrap': unlockSecret(service) },
  ) => {
    const minted = await broker.send('POST', '/v1/operator/session', body, headers);
    if (minted.status === 200) broker.sessionId = minted.body.sessionId;
    return minted;
  };
  // Stops and starts the broker: sessions are gone and a configured vault is locked, unless
  // `unlock` mints a session with the password and unlocks the vault again.
  broker.restart = async ({ unlock = false } = {}) => {
    await service.run('stop');
    const started = await service.run('start');
    if (started.status?.status !== 'ready') throw new Error(`start failed: ${started.stderr}`);
    if (!unlock) return;
    await broker.mint({ label: 'mac-app-vault-unlock', passphrase: PASSPHRASE }, {});
    const unlocked = await broker.call('POST', '/v1/vault/unlock', { passphrase: PASSPHRASE });
    if (unlocked.status !== 200) throw new Error(`unlock failed: ${JSON.stringify(unlocked.body)}`);
  };
  await broker.mint();
  if (vault) {
    const setup = await broker.call('POST', '/v1/vault/setup', { passphrase: PASSPHRASE });
    if (setup.status !== 200) throw new Error(`vault setup failed: ${JSON.stringify(setup.body)}`);
  }
  return broker;
}
