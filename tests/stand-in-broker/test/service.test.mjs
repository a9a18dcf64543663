import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { test } from 'node:test';
import { isRunning, makeService, portIsFree, readRunLock, request, scaled, serviceRoot } from './support.mjs';

const STATUS_FIELDS = [
  'status',
  'launchAgent',
  'broker',
  'dashboardUrl',
  'runtimeLane',
  'serviceLabel',
  'appBundleId',
  'brokerPort',
  'stateDir',
  'profileStoreDir',
  'logDir',
  'applicationSupportRoot',
  'serviceRoot',
  'buildId',
  'buildChannel',
  'brokerServiceRoot',
  'brokerBuildId',
  'brokerBuildChannel',
  'brokerMatchesInstall',
  'brokerTrustedAppPaths',
  'brokerTrustedAppPathsMatch',
  'lastErrorSummary',
];

const mode = (file) => fs.statSync(file).mode & 0o777;

test('install starts one detached broker, a second install keeps it, and stop frees the port', async (t) => {
  const service = await makeService(t);
  const installed = await service.run('install');
  assert.equal(installed.code, 0, installed.stderr);
  const { status } = installed;
  assert.deepEqual(Object.keys(status), STATUS_FIELDS);
  assert.deepEqual(
    [status.status, status.launchAgent, status.broker, status.brokerMatchesInstall],
    ['ready', 'loaded', 'listening', true],
  );
  assert.deepEqual(
    [status.runtimeLane, status.serviceLabel, status.appBundleId, status.brokerPort, status.dashboardUrl],
    ['development', 'com.orvane.local.dev', 'com.orvane.mac.dev', service.port, `http://127.0.0.1:${service.port}`],
  );
  const env = service.env;
  assert.deepEqual(
    [status.stateDir, status.profileStoreDir, status.logDir, status.applicationSupportRoot],
    [env.TARNLINK_STATE_DIR, env.ORV_PROFILE_STORE_DIR, env.ORV_LOG_DIR, env.ORV_APPLICATION_SUPPORT_ROOT],
  );
  assert.deepEqual(
    [status.buildId, status.buildChannel, status.serviceRoot],
    [status.brokerBuildId, status.brokerBuildChannel, status.brokerServiceRoot],
  );
  assert.deepEqual([status.buildId, status.serviceRoot], ['development', serviceRoot]);

  const lock = readRunLock(service);
  assert.equal(lock.buildId, 'development');
  assert.ok(Number.isInteger(lock.pid) && isRunning(lock.pid));
  assert.equal(typeof lock.startedAt, 'string');
  const health = await request(service.port, { path: '/health' });
  assert.deepEqual([health.status, health.body.ok, health.body.service], [200, true, 'tarnlink-broker']);

  const stateDir = env.TARNLINK_STATE_DIR;
  const secretFile = path.join(stateDir, 'operator-bootstrap.local');
  assert.equal(mode(stateDir), 0o700);
  assert.equal(mode(secretFile), 0o600);
  const secret = fs.readFileSync(secretFile, 'utf8');
  assert.ok(secret.trim().length >= 32);

  const again = await service.run('install');
  assert.equal(again.status.status, 'ready');
  assert.equal(readRunLock(service).pid, lock.pid);
  assert.equal(fs.readFileSync(secretFile, 'utf8'), secret);

  const stopped = await service.run('stop');
  assert.equal(stopped.code, 0, stopped.stderr);
  assert.deepEqual(
    [stopped.status.status, stopped.status.launchAgent, stopped.status.broker, stopped.status.brokerMatchesInstall],
    ['installed', 'installed', 'not_listening', null],
  );
  assert.ok(await portIsFree(service.port));
  assert.ok(!isRunning(lock.pid));
  assert.equal(readRunLock(service), null);
});

test('without a build from the controller, the build is the one orv-build.json names', async (t) => {
  const service = await makeService(t);
  const build = JSON.parse(fs.readFileSync(path.join(serviceRoot, 'orv-build.json'), 'utf8'));
  const { status } = await service.run('status', { TARNLINK_BUILD_ID: '', TARNLINK_BUILD_CHANNEL: '' });
  assert.deepEqual([status.buildId, status.buildChannel], [build.buildId, build.buildChannel]);
});

