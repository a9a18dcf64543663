import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { PASSPHRASE, limitFileSize, operatorBroker, readRunLock, request, serviceRoot, stateFile } from './support.mjs';

const vaultWord = async (broker) => (await request(broker.port, { path: '/health' })).body.vault;
const KEY = { agentId: 'hermes', name: 'Hermes', connectorIds: ['github'], maxRisk: 'low' };

test('on a full disk a change is refused whole: nothing changes in memory and no temporary file stays', async (t) => {
  const broker = await operatorBroker(t, { vault: false });
  const file = stateFile(broker.service);
  const { pid } = readRunLock(broker.service);
  // Every change appends to the audit log, so no new state fits in the size of the current one.
  const fillDisk = () => limitFileSize(pid, fs.statSync(file).size);
  const leftovers = () => fs.readdirSync(path.dirname(file)).filter((name) => name.endsWith('.tmp'));

  fillDisk();
  for (let attempt = 0; attempt < 2; attempt += 1) {
    const setup = await broker.call('POST', '/v1/vault/setup', { passphrase: PASSPHRASE });
    assert.equal(setup.status, 500, `attempt ${attempt}`);
    assert.equal(await vaultWord(broker), 'unconfigured', `attempt ${attempt}`);
  }
  limitFileSize(pid, null);
  assert.equal((await broker.call('POST', '/v1/vault/setup', { passphrase: PASSPHRASE })).status, 200);

  const saved = fs.readFileSync(file, 'utf8');
  fillDisk();
  const changes = [
    ['POST', '/v1/master-keys', KEY],
    ['POST', '/v1/credentials/github', { token: 'ghp_example' }],
    ['POST', '/v1/killswitch', { enabled: true }],
  ];
  for (const [method, route, body] of changes) {
    assert.equal((await broker.call(method, route, body)).status, 500, route);
  }
  // A held agent call is no change either.
  const held = await broker.send('POST', '/v1/execute', {
    agentId: 'codex',
    connectorId: 'github',
    toolId: 'github.issue.create',
  });
  assert.equal(held.status, 500);
  limitFileSize(pid, null);

  assert.equal(fs.readFileSync(file, 'utf8'), saved);
  assert.deepEqual(leftovers(), []);
  const lists = async () => ({
    keys: (await broker.call('GET', '/v1/master-keys')).body.keys,
    connections: (await broker.call('GET', '/v1/connections')).body.connections,
    approvals: (await broker.call('GET', '/v1/approvals')).body.approvals,
  });
  assert.deepEqual(await lists(), { keys: [], connections: [], approvals: [] });
  // What the broker answered is what it kept.
  await broker.restart({ unlock: true });
  assert.deepEqual(await lists(), { keys: [], connections: [], approvals: [] });
});

test('on a full disk a password try, right or wrong, says so, and nothing is half-written', async (t) => {
  const load = (name) => import(path.join(serviceRoot, 'src', name));
  const { BrokerStore, freshState } = await load('store.mjs');
  const { OperatorSessions, vaultRoutes } = await load('vault.mjs');
  const { hashPassphrase } = await load('secrets.mjs');
  const DISK_FULL = "The broker's disk is full, so nothing was changed. Free some disk space and try again.";
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'stand-in-full-disk-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const file = path.join(folder, 'broker-state.json');
  const state = freshState();
  state.vault = await hashPassphrase(PASSPHRASE);
  fs.writeFileSync(file, JSON.stringify(state));
  const saved = fs.readFileSync(file, 'utf8');

  const store = new BrokerStore(file, state);
  const sessions = new OperatorSessions();
  const routes = vaultRoutes({ store, sessions, unlockSecret: 'unused', log: { line() {}, limited() {} } });
  const route = (routePath) => routes.find((entry) => entry.path === routePath).answer;
  const caller = { connection: {}, signal: new AbortController().signal };
  const attempt = (routePath, passphrase) =>
    route(routePath)({ headers: {}, params: {}, body: { label: 'x', passphrase }, caller, correlationId: 'cor_1' });

  // The store's writer runs out of room halfway through the new state.
  const write = fs.writeFileSync;
  const fullDisk = t.mock.method(fs, 'writeFileSync', (target, text, ...rest) => {
    write(target, String(text).slice(0, 64), ...rest);
    throw Object.assign(new Error('ENOSPC: no space left on device, write'), { code: 'ENOSPC' });
  });
  const tries = [
    ['/v1/operator/session', PASSPHRASE],
    ['/v1/operator/session', 'not the password'],
    ['/v1/vault/unlock', PASSPHRASE],
    ['/v1/vault/unlock', 'not the password'],
  ];
  for (const [routePath, passphrase] of tries) {
    const what = `${routePath} with ${passphrase}`;
    await assert.rejects(attempt(routePath, passphrase), (error) => {
      assert.deepEqual([error.status, error.message], [507, DISK_FULL], what);
      return true;
    });
    assert.equal(fs.readFileSync(file, 'utf8'), saved, what);
    assert.deepEqual(fs.readdirSync(folder), ['broker-state.json'], what);
    assert.deepEqual([store.state.audit, sessions.count, store.vault], [[], 0, 'locked'], what);
  }
  assert.equal(fullDisk.mock.callCount(), tries.length);

  // With room again, the same try goes through.
  fullDisk.mock.restore();
  assert.equal(typeof (await attempt('/v1/operator/session', PASSPHRASE)).sessionId, 'string');
  assert.deepEqual(
    JSON.parse(fs.readFileSync(file, 'utf8')).audit.map((event) => [event.action, event.decision]),
    [['operator.session.mint', 'allowed']],
  );
});
