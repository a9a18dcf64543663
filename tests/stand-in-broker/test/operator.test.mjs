import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import { test } from 'node:test';
import { operatorBroker, request, stateFile } from './support.mjs';

const error = (answer) => [answer.status, answer.body.error];
const sha256 = (text) => crypto.createHash('sha256').update(text).digest('hex');

// Each refusal as [body, status, error text], sent to one route.
async function assertRefusals(broker, method, urlPath, refusals) {
  for (const [body, status, text] of refusals) {
    assert.deepEqual(
      error(await broker.call(method, urlPath, body)),
      [status, text],
      `${urlPath} ${JSON.stringify(body)}`,
    );
  }
}

test('linking an account records a connected connection, drops the token and can be revoked', async (t) => {
  const broker = await operatorBroker(t);
  const link = {
    token: 'ghp_first',
    accountId: 'default',
    alias: 'GitHub default',
    source: 'mac-app',
    authModeId: 'api-key',
  };
  await assertRefusals(broker, 'POST', '/v1/credentials/github', [
    [{ ...link, token: 'invalid' }, 400, 'credential validation failed'],
    [{ ...link, token: ' ' }, 400, 'token must be a non-empty string'],
    [{ ...link, authModeId: 'oauth' }, 400, 'No auth option oauth for github'],
    [{ ...link, alias: 7 }, 400, 'alias must be a string'],
  ]);
  assert.deepEqual(error(await broker.call('POST', '/v1/credentials/nope', link)), [404, 'No connector nope']);
  assert.deepEqual((await broker.call('GET', '/v1/connections')).body, { connections: [] });

  const linked = await broker.call('POST', '/v1/credentials/github', link);
  assert.equal(linked.status, 200);
  const { connection } = linked.body;
  assert.deepEqual(
    [
      connection.connectorId,
      connection.accountId,
      connection.alias,
      connection.authType,
      connection.authModeId,
      connection.source,
      connection.status,
    ],
    ['github', 'default', 'GitHub default', 'api_key', 'api-key', 'mac-app', 'connected'],
  );
  assert.equal(connection.revokedAt, undefined);
  // Linking the account again replaces its connection; another account adds one.
  await broker.call('POST', '/v1/credentials/github', { ...link, token: 'ghp_second', alias: 'Rotated' });
  await broker.call('POST', '/v1/credentials/github', { token: 'ghp_third', accountId: 'work' });
  const { connections } = (await broker.call('GET', '/v1/connections')).body;
  assert.deepEqual(
    connections.map((entry) => [entry.accountId, entry.alias, entry.authModeId, entry.source]),
    [
      ['default', 'Rotated', 'api-key', 'mac-app'],
      ['work', undefined, 'api-key', 'api'],
    ],
  );
  const github = (await broker.call('GET', '/v1/connectors')).body.connectors.find((entry) => entry.id === 'github');
  assert.equal(github.authReady, true);

  const health = await broker.call('GET', '/v1/connections/github/default/health');
  assert.equal(health.status, 200);
  assert.deepEqual(
    [
      health.body.tenantId,
      health.body.providerId,
      health.body.accountId,
      health.body.status,
      health.body.consecutiveFailures,
    ],
    ['local', 'github', 'default', 'healthy', 0],
  );
  assert.deepEqual(error(await broker.call('GET', '/v1/connections/github/nobody/health')), [
    404,
    'No connection github/nobody',
  ]);

  // A revoked connection stays listed as revoked; revoking it again changes nothing.
  const revoked = await broker.call('POST', '/v1/connections/github/default/revoke', {});
  assert.deepEqual([revoked.status, revoked.body.connection.status], [200, 'revoked']);
  const again = await broker.call('POST', '/v1/connections/github/default/revoke', {});
  assert.equal(again.body.connection.revokedAt, revoked.body.connection.revokedAt);
  const listed = (await broker.call('GET', '/v1/connections')).body.connections;
  assert.deepEqual(
    listed.map((entry) => [entry.accountId, entry.status]),
    [
      ['default', 'revoked'],
      ['work', 'connected'],
    ],
  );
  const afterRevoke = (await broker.call('GET', '/v1/connections/github/default/health')).body;
  assert.deepEqual([afterRevoke.status, afterRevoke.lastErrorCode], ['revoked', 'revoked']);
  assert.deepEqual(error(await broker.call('POST', '/v1/connections/slack/default/revoke', {})), [
    404,
    'No connection slack/default',
  ]);

  const kept = fs.readFileSync(stateFile(broker.service), 'utf8');
  for (const token of ['ghp_first', 'ghp_second', 'ghp_third']) assert.ok(!kept.includes(token), token);
});