test('two installs at once leave one broker, and both report it', async (t) => {
  const service = await makeService(t);
  const results = await Promise.all([service.run('install'), service.run('install')]);
  for (const { status } of results) assert.equal(status.status, 'ready');
  const { body: posture } = await request(service.port, { path: '/v1/local-posture' });
  assert.equal(readRunLock(service).pid, posture.pid);
  const secret = fs.readFileSync(path.join(service.env.TARNLINK_STATE_DIR, 'operator-bootstrap.local'), 'utf8');
  const minted = await request(service.port, {
    method: 'POST',
    path: '/v1/operator/session',
    headers: { 'content-type': 'application/json', 'x-orv-operator-bootstrap': secret.trim() },
  });
  assert.equal(minted.status, 200);
});

test('uninstall stops the broker and drops the registration', async (t) => {
  const service = await makeService(t);
  await service.run('install');
  const { pid } = readRunLock(service);
  const removed = await service.run('uninstall');
  assert.deepEqual(
    [removed.status.status, removed.status.launchAgent, removed.status.broker],
    ['not_installed', 'not_installed', 'not_listening'],
  );
  assert.ok(!isRunning(pid));
  assert.equal((await service.run('status')).status.status, 'not_installed');
});

test('stop never signals a process a run lock names unless it is a broker of this kind', async (t) => {
  const service = await makeService(t);
  const lockFile = path.join(service.home, '.orvane-dev', 'run.lock');
  fs.mkdirSync(path.dirname(lockFile), { recursive: true });
  const gone = spawnSync(process.execPath, ['-e', '']).pid;
  // This test process, then a process that has exited: the first lock stays, the second goes.
  for (const [pid, kept] of [
    [process.pid, true],
    [gone, false],
  ]) {
    fs.writeFileSync(lockFile, JSON.stringify({ buildId: 'development', pid, startedAt: new Date().toISOString() }));
    const stopped = await service.run('stop');
    assert.equal(stopped.status.broker, 'not_listening');
    assert.equal(fs.existsSync(lockFile), kept, `pid ${pid}`);
  }
});

test('another program on the port is a port conflict and is left alone', async (t) => {
  const service = await makeService(t);
  // Another service, and one that calls itself the broker but names a process that is not one.
  const impostors = [
    () => ({ service: 'something-else' }),
    (url) => (url === '/health' ? { ok: true, service: 'tarnlink-broker' } : { loopbackOnly: true, pid: process.pid }),
  ];
  for (const answer of impostors) {
    const other = http.createServer((incoming, response) => response.end(JSON.stringify(answer(incoming.url))));
    await new Promise((resolve) => other.listen(service.port, '127.0.0.1', resolve));
    try {
      for (const word of ['status', 'install', 'start', 'stop']) {
        const { code, status } = await service.run(word);
        assert.equal(code, 0, word);
        assert.deepEqual(
          [status.status, status.broker, status.brokerMatchesInstall],
          ['port_conflict', 'port_conflict', null],
          word,
        );
        assert.match(status.lastErrorSummary, /Another program/);
      }
      assert.equal(readRunLock(service), null);
      assert.ok(!(await portIsFree(service.port)));
    } finally {
      await new Promise((resolve) => other.close(resolve));
    }
  }
});

test('a broker of another build is stale until install replaces it', async (t) => {
  const service = await makeService(t);
  await service.run('install', { TARNLINK_BUILD_ID: 'older-build' });
  const oldPid = readRunLock(service).pid;

  const { status } = await service.run('status');
  assert.deepEqual(
    [status.status, status.broker, status.launchAgent, status.brokerMatchesInstall],
    ['stale_broker', 'mismatch', 'installed', false],
  );
  assert.deepEqual([status.buildId, status.brokerBuildId], ['development', 'older-build']);

  const replaced = await service.run('install');
  assert.equal(replaced.status.status, 'ready');
  assert.notEqual(readRunLock(service).pid, oldPid);
  assert.ok(!isRunning(oldPid));
});

test('an unlock file others could read is replaced and the broker restarted with the new one', async (t) => {
  const service = await makeService(t);
  await service.run('install');
  const oldPid = readRunLock(service).pid;
  const secretFile = path.join(service.env.TARNLINK_STATE_DIR, 'operator-bootstrap.local');
  const oldSecret = fs.readFileSync(secretFile, 'utf8');
  fs.chmodSync(secretFile, 0o644);

  assert.equal((await service.run('install')).status.status, 'ready');
  assert.equal(mode(secretFile), 0o600);
  const newSecret = fs.readFileSync(secretFile, 'utf8').trim();
  assert.notEqual(newSecret, oldSecret.trim());
  assert.notEqual(readRunLock(service).pid, oldPid);
  const minted = await request(service.port, {
    method: 'POST',
    path: '/v1/operator/session',
    headers: { 'content-type': 'application/json', 'x-orv-operator-bootstrap': newSecret },
  });
  assert.equal(minted.status, 200);
});

