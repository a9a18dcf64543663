import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openBackup, sealBackup } from '../src/secrets.mjs';
import { PASSPHRASE, operatorBroker } from './support.mjs';

const BACKUP_PASSPHRASE = 'backup passphrase 1';
const error = (answer) => [answer.status, answer.body.error];

async function operatorData(broker) {
  const lists = {};
  for (const [name, route, key] of [
    ['connections', '/v1/connections', 'connections'],
    ['keys', '/v1/master-keys', 'keys'],
    ['services', '/v1/proxy/services', 'services'],
    ['profiles', '/v1/proxy/profiles', 'profiles'],
  ]) {
    lists[name] = (await broker.call('GET', route)).body[key];
  }
  return lists;
}

// The backup as the console hands it back: re-serialised with the members sorted at every level.
function consoleCopy(value) {
  if (Array.isArray(value)) return value.map(consoleCopy);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(
    Object.keys(value)
      .sort()
      .map((name) => [name, consoleCopy(value[name])]),
  );
}

// Flips one character of a base64 text, keeping it base64.
const flipped = (text) => (text[0] === 'A' ? 'B' : 'A') + text.slice(1);

test('a backup restores the operator data it was made from, and each damaged or wrong restore is refused', async (t) => {
  const broker = await operatorBroker(t);
  await broker.call('POST', '/v1/credentials/github', { token: 'ghp_example', accountId: 'default' });
  const { record } = (
    await broker.call('POST', '/v1/master-keys', {
      agentId: 'hermes',
      name: 'Hermes',
      connectorIds: ['github'],
      maxRisk: 'low',
    })
  ).body;
  const saved = await operatorData(broker);

  assert.deepEqual(error(await broker.call('POST', '/v1/backups/export', { passphrase: 'short', note: 'x' })), [
    400,
    'Backup passphrase must be at least 8 characters',
  ]);
  const exported = await broker.call('POST', '/v1/backups/export', {
    passphrase: BACKUP_PASSPHRASE,
    note: 'Mac app export',
  });
  assert.equal(exported.status, 200);
  const backup = exported.body;
  assert.deepEqual(
    [backup.format, backup.note, backup.kdf.name, backup.cipher.name],
    ['orv-stand-in-backup-v1', 'Mac app export', 'scrypt', 'aes-256-gcm'],
  );
  // The blob is sealed: no id of the data shows through.
  assert.ok(!JSON.stringify(backup).includes(record.id));

  // Changes after the export are undone by the restore.
  await broker.call('POST', `/v1/master-keys/${record.id}/revoke`, {});
  await broker.call('POST', '/v1/connections/github/default/revoke', {});
  await broker.call('POST', '/v1/credentials/telegram', { token: 'bot-token' });
  assert.notDeepEqual(await operatorData(broker), saved);

  const refusals = [
    [{ passphrase: BACKUP_PASSPHRASE, backup: JSON.stringify(backup) }, 'backup must be a JSON object'],
    [{ passphrase: BACKUP_PASSPHRASE }, 'backup must be a JSON object'],
    [{ passphrase: 'not the backup passphrase', backup }, 'Incorrect backup passphrase'],
    [{ passphrase: BACKUP_PASSPHRASE, backup: { ...backup, format: 'other' } }, 'Unsupported backup format'],
    [
      { passphrase: BACKUP_PASSPHRASE, backup: { ...backup, ciphertext: flipped(backup.ciphertext) } },
      'Backup is damaged or was altered',
    ],
    [
      { passphrase: BACKUP_PASSPHRASE, backup: { ...backup, note: 'Another note' } },
      'Backup is damaged or was altered',
    ],
    [
      {
        passphrase: BACKUP_PASSPHRASE,
        backup: { ...backup, cipher: { ...backup.cipher, tag: flipped(backup.cipher.tag) } },
      },
      'Backup is damaged or was altered',
    ],
    [
      {
        passphrase: BACKUP_PASSPHRASE,
        backup: { ...backup, cipher: { ...backup.cipher, tag: backup.cipher.tag.slice(0, 8) } },
      },
      'Backup is damaged or was altered',
    ],
    [
      { passphrase: BACKUP_PASSPHRASE, backup: { ...backup, kdf: { ...backup.kdf, N: 2 ** 30 } } },
      'Backup is damaged or was altered',
    ],
  ];
  const changed = await operatorData(broker);
  for (const [body, text] of refusals) {
    assert.deepEqual(error(await broker.call('POST', '/v1/backups/restore', body)), [400, text], text);
  }
  assert.deepEqual(await operatorData(broker), changed);

  const restored = await broker.call('POST', '/v1/backups/restore', {
    passphrase: BACKUP_PASSPHRASE,
    backup: consoleCopy(backup),
  });
  assert.deepEqual(restored.body, { ok: true, connections: 1, keys: 1, proxyServices: 0, proxyProfiles: 0 });
  assert.deepEqual(await operatorData(broker), saved);
  // The vault password and the audit log are not part of the backup: both carry on.
  assert.equal((await broker.mint({ label: 'mac-app-vault-unlock', passphrase: PASSPHRASE }, {})).status, 200);
  const { events } = (await broker.call('GET', '/v1/audit')).body;
  assert.deepEqual(
    events.slice(-2).map((event) => `${event.action} ${event.decision}`),
    ['backup.restore allowed', 'operator.session.mint allowed'],
  );
  assert.equal(
    events.filter((event) => event.action === 'backup.restore' && event.decision === 'denied').length,
    refusals.length,
  );
  assert.deepEqual((await broker.call('GET', '/v1/audit/verify')).body.ok, true);
});

