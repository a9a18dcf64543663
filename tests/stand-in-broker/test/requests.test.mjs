import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { test } from 'node:test';
import { brokerLog, operatorBroker, request, scaled } from './support.mjs';

// Sends `text` as it stands and answers { status, body } once the broker has answered and closed
// the connection, or once `waitMs` has passed. With `keepOpen` the request is never finished.
function rawRequest(port, text, { keepOpen = false, waitMs = scaled(5000) } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    const timer = setTimeout(() => {
      socket.destroy();
      reject(new Error('no answer'));
    }, waitMs);
    socket.on('data', (chunk) => {
      chunks.push(chunk);
      const answer = Buffer.concat(chunks).toString('utf8');
      const [head, body] = answer.split('\r\n\r\n');
      const length = Number(/content-length: *([0-9]+)/i.exec(head ?? '')?.[1]);
      if (body !== undefined && Buffer.byteLength(body) >= length) {
        clearTimeout(timer);
        socket.destroy();
        resolve({ status: Number(head.split(' ')[1]), body: JSON.parse(body) });
      }
    });
    socket.on('error', () => {});
    socket.write(text);
    if (!keepOpen) socket.end();
  });
}

const lineCount = (service) =>
  brokerLog(service)
    .split('\n')
    .filter((line) => line !== '').length;

test('bad requests get a 4xx with an error member and one log line, and the broker keeps serving', async (t) => {
  const { service, port } = await operatorBroker(t, { vault: false });
  const host = `127.0.0.1:${port}`;
  const get = (target, headers = `Host: ${host}\r\n`) => `GET ${target} HTTP/1.1\r\n${headers}\r\n`;
  const cases = [
    // Request targets that do not parse.
    [get('http://['), 400],
    [get('/%zz'), 400],
    [get('/v1/%E0%A4%A'), 400],
    [`OPTIONS * HTTP/1.1\r\nHost: ${host}\r\n\r\n`, 400],
    [get('https://127.0.0.1/health'), 400],
    // An absolute target must name the loopback listener, whatever the Host header says.
    [get(`http://attacker.example:${port}/health`), 403],
    [get(`http://user@127.0.0.1:${port}/health`), 400],
    [get(`http://127.0.0.1:${port + 1}/health`), 403],
    // Paths are not normalised: "//" and dot segments name no route.
    [get('//'), 404],
    [get('/v1/../health'), 404],
    // What the HTTP parser itself refuses.
    [get('/health', `Host: ${host}\r\nno colon here\r\n`), 400],
    // A declared length over the limit is refused before the body is read.
    [
      `POST /v1/operator/session HTTP/1.1\r\nHost: ${host}\r\nContent-Type: application/json\r\n` +
        'Content-Length: 10485760\r\n\r\n',
      413,
    ],
  ];
  for (const [text, status] of cases) {
    const before = lineCount(service);
    const answer = await rawRequest(port, text, { keepOpen: status === 413 });
    assert.equal(answer.status, status, text);
    assert.equal(typeof answer.body.error, 'string', text);
    assert.equal(lineCount(service) - before, 1, `one log line for ${JSON.stringify(text)}`);
  }
  const health = await request(port, { path: '/health' });
  assert.equal(health.status, 200);

  const absolute = await rawRequest(port, get(`http://LOCALHOST:${port}/health`));
  assert.deepEqual(absolute, { status: 200, body: health.body });
  assert.doesNotMatch(brokerLog(service), /attacker|\bat .*\.mjs:/, 'no request text and no stack trace in the log');
});

test('a body over the limit is refused at the limit, without waiting for its end', async (t) => {
  const { port } = await operatorBroker(t, { vault: false });
  const chunk = 'x'.repeat(300 * 1024);
  const head =
    `POST /v1/operator/session HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n` +
    'Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n';
  // The body is never finished: the answer can only come from the limit.
  const answer = await rawRequest(port, `${head}${chunk.length.toString(16)}\r\n${chunk}\r\n`, { keepOpen: true });
  assert.deepEqual(answer, { status: 413, body: { error: 'Request body too large' } });
  // A body just under the limit is read and judged.
  const large = await request(port, {
    method: 'POST',
    path: '/v1/operator/session',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ padding: 'y'.repeat(200 * 1024) }),
  });
  assert.equal(large.status, 401);
});

test('ids are decoded per path segment, so an escaped slash stays inside the id', async (t) => {
  const broker = await operatorBroker(t);
  const linked = await broker.call('POST', '/v1/credentials/github', { token: 'ghp_example', accountId: 'team/a' });
  assert.equal(linked.status, 200);
  const health = await broker.call('GET', '/v1/connections/github/team%2Fa/health');
  assert.deepEqual([health.status, health.body.accountId, health.body.status], [200, 'team/a', 'healthy']);
  // Unescaped, the slash splits the path and names no route.
  assert.equal((await broker.call('GET', '/v1/connections/github/team/a/health')).status, 404);
  const revoked = await broker.call('POST', '/v1/connections/github/team%2Fa/revoke', {});
  assert.deepEqual([revoked.status, revoked.body.connection.status], [200, 'revoked']);
  // Other escapes decode too, and an id that names nothing is answered with its own text.
  const missing = await broker.call('POST', '/v1/master-keys/mk%20%25x/revoke', {});
  assert.deepEqual([missing.status, missing.body], [404, { error: 'No agent key mk %x' }]);
});

