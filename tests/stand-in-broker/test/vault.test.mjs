import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { test } from 'node:test';
import { PASSPHRASE, operatorBroker, request, scaled, stateFile, unlockSecret } from './support.mjs';

const vaultWord = async (broker) => (await request(broker.port, { path: '/health' })).body.vault;
const error = (answer) => [answer.status, answer.body.error];

test('the vault is set up once, with an operator session or the unlock secret', async (t) => {
  const broker = await operatorBroker(t, { vault: false });
  const { service } = broker;
  assert.equal(await vaultWord(broker), 'unconfigured');
  const setUp = (body, headers) => broker.send('POST', '/v1/vault/setup', body, headers);
  const bootstrap = { 'x-orv-operator-bootstrap': unlockSecret(service) };
  const refusals = [
    [{ passphrase: PASSPHRASE }, {}, 401, 'Invalid or expired local operator session'],
    [{ passphrase: PASSPHRASE }, { 'x-orv-operator-bootstrap': 'guess' }, 401, 'Invalid operator unlock secret'],
    [{ passphrase: 'seven77' }, bootstrap, 400, 'Vault passphrase must be at least 8 characters'],
    [{ passphrase: 12345678 }, bootstrap, 400, 'passphrase must be a non-empty string'],
    [{}, bootstrap, 400, 'passphrase must be a non-empty string'],
  ];
  for (const [body, headers, status, text] of refusals) {
    assert.deepEqual(error(await setUp(body, headers)), [status, text], JSON.stringify([body, headers]));
  }
  // Before setup there is no password to unlock with or to mint a session against.
  assert.deepEqual(error(await broker.call('POST', '/v1/vault/unlock', { passphrase: PASSPHRASE })), [
    409,
    'Vault is not set up',
  ]);
  assert.deepEqual(error(await broker.mint({ label: 'mac-app-vault-unlock', passphrase: PASSPHRASE }, {})), [
    409,
    'Vault is not set up',
  ]);

  // Two setups at once: the first one counts.
  const results = await Promise.all([
    setUp({ passphrase: PASSPHRASE }, bootstrap),
    setUp({ passphrase: 'another password' }, bootstrap),
  ]);
  assert.deepEqual(results.map((answer) => answer.status).sort(), [200, 409]);
  assert.equal(await vaultWord(broker), 'unlocked');
  assert.deepEqual(error(await setUp({ passphrase: PASSPHRASE }, bootstrap)), [409, 'Vault is already set up']);
  const winner = results.findIndex((answer) => answer.status === 200) === 0 ? PASSPHRASE : 'another password';
  assert.equal((await broker.mint({ label: 'mac-app-vault-unlock', passphrase: winner }, {})).status, 200);

  // Only a salted scrypt hash of the password is kept, in an owner-only file.
  const file = stateFile(service);
  assert.equal(fs.statSync(file).mode & 0o777, 0o600);
  const { vault } = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.deepEqual(Object.keys(vault).sort(), ['N', 'hash', 'kdf', 'p', 'r', 'salt']);
  assert.equal(vault.kdf, 'scrypt');
  assert.ok(!fs.readFileSync(file, 'utf8').includes(winner));
});

test('after a restart a configured vault is locked until its password unlocks it, and the data stays', async (t) => {
  const broker = await operatorBroker(t);
  assert.equal((await broker.call('POST', '/v1/credentials/github', { token: 'ghp_example' })).status, 200);
  const before = (await broker.call('GET', '/v1/connections')).body;
  await broker.restart();
  assert.equal(await vaultWord(broker), 'locked');

  // The unlock secret no longer mints a session; the password does.
  assert.deepEqual(error(await broker.mint()), [401, 'Operator passphrase is required']);
  assert.deepEqual(error(await broker.mint({ label: 'mac-app-vault-unlock', passphrase: 'not the password' }, {})), [
    401,
    'Invalid local operator passphrase',
  ]);
  assert.deepEqual(error(await broker.mint({ label: 'x', passphrase: '' }, {})), [
    400,
    'passphrase must be a non-empty string',
  ]);
  assert.equal((await broker.mint({ label: 'mac-app-vault-unlock', passphrase: PASSPHRASE }, {})).status, 200);
  assert.equal(await vaultWord(broker), 'locked');
  assert.deepEqual((await broker.call('GET', '/v1/connections')).body, before);
  // What needs the vault waits for the unlock.
  assert.deepEqual(error(await broker.call('POST', '/v1/credentials/github', { token: 'ghp_example' })), [
    423,
    'Vault is locked',
  ]);

  assert.deepEqual(error(await broker.call('POST', '/v1/vault/unlock', { passphrase: 'not the password' })), [
    401,
    'Invalid local operator passphrase',
  ]);
  const unlocked = await broker.call('POST', '/v1/vault/unlock', { passphrase: PASSPHRASE });
  assert.deepEqual([unlocked.status, unlocked.body], [200, { ok: true, vault: 'unlocked' }]);
  assert.equal(await vaultWord(broker), 'unlocked');
  assert.equal((await broker.mint()).status, 200);

  // Every attempt is in the audit log, the refused ones as denied.
  const { events } = (await broker.call('GET', '/v1/audit')).body;
  assert.deepEqual(
    events.filter((event) => event.action.startsWith('vault.')).map((event) => [event.action, event.decision]),
    [
      ['vault.setup', 'allowed'],
      ['vault.unlock', 'denied'],
      ['vault.unlock', 'allowed'],
    ],
  );
  assert.deepEqual(
    events.filter((event) => event.action === 'operator.session.mint').map((event) => [event.decision, event.method]),
    [
      ['allowed', 'unlock-secret'],
      ['denied', undefined],
      ['allowed', 'passphrase'],
      ['allowed', 'unlock-secret'],
    ],
  );
});

