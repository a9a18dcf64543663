import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { sha256 } from '../src/secrets.mjs';
import { brokerLog, operatorBroker, scaled, serviceRoot } from './support.mjs';

const launcher = path.join(serviceRoot, 'script', 'orv-mcp-launch.sh');

// Runs the launcher's check as the application does and answers its exit code, output and parsed JSON.
function runCheck(env, args) {
  return new Promise((resolve) => {
    execFile(launcher, args, { env, timeout: scaled(20000) }, (error, stdout, stderr) => {
      let json = null;
      try {
        json = JSON.parse(stdout);
      } catch {
        // Left null for the test to see.
      }
      resolve({ code: error ? error.code : 0, stdout, stderr, json });
    });
  });
}

function writeKey(stateDir, profile, key, mode = 0o600) {
  const folder = path.join(stateDir, 'agent-keys');
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.writeFileSync(path.join(folder, `${profile}.key`), key, { mode });
  fs.chmodSync(path.join(folder, `${profile}.key`), mode);
}

test('the launcher check asks the broker about the stored key and never prints or logs it', async (t) => {
  const broker = await operatorBroker(t, { vault: false });
  const { env } = broker.service;
  const stateDir = env.TARNLINK_STATE_DIR;
  const created = await broker.call('POST', '/v1/master-keys', {
    agentId: 'hermes',
    name: 'Hermes',
    connectorIds: ['github'],
    maxRisk: 'low',
  });
  assert.equal(created.status, 200);
  const { key, record } = created.body;
  writeKey(stateDir, 'hermes-tolve-orv', `${key}\n`);
  writeKey(stateDir, 'stranger-tolve-orv', 'orv_ak_not_a_key_of_this_broker');
  writeKey(stateDir, 'shared-tolve-orv', key, 0o644);
  const check = (profile, overrides = {}) => runCheck({ ...env, ...overrides }, ['--profile', profile, '--check']);

  const cases = [
    ['hermes-tolve-orv', {}, 0, { present: true, brokerAccepted: true, status: 'ok' }],
    ['stranger-tolve-orv', {}, 1, { present: true, brokerAccepted: false, status: 'rejected', reason: 'Unknown agent key' }],
    ['missing-tolve-orv', {}, 1, { present: false, brokerAccepted: false, status: 'missing_profile' }],
    ['shared-tolve-orv', {}, 1, { present: false, brokerAccepted: false, status: 'missing_profile' }],
    // The key goes to no broker but a loopback one.
    ['hermes-tolve-orv', { ORV_BROKER_URL: 'http://broker.example:80' }, 1, { present: true, status: 'misconfigured' }],
    ['hermes-tolve-orv', { ORV_BROKER_URL: `https://127.0.0.1:${broker.port}` }, 1, { status: 'misconfigured' }],
  ];
  const outputs = [];
  for (const [profile, overrides, code, expected] of cases) {
    const run = await check(profile, overrides);
    outputs.push(run.stdout, run.stderr);
    assert.equal(run.code, code, `${profile} ${JSON.stringify(overrides)}: ${run.stderr}`);
    for (const [name, value] of Object.entries(expected)) assert.equal(run.json?.[name], value, `${profile} ${name}`);
  }

  await broker.call('POST', `/v1/master-keys/${record.id}/revoke`, {});
  const revoked = await check('hermes-tolve-orv');
  outputs.push(revoked.stdout, revoked.stderr);
  assert.equal(revoked.json.brokerAccepted, false);
  assert.equal(revoked.json.reason, 'Agent key is not active');

  // Only the check, with a profile of the store's rule.
  for (const args of [['--profile', 'hermes-tolve-orv'], ['--profile', 'a/b', '--check'], ['--check'], ['--serve']]) {
    const refused = await runCheck(env, args);
    outputs.push(refused.stdout, refused.stderr);
    assert.equal(refused.code, 2, args.join(' '));
    assert.equal(refused.stdout, '');
  }

  for (const text of [...outputs, brokerLog(broker.service)]) {
    assert.ok(!text.includes(key), 'the key must not be printed or logged');
    assert.ok(!text.includes(sha256(key)), 'nor its digest');
  }
  assert.match(brokerLog(broker.service), /agent key check accepted/);
});

test('the key check route wants a bearer key and needs no session', async (t) => {
  const broker = await operatorBroker(t, { vault: false });
  const missing = await broker.send('POST', '/v1/master-keys/check', {});
  assert.equal(missing.status, 401);
  const unknown = await broker.send('POST', '/v1/master-keys/check', {}, { authorization: 'Bearer orv_ak_unknown' });
  assert.deepEqual(unknown.body, { accepted: false, reason: 'Unknown agent key' });
});
