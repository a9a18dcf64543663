import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { makeService, request } from './support.mjs';

// Every route that reads or changes the operator's data, with a request that needs a session.
const SESSION_ROUTES = [
  ['GET', '/v1/connectors'],
  ['GET', '/v1/approvals'],
  ['GET', '/v1/connections'],
  ['GET', '/v1/master-keys'],
  ['GET', '/v1/proxy/profiles'],
  ['GET', '/v1/proxy/services'],
  ['GET', '/v1/audit'],
  ['GET', '/v1/audit/verify'],
  ['GET', '/v1/proof/latest'],
  ['GET', '/v1/connections/github/default/health'],
  ['POST', '/v1/connections/github/default/revoke'],
  ['POST', '/v1/credentials/github'],
  ['POST', '/v1/master-keys'],
  ['POST', '/v1/master-keys/mk_1/revoke'],
  ['POST', '/v1/approvals/apr_1/approve'],
  ['POST', '/v1/approvals/apr_1/deny'],
  ['GET', '/v1/killswitch'],
  ['POST', '/v1/killswitch'],
  ['POST', '/v1/proxy/services'],
  ['POST', '/v1/proxy/profiles'],
  ['POST', '/v1/proxy/profiles/pp_1/revoke'],
  ['POST', '/v1/vault/unlock'],
  ['POST', '/v1/backups/export'],
  ['POST', '/v1/backups/restore'],
];

// The lists of a new broker, each in its envelope.
const EMPTY_LISTS = [
  ['/v1/approvals', { approvals: [] }],
  ['/v1/connections', { connections: [] }],
  ['/v1/master-keys', { keys: [] }],
  ['/v1/proxy/profiles', { profiles: [] }],
  ['/v1/proxy/services', { services: [] }],
];

async function startedBroker(t) {
  const service = await makeService(t);
  const installed = await service.run('install');
  assert.equal(installed.status?.status, 'ready', installed.stderr);
  const secret = fs.readFileSync(path.join(service.env.TARNLINK_STATE_DIR, 'operator-bootstrap.local'), 'utf8').trim();
  const mint = (headers, body = '{"label":"mac-app"}') =>
    request(service.port, {
      method: 'POST',
      path: '/v1/operator/session',
      headers: { 'content-type': 'application/json', ...headers },
      body,
    });
  return { service, status: installed.status, secret, mint };
}

test('health, posture and operator status answer without a session and match the development lane', async (t) => {
  const { service, status } = await startedBroker(t);
  const health = await request(service.port, { path: '/health' });
  assert.deepEqual(health.body, { ok: true, service: 'tarnlink-broker', vault: 'unconfigured' });

  const { body: posture } = await request(service.port, { path: '/v1/local-posture' });
  const env = service.env;
  // Everything the application's development-lane check compares.
  assert.deepEqual(
    {
      runtimeLane: posture.runtimeLane,
      serviceLabel: posture.serviceLabel,
      appBundleId: posture.appBundleId,
      brokerPort: posture.brokerPort,
      stateDir: posture.stateDir,
      profileStoreDir: posture.profileStoreDir,
      logDir: posture.logDir,
      applicationSupportRoot: posture.applicationSupportRoot,
      keychainMode: posture.keychainMode,
      operatorBootstrapMode: posture.operatorBootstrapMode,
    },
    {
      runtimeLane: 'development',
      serviceLabel: 'com.orvane.local.dev',
      appBundleId: 'com.orvane.mac.dev',
      brokerPort: service.port,
      stateDir: env.TARNLINK_STATE_DIR,
      profileStoreDir: env.ORV_PROFILE_STORE_DIR,
      logDir: env.ORV_LOG_DIR,
      applicationSupportRoot: env.ORV_APPLICATION_SUPPORT_ROOT,
      keychainMode: 'file',
      operatorBootstrapMode: 'file',
    },
  );
  assert.equal(posture.loopbackOnly, true);
  // What the takeover compares to keep a running broker.
  assert.deepEqual(
    [posture.buildId, posture.buildChannel, posture.serviceRoot],
    [status.buildId, status.buildChannel, status.serviceRoot],
  );

  const { body: operator } = await request(service.port, { path: '/v1/operator/status' });
  assert.deepEqual(operator, { enabled: true, activeSessions: 0, sessionTtlSeconds: 3600, unlockMethod: 'local-file' });
});

test('folders passed with a trailing slash are echoed without it', async (t) => {
  const service = await makeService(t);
  const { status } = await service.run('install', { ORV_LOG_DIR: `${service.env.ORV_LOG_DIR}/` });
  assert.equal(status.logDir, service.env.ORV_LOG_DIR);
  const { body: posture } = await request(service.port, { path: '/v1/local-posture' });
  assert.equal(posture.logDir, service.env.ORV_LOG_DIR);
});

