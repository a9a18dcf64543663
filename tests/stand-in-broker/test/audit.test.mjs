import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import { test } from 'node:test';
import { PASSPHRASE, brokerLog, operatorBroker, stateFile, unlockSecret } from './support.mjs';

// The chain checked from the outside: SHA-256 over the event without its hash, members sorted by
// name at every level, no blanks; each event names the hash of the one before.
function canonical(value) {
  if (Array.isArray(value)) return `[${value.map(canonical).join(',')}]`;
  if (value !== null && typeof value === 'object') {
    return `{${Object.keys(value)
      .sort()
      .map((name) => `${JSON.stringify(name)}:${canonical(value[name])}`)
      .join(',')}}`;
  }
  return JSON.stringify(value);
}

// The sequence at which the chain breaks, or null; `start` is the event before the first one.
function checkChain(events, start = { sequence: 0, hash: '0'.repeat(64) }) {
  let previous = start.hash;
  for (const [index, { hash, ...event }] of events.entries()) {
    const sequence = start.sequence + index + 1;
    const expected = crypto.createHash('sha256').update(canonical(event)).digest('hex');
    if (event.sequence !== sequence || event.previousHash !== previous || hash !== expected) return sequence;
    previous = hash;
  }
  return null;
}

// Walks every action once, so each leaves its event, and answers the secrets it handled.
async function walk(broker) {
  const secrets = { passphrase: PASSPHRASE, unlockSecret: unlockSecret(broker.service), token: 'ghp_walk_token_value' };
  secrets.firstSession = broker.sessionId;
  await broker.call('POST', '/v1/credentials/github', { token: secrets.token, accountId: 'default' });
  await broker.call('GET', '/v1/connections/github/default/health');
  const { key, record } = (
    await broker.call('POST', '/v1/master-keys', {
      agentId: 'hermes-tolve-orv',
      name: 'Hermes',
      connectorIds: ['github'],
      maxRisk: 'medium',
    })
  ).body;
  secrets.agentKey = key;
  const call = { agentId: 'hermes', connectorId: 'github', toolId: 'github.issue.create', input: { title: 'walk' } };
  const held = (await broker.send('POST', '/v1/execute', call, { authorization: `Bearer ${key}` })).body;
  await broker.call('POST', `/v1/approvals/${held.approvalId}/approve`, {});
  const denied = (await broker.send('POST', '/v1/execute', call)).body;
  await broker.call('POST', `/v1/approvals/${denied.approvalId}/deny`, { reason: 'Denied from Orvane Mac app' });
  await broker.call('POST', '/v1/proxy/services', {
    id: 'svc_walk',
    displayName: 'Walk',
    connectorId: 'github',
    accountId: 'default',
    allowedOrigins: ['https://api.github.com'],
    allowedMethods: ['GET'],
    allowedPathPrefixes: ['/user'],
    credential: { placement: 'authorization_bearer' },
  });
  await broker.call('POST', '/v1/proxy/profiles', {
    id: 'pp_walk',
    name: 'Walk',
    agentId: 'hermes-tolve-orv',
    masterKeyId: record.id,
    serviceIds: ['svc_walk'],
  });
  await broker.call('POST', '/v1/proxy/profiles/pp_walk/revoke', {});
  await broker.call('POST', '/v1/killswitch', { enabled: true });
  await broker.send('POST', '/v1/execute', call);
  await broker.call('POST', '/v1/killswitch', { enabled: false });
  await broker.call('POST', `/v1/master-keys/${record.id}/revoke`, {});
  secrets.backupPassphrase = 'walk backup passphrase';
  const backup = (
    await broker.call('POST', '/v1/backups/export', { passphrase: secrets.backupPassphrase, note: 'Mac app export' })
  ).body;
  await broker.call('POST', '/v1/backups/restore', { passphrase: secrets.backupPassphrase, backup });
  await broker.call('POST', '/v1/connections/github/default/revoke', {});
  await broker.restart({ unlock: true });
  secrets.secondSession = broker.sessionId;
  return secrets;
}

