// What the stand-in's agent launcher runs: the read-only handoff check of one agent setup profile.
// It reads the profile's key file under TARNLINK_STATE_DIR, asks the broker whether the key is an
// active agent key, and prints one JSON object: present, brokerAccepted, status and reason. The key
// goes only to the loopback broker, in the request's Authorization header; it is never printed or
// logged.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const PROFILE_PATTERN = /^[A-Za-z0-9._:-]{1,64}$/;
const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);
const REQUEST_LIMIT_MS = 5000;
const KEY_FILE_LIMIT = 4096;

function answer(record, code) {
  process.stdout.write(`${JSON.stringify(record)}\n`);
  process.exitCode = code;
}

function usage(message) {
  process.stderr.write(`orv-mcp-launch.sh: ${message}\nusage: orv-mcp-launch.sh --profile <profile> --check\n`);
  process.exitCode = 2;
}

function parseArguments(args) {
  let profile = null;
  let check = false;
  for (let index = 0; index < args.length; index += 1) {
    if (args[index] === '--profile' && index + 1 < args.length) {
      profile = args[index + 1];
      index += 1;
    } else if (args[index] === '--check') {
      check = true;
    } else {
      return { error: `unknown argument ${JSON.stringify(args[index])}` };
    }
  }
  return { profile, check };
}

// The key file of the profile, as an owner-only regular file of this user (a link is not followed);
// null when there is none.
function readKey(stateDir, profile) {
  const file = path.join(stateDir, 'agent-keys', `${profile}.key`);
  let descriptor;
  try {
    descriptor = fs.openSync(file, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
  } catch (error) {
    if (error.code === 'ENOENT') return { key: null, reason: `No agent key file for profile ${profile}` };
    return { key: null, reason: `The agent key file of profile ${profile} cannot be read (${error.code})` };
  }
  try {
    const info = fs.fstatSync(descriptor);
    if (!info.isFile() || info.uid !== process.getuid() || (info.mode & 0o077) !== 0 || info.size > KEY_FILE_LIMIT) {
      return { key: null, reason: `The agent key file of profile ${profile} is not an owner-only file` };
    }
    const key = fs.readFileSync(descriptor, 'utf8').trim();
    if (key === '' || /\s/.test(key)) return { key: null, reason: `The agent key file of profile ${profile} holds no key` };
    return { key, reason: null };
  } finally {
    fs.closeSync(descriptor);
  }
}

// Only a plain http URL on a loopback host: the key never travels to another machine.
function loopbackBroker(text) {
  let url;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' || !LOOPBACK_HOSTS.has(url.hostname.toLowerCase()) || url.username || url.password) {
    return null;
  }
  return url;
}

function askBroker(url, key) {
  return new Promise((resolve) => {
    const request = http.request(
      {
        host: url.hostname.replace(/^\[|\]$/g, ''),
        port: url.port || 80,
        method: 'POST',
        path: '/v1/master-keys/check',
        headers: { authorization: `Bearer ${key}`, 'content-type': 'application/json', 'content-length': 2 },
        timeout: REQUEST_LIMIT_MS,
        agent: false,
      },
      (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => {
          let body = null;
          try {
            body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
          } catch {
            // Answered below as an unreadable answer.
          }
          resolve({ status: response.statusCode, body });
        });
      },
    );
    request.on('timeout', () => request.destroy(new Error('the broker did not answer in time')));
    request.on('error', (error) => resolve({ status: 0, error: error.message }));
    request.end('{}');
  });
}

async function check(profile) {
  const stateDir = process.env.TARNLINK_STATE_DIR ?? '';
  if (!path.isAbsolute(stateDir)) {
    return answer({ present: false, brokerAccepted: false, status: 'misconfigured', reason: 'TARNLINK_STATE_DIR must be an absolute path' }, 1);
  }
  const { key, reason } = readKey(stateDir, profile);
  if (key === null) return answer({ present: false, brokerAccepted: false, status: 'missing_profile', reason }, 1);
  const broker = loopbackBroker(process.env.ORV_BROKER_URL ?? '');
  if (broker === null) {
    return answer({ present: true, brokerAccepted: false, status: 'misconfigured', reason: 'ORV_BROKER_URL must be a loopback http URL' }, 1);
  }
  const reply = await askBroker(broker, key);
  if (reply.status === 0) {
    return answer({ present: true, brokerAccepted: false, status: 'broker_unreachable', reason: reply.error }, 1);
  }
  if (reply.status === 200 && reply.body?.accepted === true) {
    return answer({ present: true, brokerAccepted: true, status: 'ok', reason: `broker accepted profile ${profile}` }, 0);
  }
  const refusal = reply.body?.reason ?? reply.body?.error ?? `the broker answered ${reply.status}`;
  return answer({ present: true, brokerAccepted: false, status: 'rejected', reason: String(refusal) }, 1);
}

const parsed = parseArguments(process.argv.slice(2));
if (parsed.error) {
  usage(parsed.error);
} else if (!parsed.check) {
  usage('this stand-in launcher only runs the --check');
} else if (parsed.profile === null || !PROFILE_PATTERN.test(parsed.profile)) {
  usage('--profile needs 1 to 64 letters, digits, ".", "_", ":" or "-"');
} else {
  await check(parsed.profile);
}
