import assert from 'node:assert/strict';
import net from 'node:net';
import { test } from 'node:test';
import { operatorBroker, request, scaled } from './support.mjs';

// A connection to the broker that sends `text` and stays open; `closed` settles when the broker
// closes it.
function openConnection(port, text = '') {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const closed = new Promise((settle) => socket.once('close', settle));
    socket.on('error', () => {});
    // Whatever the broker answers is read, so that its closing is seen.
    socket.resume();
    socket.once('connect', () => {
      if (text !== '') socket.write(text);
      resolve({ socket, closed });
    });
    socket.once('error', reject);
  });
}

const within = (promise, ms, what) =>
  Promise.race([
    promise,
    new Promise((resolve, reject) => setTimeout(() => reject(new Error(`${what} still open after ${ms} ms`)), ms)),
  ]);

test('a connection that sends no request, stops halfway or idles after an answer is closed in time', async (t) => {
  const broker = await operatorBroker(t, { vault: false, env: { ORV_STAND_IN_HEADER_TIMEOUT_MS: '500' } });
  const host = `Host: 127.0.0.1:${broker.port}\r\n`;
  const cases = [
    ['silent', ''],
    ['half a request', `GET /health HTTP/1.1\r\n${host}`],
    [
      'a body that never comes',
      `POST /v1/execute HTTP/1.1\r\n${host}content-type: application/json\r\ncontent-length: 10\r\n\r\n{`,
    ],
    ['idle after an answer', `GET /health HTTP/1.1\r\n${host}\r\n`],
  ];
  await Promise.all(
    cases.map(async ([name, text]) => {
      const { closed } = await openConnection(broker.port, text);
      await within(closed, scaled(4000), name);
    }),
  );
  assert.equal((await request(broker.port, { path: '/health' })).status, 200);
});

test('past the connection limit the oldest idle connections are dropped, and requests are still served', async (t) => {
  // Few descriptors, so that idle connections would use them all up.
  const broker = await operatorBroker(t, { limits: ['--nofile=128:128'] });
  const idle = [];
  t.after(() => idle.forEach(({ socket }) => socket.destroy()));
  for (let index = 0; index < 300; index += 1) idle.push(await openConnection(broker.port));

  assert.equal((await request(broker.port, { path: '/health' })).status, 200);
  // Writing the state needs descriptors too.
  const created = await broker.call('POST', '/v1/master-keys', {
    agentId: 'hermes',
    name: 'Hermes',
    connectorIds: ['github'],
    maxRisk: 'low',
  });
  assert.equal(created.status, 200);
  // The first ones went first.
  await within(idle[0].closed, scaled(4000), 'the oldest connection');
  const open = idle.filter(({ socket }) => !socket.destroyed).length;
  assert.ok(open < 128, `${open} idle connections still open`);
});

test('connections that send a head and hold back the body only displace each other', async (t) => {
  // 96 descriptors leave room for 32 connections.
  const broker = await operatorBroker(t, { vault: false, limits: ['--nofile=96:96'] });
  const head =
    `POST /v1/execute HTTP/1.1\r\nHost: 127.0.0.1:${broker.port}\r\n` +
    'content-type: application/json\r\ncontent-length: 100\r\n\r\n{';
  // Forty such connections, and each one closed is opened again a moment later.
  let flooding = true;
  const flood = new Set();
  const keepOne = () => {
    if (!flooding) return;
    openConnection(broker.port, head).then(
      ({ socket, closed }) => {
        flood.add(socket);
        closed.then(() => {
          flood.delete(socket);
          setTimeout(keepOne, 10);
        });
      },
      () => setTimeout(keepOne, 10),
    );
  };
  t.after(() => {
    flooding = false;
    for (const socket of flood) socket.destroy();
  });
  for (let index = 0; index < 40; index += 1) keepOne();

  // A request turned away while the flood settles is sent again; each one is answered.
  const answered = async () => {
    for (let attempt = 0; attempt < 40; attempt += 1) {
      try {
        return (await request(broker.port, { path: '/health' })).status;
      } catch {
        await new Promise((resolve) => setTimeout(resolve, scaled(50)));
      }
    }
    return 'never answered';
  };
  for (let index = 0; index < 20; index += 1) assert.equal(await answered(), 200, `request ${index}`);
});