test('backups need an open vault', async (t) => {
  const broker = await operatorBroker(t, { vault: false });
  const body = { passphrase: BACKUP_PASSPHRASE, note: 'Mac app export' };
  assert.deepEqual(error(await broker.call('POST', '/v1/backups/export', body)), [409, 'Vault is not set up']);
  await broker.call('POST', '/v1/vault/setup', { passphrase: PASSPHRASE });
  const backup = (await broker.call('POST', '/v1/backups/export', body)).body;
  await broker.restart();
  await broker.mint({ label: 'mac-app-vault-unlock', passphrase: PASSPHRASE }, {});
  assert.deepEqual(error(await broker.call('POST', '/v1/backups/export', body)), [423, 'Vault is locked']);
  assert.deepEqual(error(await broker.call('POST', '/v1/backups/restore', { passphrase: BACKUP_PASSPHRASE, backup })), [
    423,
    'Vault is locked',
  ]);
});

test('a backup with an entry this broker cannot use is refused before anything changes', async (t) => {
  const broker = await operatorBroker(t);
  await broker.call('POST', '/v1/credentials/github', { token: 'ghp_example' });
  const { key, record } = (
    await broker.call('POST', '/v1/master-keys', {
      agentId: 'hermes',
      name: 'Hermes',
      connectorIds: ['github'],
      maxRisk: 'medium',
    })
  ).body;
  const exported = (await broker.call('POST', '/v1/backups/export', { passphrase: BACKUP_PASSPHRASE, note: null }))
    .body;
  const good = await openBackup(exported, BACKUP_PASSPHRASE);
  const [storedKey] = good.keys;
  const [connection] = good.connections;
  const service = {
    id: 'svc_1',
    displayName: 'Proxy',
    connectorId: 'github',
    accountId: 'default',
    allowedOrigins: ['https://api.github.com'],
    allowedMethods: ['GET'],
    allowedPathPrefixes: ['/user'],
    risk: 'low',
    credential: { placement: 'authorization_bearer' },
    createdAt: storedKey.createdAt,
  };
  const profile = {
    id: 'pp_1',
    name: 'Proxy',
    agentId: 'hermes',
    masterKeyId: storedKey.id,
    serviceIds: ['svc_1'],
    createdAt: storedKey.createdAt,
  };
  const damaged = [
    ['a null key', { keys: [null] }],
    ['a key without a digest', { keys: [{ ...storedKey, keyDigest: undefined }] }],
    ['a key of an unknown status', { keys: [{ ...storedKey, status: 'paused' }] }],
    ['two keys of one id', { keys: [storedKey, { ...storedKey, keyDigest: 'f'.repeat(64) }] }],
    ['a connection without a status', { connections: [{ ...connection, status: undefined }] }],
    ['a text for a service', { proxyServices: ['svc_1'] }],
    ['a profile with a service id that is not a text', { proxyProfiles: [{ ...profile, serviceIds: [{}] }] }],
    ['a list that is an object', { proxyProfiles: {} }],
  ];
  // Sealed side by side: each sealing derives its key anew.
  const sealed = await Promise.all(
    damaged.map(([, change]) => sealBackup({ ...good, ...change }, BACKUP_PASSPHRASE, null)),
  );
  for (const [index, [name]] of damaged.entries()) {
    const backup = sealed[index];
    assert.deepEqual(
      error(await broker.call('POST', '/v1/backups/restore', { passphrase: BACKUP_PASSPHRASE, backup })),
      [400, 'Backup is damaged or was altered'],
      name,
    );
  }
  // A whole backup of every kind of entry restores.
  const everyKind = { ...good, proxyServices: [service], proxyProfiles: [profile] };
  const whole = await sealBackup(everyKind, BACKUP_PASSPHRASE, null);
  const restored = await broker.call('POST', '/v1/backups/restore', { passphrase: BACKUP_PASSPHRASE, backup: whole });
  assert.deepEqual(restored.body, { ok: true, connections: 1, keys: 1, proxyServices: 1, proxyProfiles: 1 });

  // The keys still answer: listed, checked and used, before and after a restart.
  const call = { agentId: 'hermes', connectorId: 'github', toolId: 'github.repo.read' };
  for (const round of ['before', 'after']) {
    if (round === 'after') await broker.restart({ unlock: true });
    const listed = await broker.call('GET', '/v1/master-keys');
    assert.deepEqual([listed.status, listed.body.keys.map((entry) => entry.id)], [200, [record.id]], round);
    const bearer = { authorization: `Bearer ${key}` };
    const checked = await broker.send('POST', '/v1/master-keys/check', {}, bearer);
    assert.deepEqual([checked.status, checked.body.accepted], [200, true], round);
    assert.equal((await broker.send('POST', '/v1/execute', call, bearer)).status, 200, round);
  }
});