test('an agent key is answered once, kept as its digest, listed with its scopes and revoked idempotently', async (t) => {
  const broker = await operatorBroker(t);
  const body = {
    agentId: 'hermes',
    name: 'Hermes Agent',
    connectorIds: ['github', 'slack', 'github'],
    maxRisk: 'medium',
  };
  await assertRefusals(broker, 'POST', '/v1/master-keys', [
    [{ ...body, agentId: '' }, 400, 'agentId must be a non-empty string'],
    [{ ...body, connectorIds: [] }, 400, 'connectorIds must be a non-empty array of non-empty strings'],
    [{ ...body, connectorIds: 'github' }, 400, 'connectorIds must be a non-empty array of non-empty strings'],
    [{ ...body, connectorIds: ['github', 'nope'] }, 400, 'No connector nope'],
    [{ ...body, maxRisk: 'extreme' }, 400, 'maxRisk must be low, medium or high'],
  ]);

  const created = await broker.call('POST', '/v1/master-keys', body);
  assert.equal(created.status, 200);
  const { key, record } = created.body;
  assert.match(key, /^orv_ak_[A-Za-z0-9_-]{43}$/);
  assert.deepEqual(Object.keys(record), ['id', 'name', 'agentId', 'scopes', 'createdAt']);
  assert.deepEqual(
    [record.name, record.agentId, record.scopes],
    ['Hermes Agent', 'hermes', ['connector:github', 'connector:slack']],
  );
  const unnamed = await broker.call('POST', '/v1/master-keys', { ...body, name: '' });
  assert.equal(unnamed.body.record.name, 'hermes');

  const { keys } = (await broker.call('GET', '/v1/master-keys')).body;
  assert.deepEqual(
    keys.map((entry) => [entry.id, entry.status, entry.key, entry.keyDigest]),
    [
      [record.id, 'active', undefined, undefined],
      [unnamed.body.record.id, 'active', undefined, undefined],
    ],
  );
  const kept = fs.readFileSync(stateFile(broker.service), 'utf8');
  assert.ok(!kept.includes(key));
  assert.ok(kept.includes(sha256(key)));

  const revoked = await broker.call('POST', `/v1/master-keys/${record.id}/revoke`, {});
  assert.deepEqual([revoked.status, revoked.body.status], [200, 'revoked']);
  const firstRevokedAt = (await broker.call('GET', '/v1/master-keys')).body.keys[0].revokedAt;
  assert.equal(typeof firstRevokedAt, 'string');
  assert.equal((await broker.call('POST', `/v1/master-keys/${record.id}/revoke`, {})).status, 200);
  assert.equal((await broker.call('GET', '/v1/master-keys')).body.keys[0].revokedAt, firstRevokedAt);
  assert.deepEqual(error(await broker.call('POST', '/v1/master-keys/mk_nope/revoke', {})), [
    404,
    'No agent key mk_nope',
  ]);
});