test('a POST is read only as JSON: another content type is refused before anything is kept', async (t) => {
  const broker = await operatorBroker(t);
  // The console's test call, as a page of another site could send it without asking first.
  const call = JSON.stringify({ agentId: 'codex', connectorId: 'github', toolId: 'github.issue.create', input: {} });
  const post = (urlPath, headers, body = call) =>
    request(broker.port, { method: 'POST', path: urlPath, headers, body });
  const refused = [
    {},
    { 'content-type': 'text/plain' },
    { 'content-type': 'text/plain; charset=utf-8' },
    { 'content-type': 'application/x-www-form-urlencoded' },
    { 'content-type': 'multipart/form-data; boundary=x' },
    { 'content-type': 'application/jsonp' },
    { 'content-type': 'text/json' },
  ];
  for (const headers of refused) {
    for (const urlPath of ['/v1/execute', '/v1/operator/session', '/v1/killswitch']) {
      const answer = await post(urlPath, { ...headers, 'x-orv-operator-session': broker.sessionId });
      assert.deepEqual(
        [answer.status, answer.body],
        [415, { error: 'Request body must be sent as application/json' }],
        `${urlPath} ${JSON.stringify(headers)}`,
      );
    }
  }
  assert.deepEqual((await broker.call('GET', '/v1/approvals')).body.approvals, []);
  const actions = (await broker.call('GET', '/v1/audit')).body.events.map((event) => event.action);
  assert.deepEqual(actions, ['operator.session.mint', 'vault.setup']);

  // The preflight a browser would send first is refused, and no answer allows another origin.
  const preflight = await request(broker.port, {
    method: 'OPTIONS',
    path: '/v1/execute',
    headers: { origin: 'https://attacker.example', 'access-control-request-method': 'POST' },
  });
  assert.equal(preflight.status, 405);
  for (const contentType of ['application/json', 'Application/JSON; charset=UTF-8']) {
    const answer = await post('/v1/execute', { 'content-type': contentType, origin: 'https://attacker.example' });
    assert.equal(answer.status, 202, contentType);
    for (const reply of [preflight, answer]) {
      assert.deepEqual(
        Object.keys(reply.headers).filter((name) => name.startsWith('access-control-')),
        [],
        contentType,
      );
    }
  }
});

test('refusals anyone can repeat leave a few lines, and the log starts again at its size', async (t) => {
  const maxBytes = 4096;
  const broker = await operatorBroker(t, { env: { ORV_STAND_IN_LOG_MAX_BYTES: String(maxBytes) } });
  const { service } = broker;
  const before = brokerLog(service).length;
  for (let index = 0; index < 150; index += 1) {
    await request(broker.port, { path: `/no/such/route/${index}` });
    await broker.send('POST', '/v1/master-keys/check', {}, { authorization: `Bearer wrong-key-${index}` });
    await broker.send('POST', '/v1/killswitch', { enabled: true });
  }
  assert.ok(!fs.existsSync(path.join(service.env.ORV_LOG_DIR, 'broker.log.1')));
  const added = brokerLog(service).slice(before).split('\n');
  const count = (pattern) => added.filter((line) => pattern.test(line)).length;
  for (const pattern of [/refused GET: 404/, /agent key check refused/, /refused POST: 401/]) {
    assert.ok(count(pattern) >= 1 && count(pattern) <= 10, `${count(pattern)} lines of ${pattern}`);
  }

  // Lines that are not refusals fill the log until it is kept aside once and started again.
  const folder = service.env.ORV_LOG_DIR;
  const kept = path.join(folder, 'broker.log.1');
  for (let index = 0; index < 200 && !fs.existsSync(kept); index += 1) {
    await broker.call('POST', '/v1/killswitch', { enabled: index % 2 === 0 });
  }
  assert.ok(fs.existsSync(kept), 'the log was never started again');
  const line = await broker.call('POST', '/v1/killswitch', { enabled: true });
  assert.equal(line.status, 200);
  assert.match(brokerLog(service), /kill switch engaged\n$/);
  for (const file of [kept, path.join(folder, 'broker.log')]) {
    assert.ok(fs.statSync(file).size < maxBytes + 200, `${file} has ${fs.statSync(file).size} bytes`);
    assert.equal(fs.statSync(file).mode & 0o777, 0o600, file);
  }
});
