import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { PASSPHRASE, limitFileSize, operatorBroker, readRunLock, request, stateFile } from './support.mjs';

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