test('agent calls: reads run, other tools wait for approval, keys limit them and the kill switch pauses them', async (t) => {
  const broker = await operatorBroker(t);
  await broker.call('POST', '/v1/credentials/github', { token: 'ghp_example' });
  const makeKey = async (maxRisk) =>
    (
      await broker.call('POST', '/v1/master-keys', {
        agentId: 'hermes',
        name: 'Hermes',
        connectorIds: ['github'],
        maxRisk,
      })
    ).body;
  const medium = await makeKey('medium');
  const low = await makeKey('low');
  const input = { title: 'Mac approval smoke test', body: 'This protected write should require local approval.' };
  const write = { agentId: 'codex', connectorId: 'github', toolId: 'github.issue.create', input };
  const execute = (body, key) =>
    broker.send('POST', '/v1/execute', body, key === undefined ? {} : { authorization: `Bearer ${key}` });

  // The console's own test call comes without any header.
  const held = await execute(write);
  assert.deepEqual([held.status, held.body.status], [202, 'pending_approval']);
  let { approvals } = (await broker.call('GET', '/v1/approvals')).body;
  assert.equal(approvals.length, 1);
  const [approval] = approvals;
  assert.deepEqual(
    [approval.id, approval.agentId, approval.connectorId, approval.toolId, approval.risk, approval.displayInput],
    [held.body.approvalId, 'codex', 'github', 'github.issue.create', 'medium', input],
  );
  assert.ok(Date.parse(approval.expiresAt) > Date.now());
  assert.match(approval.requestDigest, /^[0-9a-f]{64}$/);

  // With a key the call is the key's agent's, within its apps and its access level.
  const read = await execute({ ...write, toolId: 'github.repo.read' }, medium.key);
  assert.deepEqual([read.status, read.body.status], [200, 'completed']);
  const keyed = await execute(write, medium.key);
  assert.equal(keyed.status, 202);
  const refusals = [
    [write, low.key, 403, 'Agent key allows risk up to low'],
    [
      { ...write, connectorId: 'telegram', toolId: 'telegram.message.send' },
      medium.key,
      403,
      'Agent key does not allow telegram',
    ],
    [write, 'orv_ak_guess', 401, 'Invalid agent key'],
    [{ ...write, toolId: 'github.nope' }, undefined, 404, 'No tool github.nope for github'],
    [{ ...write, connectorId: 'nope' }, undefined, 404, 'No connector nope'],
    [{ ...write, input: [1] }, undefined, 400, 'input must be a JSON object'],
    [{ ...write, agentId: undefined }, undefined, 400, 'agentId must be a non-empty string'],
  ];
  for (const [body, key, status, text] of refusals)
    assert.deepEqual(error(await execute(body, key)), [status, text], text);
  ({ approvals } = (await broker.call('GET', '/v1/approvals')).body);
  assert.deepEqual(
    approvals.map((entry) => entry.agentId),
    ['codex', 'hermes'],
  );
  const { keys } = (await broker.call('GET', '/v1/master-keys')).body;
  assert.equal(typeof keys.find((entry) => entry.id === medium.record.id).lastUsedAt, 'string');

  // Each approval is decided once.
  const approved = await broker.call('POST', `/v1/approvals/${approvals[0].id}/approve`, {});
  assert.deepEqual([approved.status, approved.body.status], [200, 'approved']);
  assert.deepEqual(error(await broker.call('POST', `/v1/approvals/${approvals[0].id}/deny`, {})), [
    404,
    `No pending approval ${approvals[0].id}`,
  ]);
  const denied = await broker.call('POST', `/v1/approvals/${approvals[1].id}/deny`, {
    reason: 'Denied from Orvane Mac app',
  });
  assert.deepEqual([denied.status, denied.body.status], [200, 'denied']);
  assert.deepEqual((await broker.call('GET', '/v1/approvals')).body, { approvals: [] });

  // The kill switch holds nothing and leaves the keys alone; revoking a revoked key still answers 200.
  assert.deepEqual(error(await broker.call('POST', '/v1/killswitch', { enabled: 'yes' })), [
    400,
    'enabled must be true or false',
  ]);
  assert.deepEqual((await broker.call('POST', '/v1/killswitch', { enabled: true })).body, { enabled: true });
  for (const key of [undefined, medium.key]) {
    assert.deepEqual(error(await execute(write, key)), [423, 'Kill switch is engaged: agent calls are paused']);
  }
  assert.deepEqual((await broker.call('GET', '/v1/approvals')).body, { approvals: [] });
  assert.deepEqual(
    (await broker.call('GET', '/v1/master-keys')).body.keys.map((entry) => entry.status),
    ['active', 'active'],
  );
  for (let round = 0; round < 2; round += 1) {
    assert.equal((await broker.call('POST', `/v1/master-keys/${low.record.id}/revoke`, {})).status, 200);
  }
  // The switch outlives a restart, and reads back as it was set.
  await broker.restart({ unlock: true });
  assert.equal((await execute(write)).status, 423);
  assert.deepEqual((await broker.call('GET', '/v1/killswitch')).body, { enabled: true });
  await broker.call('POST', '/v1/killswitch', { enabled: false });
  assert.equal((await execute(write)).status, 202);
  assert.equal((await execute(write, low.key)).status, 401);
});

