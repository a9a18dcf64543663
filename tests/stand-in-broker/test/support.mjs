// Runs the service script as the application's controller does: node, the script, one word, the
// service root as working folder and the lane's environment, here in a temporary home on a free
// port. ORV_STAND_IN_SERVICE_ROOT points the tests at a packaged copy.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const serviceRoot =
  process.env.ORV_STAND_IN_SERVICE_ROOT ?? path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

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

export function readRunLock(service) {
  try {
    return JSON.parse(fs.readFileSync(path.join(service.home, '.orvane-dev', 'run.lock'), 'utf8'));
  } catch {
    return null;
  }
}

// A temporary home with the development lane's folders and a free port. Every broker a test
// starts is stopped when the test ends, and the test fails if one is left running.
export async function makeService(t) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'stand-in-broker-'));
  const port = await freePort();
  const supportRoot = path.join(home, '.local', 'share', 'Orvane Dev');
  const env = Object.fromEntries(
    Object.entries(process.env).filter(([name]) => !/^(ORV_|TARNLINK_|PORT$)/.test(name)),
  );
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
  });
  const service = { home, port, env, pids: new Set() };

  service.run = (word, overrides = {}) =>
    new Promise((resolve) => {
      const script = path.join(serviceRoot, 'scripts', 'local-service.mjs');
      const options = { cwd: serviceRoot, env: { ...env, ...overrides }, timeout: 30000 };
      execFile(process.execPath, [script, word], options, (error, stdout, stderr) => {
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

// One request to the broker, as raw as the tests need: { status, body } with body parsed as JSON.
export function request(port, { method = 'GET', path: urlPath, headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const outgoing = http.request(
      { host: '127.0.0.1', port, method, path: urlPath, headers, agent: false },
      (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => {
          const text = Buffer.concat(chunks).toString('utf8');
          resolve({ status: response.statusCode, body: JSON.parse(text) });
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
