import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { operatorBroker, stateFile } from './support.mjs';

const WRITE = { agentId: 'codex', connectorId: 'slack', toolId: 'slack.message.post' };
const error = (answer) => [answer.status, answer.body.error];
const expiredIds = (events) =>
  events.filter((event) => event.action === 'approval.expire').map((event) => event.approvalId);

// Every write of the state file that `action` causes: each is a temporary file renamed over it.
async function stateWrites(broker, action) {
  const folder = path.dirname(stateFile(broker.service));
  const temporaries = new Set();
  // The folder's events come in the order they happened: once a marker written after the answer
  // shows up, the writes before the answer have all been seen.
  const marker = `marker-${process.pid}-${Date.now()}`;
  let markerSeen;
  const seen = new Promise((resolve) => {
    markerSeen = resolve;
  });
  const watcher = fs.watch(folder, (type, name) => {
    if (name?.endsWith('.tmp')) temporaries.add(name);
    if (name === marker) markerSeen();
  });
  try {
    await action();
    fs.writeFileSync(path.join(folder, marker), '');
    await seen;
  } finally {
    watcher.close();
    fs.rmSync(path.join(folder, marker), { force: true });
  }
  return temporaries.size;
}

test('an approval that lapsed is no longer listed or decided', async (t) => {
  const broker = await operatorBroker(t);
  const held = await broker.send('POST', '/v1/execute', { ...WRITE, input: {} });
  assert.equal(held.status, 202);
  await broker.service.run('stop');
  const state = JSON.parse(fs.readFileSync(stateFile(broker.service), 'utf8'));
  state.approvals[0].expiresAt = new Date(Date.now() - 1000).toISOString();
  fs.writeFileSync(stateFile(broker.service), JSON.stringify(state));
  await broker.restart({ unlock: true });
  assert.deepEqual((await broker.call('GET', '/v1/approvals')).body, { approvals: [] });
  assert.equal((await broker.call('POST', `/v1/approvals/${held.body.approvalId}/approve`, {})).status, 404);
  const { events } = (await broker.call('GET', '/v1/audit')).body;
  assert.deepEqual(expiredIds(events), [held.body.approvalId]);
});

test('approvals that lapsed together are recorded in one write of the state', async (t) => {
  const broker = await operatorBroker(t);
  const ids = [];
  for (let index = 0; index < 4; index += 1) {
    ids.push((await broker.send('POST', '/v1/execute', WRITE)).body.approvalId);
  }
  await broker.service.run('stop');
  const state = JSON.parse(fs.readFileSync(stateFile(broker.service), 'utf8'));
  for (const approval of state.approvals) approval.expiresAt = new Date(Date.now() - 1000).toISOString();
  fs.writeFileSync(stateFile(broker.service), JSON.stringify(state));
  await broker.restart({ unlock: true });

  let listed;
  const writes = await stateWrites(broker, async () => {
    listed = await broker.call('GET', '/v1/approvals');
  });
  assert.deepEqual(listed.body, { approvals: [] });
  assert.equal(writes, 1);
  assert.deepEqual(expiredIds((await broker.call('GET', '/v1/audit')).body.events), ids);
  // Nothing left to expire: listing writes nothing.
  assert.equal(await stateWrites(broker, () => broker.call('GET', '/v1/approvals')), 0);
});

test('a held call keeps a bounded input, and past the limit of pending approvals the oldest lapses', async (t) => {
  const broker = await operatorBroker(t);
  const input = (bytes) => ({ text: 'x'.repeat(bytes - '{"text":""}'.length) });
  assert.deepEqual(error(await broker.send('POST', '/v1/execute', { ...WRITE, input: input(4097) })), [
    400,
    'input must be at most 4096 bytes of JSON',
  ]);
  assert.deepEqual(error(await broker.send('POST', '/v1/execute', { ...WRITE, agentId: 'a'.repeat(1025) })), [
    400,
    'agentId must be at most 1024 characters',
  ]);
  assert.deepEqual((await broker.call('GET', '/v1/approvals')).body.approvals, []);

  const held = [];
  for (let index = 0; index < 102; index += 1) {
    const answer = await broker.send('POST', '/v1/execute', { ...WRITE, input: input(index === 0 ? 4096 : 16) });
    assert.equal(answer.status, 202);
    held.push(answer.body.approvalId);
  }
  const { approvals } = (await broker.call('GET', '/v1/approvals')).body;
  assert.deepEqual(
    approvals.map((entry) => entry.id),
    held.slice(2),
  );
  assert.deepEqual(expiredIds((await broker.call('GET', '/v1/audit')).body.events), held.slice(0, 2));
  assert.equal((await broker.call('POST', `/v1/approvals/${held[0]}/approve`, {})).status, 404);
  assert.equal((await broker.call('POST', `/v1/approvals/${held[2]}/approve`, {})).status, 200);
});