test("proxy services and profiles are created in the records' shapes, and a revoked profile stays listed", async (t) => {
  const broker = await operatorBroker(t);
  await broker.call('POST', '/v1/credentials/github', { token: 'ghp_example' });
  const { record: key } = (
    await broker.call('POST', '/v1/master-keys', {
      agentId: 'hermes-tolve-orv',
      name: 'Hermes',
      connectorIds: ['github'],
      maxRisk: 'low',
    })
  ).body;
  const service = {
    id: 'svc_github_1',
    displayName: 'Hermes GitHub proxy',
    connectorId: 'github',
    accountId: 'default',
    allowedOrigins: ['https://api.github.com'],
    allowedMethods: ['GET'],
    allowedPathPrefixes: ['/user'],
    risk: 'low',
    credential: { placement: 'authorization_bearer' },
  };
  const created = await broker.call('POST', '/v1/proxy/services', service);
  assert.equal(created.status, 200);
  assert.deepEqual((await broker.call('GET', '/v1/proxy/services')).body.services, [
    { ...service, createdAt: created.body.service.createdAt },
  ]);
  await assertRefusals(broker, 'POST', '/v1/proxy/services', [
    [service, 409, 'Proxy service svc_github_1 already exists'],
    [{ ...service, id: 'svc_2', accountId: 'other' }, 409, 'Connect github/other before creating a proxy service'],
    [
      { ...service, id: 'svc_2', allowedOrigins: ['http://api.github.com'] },
      400,
      'allowedOrigins must be https origins without a path',
    ],
    [
      { ...service, id: 'svc_2', allowedOrigins: ['https://api.github.com/user'] },
      400,
      'allowedOrigins must be https origins without a path',
    ],
    [{ ...service, id: 'svc_2', allowedMethods: ['get'] }, 400, 'allowedMethods must be upper-case HTTP methods'],
    [{ ...service, id: 'svc_2', allowedPathPrefixes: ['user'] }, 400, 'allowedPathPrefixes must begin with "/"'],
    [{ ...service, id: 'svc_2', credential: undefined }, 400, 'credential must be a JSON object'],
    [{ ...service, id: 'svc_2', credential: { headerName: 'x-token' } }, 400, 'placement must be a non-empty string'],
  ]);

  const profile = {
    id: 'pp_hermes_1',
    name: 'Hermes GitHub proxy',
    agentId: 'hermes-tolve-orv',
    masterKeyId: key.id,
    serviceIds: [service.id],
  };
  assert.equal((await broker.call('POST', '/v1/proxy/profiles', profile)).status, 200);
  await assertRefusals(broker, 'POST', '/v1/proxy/profiles', [
    [profile, 409, 'Proxy profile pp_hermes_1 already exists'],
    [{ ...profile, id: 'pp_2', masterKeyId: 'mk_nope' }, 409, 'Agent key mk_nope is not active'],
    [{ ...profile, id: 'pp_2', agentId: 'codex' }, 400, 'agentId does not match the agent key'],
    [{ ...profile, id: 'pp_2', serviceIds: ['svc_nope'] }, 400, 'No proxy service svc_nope'],
  ]);

  const revoked = await broker.call('POST', `/v1/proxy/profiles/${profile.id}/revoke`, {});
  assert.equal(revoked.status, 200);
  const [listed] = (await broker.call('GET', '/v1/proxy/profiles')).body.profiles;
  assert.deepEqual(
    { ...listed, createdAt: undefined, revokedAt: undefined },
    { ...profile, createdAt: undefined, revokedAt: undefined },
  );
  assert.equal(listed.revokedAt, revoked.body.profile.revokedAt);
  await broker.call('POST', `/v1/proxy/profiles/${profile.id}/revoke`, {});
  assert.equal((await broker.call('GET', '/v1/proxy/profiles')).body.profiles[0].revokedAt, listed.revokedAt);
  assert.deepEqual(error(await broker.call('POST', '/v1/proxy/profiles/pp_nope/revoke', {})), [
    404,
    'No proxy profile pp_nope',
  ]);
  // Services are never revoked.
  assert.equal((await broker.call('POST', `/v1/proxy/services/${service.id}/revoke`, {})).status, 404);
  // A profile needs an active key.
  await broker.call('POST', `/v1/master-keys/${key.id}/revoke`, {});
  assert.deepEqual(error(await broker.call('POST', '/v1/proxy/profiles', { ...profile, id: 'pp_3' })), [
    409,
    `Agent key ${key.id} is not active`,
  ]);
  assert.equal((await request(broker.port, { path: '/health' })).status, 200);
});