test('uninstall brings back a new, unconfigured vault', async (t) => {
  const broker = await operatorBroker(t);
  await broker.call('POST', '/v1/credentials/github', { token: 'ghp_example' });
  const removed = await broker.service.run('uninstall');
  assert.equal(removed.status.status, 'not_installed');
  assert.ok(!fs.existsSync(stateFile(broker.service)));

  assert.equal((await broker.service.run('install')).status.status, 'ready');
  assert.equal(await vaultWord(broker), 'unconfigured');
  assert.equal((await broker.mint()).status, 200);
  assert.deepEqual((await broker.call('GET', '/v1/connections')).body, { connections: [] });
});

test('a state file that cannot be read is set aside, and the broker starts with a new vault', async (t) => {
  const broker = await operatorBroker(t);
  await broker.service.run('stop');
  const file = stateFile(broker.service);
  fs.writeFileSync(file, '{"version": 1, "vault": ');
  await broker.restart();
  assert.equal(await vaultWord(broker), 'unconfigured');
  const folder = fs.readdirSync(path.dirname(file));
  const aside = folder.filter((name) => name.startsWith('broker-state.json.unreadable-'));
  assert.equal(aside.length, 1);
  assert.equal(fs.readFileSync(path.join(path.dirname(file), aside[0]), 'utf8'), '{"version": 1, "vault": ');
});

test('each wrong password in a row slows the next try, and the right one resets the pace', async (t) => {
  // Waits of 200, 400, 800 and then 1600 ms after the first, second, third and later wrong tries.
  const broker = await operatorBroker(t, { env: { ORV_STAND_IN_GUESS_DELAY_MS: '200' } });
  await broker.restart();
  const guesses = (count, passphrase = 'not the password') =>
    Promise.all(
      Array.from({ length: count }, () => broker.mint({ label: 'mac-app-vault-unlock', passphrase }, {})),
    );
  const timed = async (action) => {
    const started = Date.now();
    const answers = await action();
    return { answers, took: Date.now() - started };
  };

  // Tries sent at once are taken one after the other, so each waits for those before it.
  const first = await timed(() => guesses(4));
  assert.deepEqual(
    first.answers.map((answer) => answer.status),
    [401, 401, 401, 401],
  );
  assert.ok(first.took >= 200 + 400 + 800 + 1600, `four wrong tries took ${first.took} ms`);
  // The right password waits its turn too, and is answered at once.
  const right = await timed(() => guesses(1, PASSPHRASE));
  assert.equal(right.answers[0].status, 200);
  assert.ok(right.took < 1600, `the right password took ${right.took} ms`);
  // After it the count starts again, on both routes that take the password.
  const again = await timed(() =>
    Promise.all([
      broker.mint({ label: 'mac-app-vault-unlock', passphrase: 'still wrong' }, {}),
      broker.call('POST', '/v1/vault/unlock', { passphrase: 'still wrong' }),
    ]),
  );
  assert.deepEqual(
    again.answers.map((answer) => answer.status),
    [401, 401],
  );
  assert.ok(again.took >= 200 + 400, `two wrong tries took ${again.took} ms`);
  assert.ok(again.took < 1600 + 1600, `two wrong tries after a right one took ${again.took} ms`);
});

test('password tries wait in a bounded line, and a try whose caller has gone is never evaluated', async (t) => {
  // A long wait after the first wrong try, so that the tries behind it are still waiting when their
  // callers go.
  const broker = await operatorBroker(t, { env: { ORV_STAND_IN_GUESS_DELAY_MS: String(scaled(4000)) } });
  const body = JSON.stringify({ label: 'mac-app-vault-unlock', passphrase: 'not the password' });
  const wrongTry =
    `POST /v1/operator/session HTTP/1.1\r\nHost: 127.0.0.1:${broker.port}\r\n` +
    `content-type: application/json\r\ncontent-length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;

  // 200 wrong tries, five on each of 40 connections. Eight wait (one per connection); every other
  // one is refused at once, except those queued on a connection behind its own waiting try.
  let refused = 0;
  let allRefused;
  const refusedInTime = new Promise((resolve, reject) => {
    allRefused = resolve;
    setTimeout(() => reject(new Error(`only ${refused} tries refused`)), scaled(20000)).unref();
  });
  const sockets = Array.from({ length: 40 }, () => {
    const socket = net.connect(broker.port, '127.0.0.1');
    socket.on('error', () => {});
    socket.setEncoding('utf8');
    socket.on('data', (text) => {
      refused += text.split('HTTP/1.1 429 ').length - 1;
      if (refused === 32 * 5) allRefused();
    });
    socket.write(wrongTry.repeat(5));
    return socket;
  });
  await refusedInTime;
  for (const socket of sockets) socket.destroy();

  // The right password waits only for the try in hand.
  const right = await broker.mint({ label: 'mac-app-vault-unlock', passphrase: PASSPHRASE }, {});
  assert.equal(right.status, 200);
  const { events } = (await broker.call('GET', '/v1/audit')).body;
  const denials = events.filter((event) => event.action === 'operator.session.mint' && event.decision === 'denied');
  assert.equal(denials.length, 1, 'only the try already in hand when its caller went was evaluated');
  // Once the line is free, a try is taken again.
  const answer = await broker.mint({ label: 'mac-app-vault-unlock', passphrase: 'still wrong' }, {});
  assert.deepEqual(error(answer), [401, 'Invalid local operator passphrase']);
});