test('every action appends to one hash chain that checks end to end, and no secret is kept or logged', async (t) => {
  const broker = await operatorBroker(t);
  const secrets = await walk(broker);

  const { events } = (await broker.call('GET', '/v1/audit')).body;
  assert.deepEqual(
    events.map((event) => `${event.action} ${event.decision}`),
    [
      'operator.session.mint allowed',
      'vault.setup allowed',
      'credential.link allowed',
      'connection.health allowed',
      'agent_key.create allowed',
      'tool.execute pending',
      'approval.approve approved',
      'tool.execute pending',
      'approval.deny denied',
      'proxy_service.create allowed',
      'proxy_profile.create allowed',
      'proxy_profile.revoke allowed',
      'killswitch.enable allowed',
      'tool.execute paused',
      'killswitch.disable allowed',
      'agent_key.revoke allowed',
      'backup.export allowed',
      'backup.restore allowed',
      'connection.revoke allowed',
      'operator.session.mint allowed',
      'vault.unlock allowed',
    ],
  );
  for (const event of events) {
    for (const field of ['id', 'timestamp', 'actor', 'action', 'decision', 'correlationId', 'previousHash', 'hash']) {
      assert.equal(typeof event[field], 'string', `${event.action} ${field}`);
    }
  }
  assert.deepEqual([...new Set(events.map((event) => event.actor))].sort(), [
    'agent:hermes',
    'agent:hermes-tolve-orv',
    'operator',
  ]);
  assert.equal(checkChain(events), null);
  assert.deepEqual((await broker.call('GET', '/v1/audit/verify')).body, {
    ok: true,
    brokenAt: null,
    events: events.length,
  });

  const kept = fs.readFileSync(stateFile(broker.service), 'utf8');
  const logged = brokerLog(broker.service);
  for (const [name, secret] of Object.entries(secrets)) {
    assert.equal(typeof secret, 'string', name);
    assert.ok(!kept.includes(secret), `${name} in the state file`);
    assert.ok(!logged.includes(secret), `${name} in the log`);
  }
});

test('an edited, dropped or reordered event breaks the chain at its place', async (t) => {
  const broker = await operatorBroker(t);
  for (const enabled of [true, false, true, false]) await broker.call('POST', '/v1/killswitch', { enabled });
  const file = stateFile(broker.service);
  const original = JSON.parse(fs.readFileSync(file, 'utf8'));
  const edits = [
    ['edited', (audit) => (audit[3].decision = 'denied'), 4],
    ['edited hash', (audit) => (audit[2].hash = audit[2].hash.replace(/^./, (c) => (c === '0' ? '1' : '0'))), 3],
    ['dropped', (audit) => audit.splice(1, 1), 2],
    ['reordered', (audit) => audit.reverse(), 1],
  ];
  for (const [name, edit, brokenAt] of edits) {
    await broker.service.run('stop');
    const state = structuredClone(original);
    edit(state.audit);
    fs.writeFileSync(file, JSON.stringify(state));
    await broker.restart({ unlock: true });
    const verdict = (await broker.call('GET', '/v1/audit/verify')).body;
    assert.deepEqual([verdict.ok, verdict.brokenAt], [false, brokenAt], name);
    assert.equal(checkChain((await broker.call('GET', '/v1/audit')).body.events), brokenAt, name);
    const { proof } = (await broker.call('GET', '/v1/proof/latest')).body;
    assert.deepEqual(proof, { ok: false, results: [{ name: 'audit-chain', status: 'failed' }] }, name);
  }
});

test('key-less calls leave the audit log at its bound, and what it answers still checks as a chain', async (t) => {
  const broker = await operatorBroker(t, { env: { ORV_STAND_IN_AUDIT_EVENTS: '40' } });
  // Anyone on the machine may send these: no session, no agent key, the longest agent name allowed.
  const agentId = 'a'.repeat(1024);
  const calls = [
    { agentId, connectorId: 'github', toolId: 'github.repo.read' },
    { agentId, connectorId: 'github', toolId: 'github.issue.create', input: { title: 'x'.repeat(3000) } },
  ];
  for (let index = 0; index < 60; index += 1) await broker.send('POST', '/v1/execute', calls[index % 2]);

  const listed = await broker.call('GET', '/v1/audit');
  const { events } = listed.body;
  assert.equal(events.length, 40);
  // Of the two events of the setup and the sixty calls, the newest are kept.
  assert.deepEqual(
    events.map((event) => event.sequence),
    Array.from({ length: 40 }, (_, index) => 23 + index),
  );
  const size = Buffer.byteLength(JSON.stringify(listed.body));
  assert.ok(size < 40 * 2048, `the list answered ${size} bytes`);
  const start = { sequence: events[0].sequence - 1, hash: events[0].previousHash };
  assert.equal(checkChain(events, start), null);
  assert.deepEqual((await broker.call('GET', '/v1/audit/verify')).body, { ok: true, brokenAt: null, events: 40 });

  // The chain goes on across a restart, and an edit of a kept event still shows at its place.
  await broker.restart({ unlock: true });
  const after = (await broker.call('GET', '/v1/audit')).body.events;
  assert.equal(after.length, 40);
  assert.equal(checkChain(after, { sequence: after[0].sequence - 1, hash: after[0].previousHash }), null);
  assert.equal((await broker.call('GET', '/v1/audit/verify')).body.ok, true);

  await broker.service.run('stop');
  const file = stateFile(broker.service);
  const state = JSON.parse(fs.readFileSync(file, 'utf8'));
  state.audit[10].decision = 'denied';
  fs.writeFileSync(file, JSON.stringify(state));
  await broker.restart({ unlock: true });
  const verdict = (await broker.call('GET', '/v1/audit/verify')).body;
  assert.deepEqual([verdict.ok, verdict.brokenAt], [false, state.audit[10].sequence]);
});