test('a command that cannot run says why on standard error and exits non-zero', async (t) => {
  const service = await makeService(t);
  const cases = [
    { word: 'restart', overrides: {}, code: 64, message: /usage: / },
    { word: 'status', overrides: { TARNLINK_STATE_DIR: '' }, code: 1, message: /TARNLINK_STATE_DIR is not set/ },
    { word: 'status', overrides: { TARNLINK_STATE_DIR: 'relative/state' }, code: 1, message: /absolute path/ },
    { word: 'install', overrides: { ORV_BROKER_PORT: '70000' }, code: 1, message: /ORV_BROKER_PORT/ },
    { word: 'install', overrides: { ORV_BROKER_PORT: ' 4000' }, code: 1, message: /ORV_BROKER_PORT/ },
  ];
  for (const { word, overrides, code, message } of cases) {
    const result = await service.run(word, overrides);
    assert.equal(result.code, code, `${word} ${JSON.stringify(overrides)}`);
    assert.match(result.stderr, message);
    assert.equal(result.stdout, '');
  }
  assert.ok(await portIsFree(service.port));
});

test('a broker that does not stop on SIGTERM is killed once its grace has passed', async (t) => {
  // A stopped broker does not answer either: its probe gives up soon.
  const service = await makeService(t, {
    env: { ORV_STAND_IN_STOP_GRACE_MS: '300', ORV_STAND_IN_PROBE_TIMEOUT_MS: '300' },
  });
  await service.run('install');
  const { pid } = readRunLock(service);
  // A stopped process takes no signal but SIGKILL.
  process.kill(pid, 'SIGSTOP');
  const stopped = await service.run('stop');
  assert.equal(stopped.status.status, 'installed');
  assert.match(stopped.stderr, /broker ignored SIGTERM; killing it/);
  assert.ok(!isRunning(pid));
  assert.ok(await portIsFree(service.port));
});

test('a program that drips its answer or sends a huge one is reported as a port conflict', async (t) => {
  const service = await makeService(t, { env: { ORV_STAND_IN_PROBE_TIMEOUT_MS: String(scaled(1000)) } });
  const filler = Buffer.alloc(64 * 1024, 0x20);
  // Each answers for as long as it is read, so only the script's own limits end the exchange.
  const squatters = {
    dripping: (socket) => {
      socket.write('HTTP/1.1 200 OK\r\ncontent-type: application/json\r\n\r\n{');
      const timer = setInterval(() => socket.write(' '), 20);
      socket.on('close', () => clearInterval(timer));
    },
    'declaring a gibibyte': (socket) => {
      socket.write(`HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: ${2 ** 30}\r\n\r\n`);
      const pump = () => {
        while (socket.writable && socket.write(filler));
      };
      socket.on('drain', pump);
      pump();
    },
    'endless without a length': (socket) => {
      socket.write('HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ntransfer-encoding: chunked\r\n\r\n');
      const chunk = Buffer.concat([Buffer.from(`${filler.length.toString(16)}\r\n`), filler, Buffer.from('\r\n')]);
      const pump = () => {
        while (socket.writable && socket.write(chunk));
      };
      socket.on('drain', pump);
      pump();
    },
  };
  for (const [name, answer] of Object.entries(squatters)) {
    const sockets = new Set();
    const squatter = net.createServer((socket) => {
      sockets.add(socket);
      socket.on('error', () => {});
      socket.once('data', () => answer(socket));
    });
    await new Promise((resolve) => squatter.listen(service.port, '127.0.0.1', resolve));
    try {
      const { code, status } = await service.run('status');
      assert.equal(code, 0, name);
      assert.deepEqual([status.status, status.broker], ['port_conflict', 'port_conflict'], name);
      assert.equal(status.lastErrorSummary, `Another program is using http://127.0.0.1:${service.port}.`, name);
    } finally {
      await new Promise((resolve) => {
        squatter.close(resolve);
        for (const socket of sockets) socket.destroy();
      });
    }
  }
});