test('a session is minted only against the unlock secret', async (t) => {
  const { service, secret, mint } = await startedBroker(t);
  const refusals = [
    [{}, 401],
    [{ 'x-orv-operator-bootstrap': '' }, 401],
    [{ 'x-orv-operator-bootstrap': secret.slice(0, -1) }, 401],
    [{ 'x-orv-operator-bootstrap': `${secret}x` }, 401],
    [{ 'x-orv-operator-session': secret }, 401],
  ];
  for (const [headers, code] of refusals) {
    const answer = await mint(headers);
    assert.equal(answer.status, code, JSON.stringify(headers));
    assert.equal(typeof answer.body.error, 'string');
  }
  assert.equal((await mint({ 'x-orv-operator-bootstrap': secret }, '[1]')).status, 400);

  const minted = await mint({ 'x-orv-operator-bootstrap': secret });
  assert.equal(minted.status, 200);
  assert.match(minted.body.sessionId, /^[0-9a-f]{64}$/);
  assert.ok(Date.parse(minted.body.expiresAt) > Date.now());
  const { body: operator } = await request(service.port, { path: '/v1/operator/status' });
  assert.equal(operator.activeSessions, 1);
});

test('the operator routes need a session, and a new broker holds the catalogue and empty lists', async (t) => {
  const { service, secret, mint } = await startedBroker(t);
  const { sessionId } = (await mint({ 'x-orv-operator-bootstrap': secret })).body;
  for (const [method, route] of SESSION_ROUTES) {
    for (const headers of [{}, { 'x-orv-operator-session': 'f'.repeat(64) }, { 'x-orv-operator-bootstrap': secret }]) {
      const refused = await request(service.port, {
        method,
        path: route,
        headers: { 'content-type': 'application/json', ...headers },
        body: method === 'POST' ? '{}' : undefined,
      });
      assert.deepEqual(
        [refused.status, refused.body],
        [401, { error: 'Invalid or expired local operator session' }],
        `${method} ${route}`,
      );
    }
  }
  const withSession = (route) =>
    request(service.port, { path: route, headers: { 'x-orv-operator-session': sessionId } });
  for (const [route, expected] of EMPTY_LISTS) {
    const answer = await withSession(route);
    assert.deepEqual([answer.status, answer.body], [200, expected], route);
  }
  const { body: catalogue } = await withSession('/v1/connectors');
  assert.deepEqual(
    catalogue.connectors.map((connector) => [
      connector.id,
      connector.authReady,
      connector.tools,
      connector.toolPreview.length,
    ]),
    [
      ['github', false, 3, 3],
      ['telegram', false, 2, 2],
      ['slack', false, 3, 3],
    ],
  );
  // Every connector offers a read tool and a tool that needs approval.
  for (const connector of catalogue.connectors) {
    assert.deepEqual(
      [...new Set(connector.toolPreview.map((tool) => tool.mode))].sort(),
      ['read', 'write'],
      connector.id,
    );
  }
  // The one thing done so far is the session.
  const { body: audit } = await withSession('/v1/audit');
  assert.deepEqual(
    audit.events.map((event) => [event.action, event.decision]),
    [['operator.session.mint', 'allowed']],
  );
  const { body: proof } = await withSession('/v1/proof/latest');
  assert.deepEqual(proof, {
    available: true,
    artifact: 'audit-chain',
    proof: { ok: true, results: [{ name: 'audit-chain', status: 'passed' }] },
  });
});

test('unknown routes, wrong methods and foreign host names are refused with an error member', async (t) => {
  const { service } = await startedBroker(t);
  const cases = [
    [{ path: '/v1/unknown' }, 404],
    [{ path: '/dashboard' }, 404],
    [{ method: 'POST', path: '/' }, 405],
    [{ method: 'DELETE', path: '/health' }, 405],
    [{ method: 'GET', path: '/v1/operator/session' }, 405],
    [{ path: '/health', headers: { host: `attacker.example:${service.port}` } }, 403],
    [{ path: '/health', headers: { host: '127.0.0.1:1' } }, 403],
  ];
  for (const [options, code] of cases) {
    const answer = await request(service.port, options);
    assert.equal(answer.status, code, JSON.stringify(options));
    assert.equal(typeof answer.body.error, 'string');
  }
  const viaLocalhost = await request(service.port, { path: '/health', headers: { host: `localhost:${service.port}` } });
  assert.equal(viaLocalhost.status, 200);
});

test('the root serves the dashboard page without a session, only to the loopback host', async (t) => {
  const { service } = await startedBroker(t);
  const page = await request(service.port, { path: '/' });
  assert.equal(page.status, 200);
  assert.equal(typeof page.body, 'string');
  for (const part of [
    'id="root"',
    '__orvNativeDashboardReady',
    "'dashboard-ready'",
    "'orvane.operator-session'",
    "'x-orv-operator-session'",
    "'request-operator-unlock'",
  ]) {
    assert.ok(page.body.includes(part), part);
  }
  // Self-contained: nothing is fetched from elsewhere.
  assert.doesNotMatch(page.body, /<(script|link|img)[^>]+(src|href)=/);
  const foreign = await request(service.port, { path: '/', headers: { host: `attacker.example:${service.port}` } });
  assert.equal(foreign.status, 403);
});
