// What the service script and the broker share: the settings the controller passes in the
// environment, the build this copy of the service is, and the owner-only files in the state root.
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const SERVICE_NAME = 'tarnlink-broker';
export const serviceRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const brokerEntrypoint = path.join(serviceRoot, 'src', 'broker.mjs');

const RUN_LOCK = 'run.lock';
const REGISTRATION = 'service-registration.json';
const BOOTSTRAP_FILE = 'operator-bootstrap.local';
const BROKER_STATE = 'broker-state.json';

export class ServiceConfigError extends Error {}

function folderSetting(env, name, required) {
  const value = env[name];
  if (value === undefined || value === '') {
    if (required) throw new ServiceConfigError(`${name} is not set`);
    return null;
  }
  if (!path.isAbsolute(value)) throw new ServiceConfigError(`${name} must be an absolute path`);
  // The application compares these paths without a trailing slash.
  return value.replace(/(.)\/+$/, '$1');
}

function portSetting(env) {
  const text = env.ORV_BROKER_PORT ?? env.PORT;
  const port = /^[0-9]{1,5}$/.test(text ?? '') ? Number(text) : 0;
  if (port < 1 || port > 65535)
    throw new ServiceConfigError('ORV_BROKER_PORT (or PORT) must be a port from 1 to 65535');
  return port;
}

function readBuildInfo() {
  try {
    const build = JSON.parse(fs.readFileSync(path.join(serviceRoot, 'orv-build.json'), 'utf8'));
    if (typeof build.buildId === 'string' && typeof build.buildChannel === 'string') return build;
  } catch {
    // Reported below as one error.
  }
  throw new ServiceConfigError(`${path.join(serviceRoot, 'orv-build.json')} does not name a build id and channel`);
}

// The service as the environment describes it. Values the controller did not pass stay null, so
// that the status and the posture echo exactly what was given.
export function readServiceConfig(env = process.env) {
  const port = portSetting(env);
  const stateDir = folderSetting(env, 'TARNLINK_STATE_DIR', true);
  const build = readBuildInfo();
  return {
    runtimeLane: env.ORV_RUNTIME_LANE || null,
    serviceLabel: env.ORV_SERVICE_LABEL || null,
    appBundleId: env.ORV_APP_BUNDLE_ID || null,
    port,
    brokerUrl: `http://127.0.0.1:${port}`,
    stateDir,
    stateRoot: path.dirname(stateDir),
    profileStoreDir: folderSetting(env, 'ORV_PROFILE_STORE_DIR', false),
    logDir: folderSetting(env, 'ORV_LOG_DIR', true),
    applicationSupportRoot: folderSetting(env, 'ORV_APPLICATION_SUPPORT_ROOT', false),
    serviceRoot,
    buildId: env.TARNLINK_BUILD_ID || build.buildId,
    buildChannel: env.TARNLINK_BUILD_CHANNEL || build.buildChannel,
    trustedAppPaths: (env.TARNLINK_TRUSTED_APP_PATHS ?? '').split(',').filter((entry) => entry !== ''),
  };
}

// A whole number from the environment, else `fallback`: the bounds tests lower.
export function wholeNumberSetting(name, fallback, env = process.env) {
  const text = env[name] ?? '';
  return /^[0-9]{1,9}$/.test(text) ? Number(text) : fallback;
}

// A whole number of milliseconds from the environment, else `fallback`: the waits tests shorten.
export function millisecondsSetting(name, fallback, env = process.env) {
  const text = env[name] ?? '';
  return /^[0-9]{1,7}$/.test(text) ? Number(text) : fallback;
}

export function displayPath(file) {
  const home = os.homedir();
  return file === home || file.startsWith(`${home}/`) ? `~${file.slice(home.length)}` : file;
}

export function ensurePrivateFolder(folder) {
  fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  const info = fs.lstatSync(folder);
  if (!info.isDirectory() || info.uid !== process.getuid()) {
    throw new ServiceConfigError(`${folder} is not a folder of this user`);
  }
  if ((info.mode & 0o077) !== 0) fs.chmodSync(folder, 0o700);
}

// Written beside the target, flushed to disk and then moved into place, so readers never see half
// a file, a crash never leaves one, and a link planted at the target is replaced rather than
// followed. Without `replace` an existing file wins and false is answered. The temporary file is
// gone afterwards whatever failed, a full disk included.
export function writePrivateFile(file, text, { replace = true } = {}) {
  const temporary = `${file}.${process.pid}.${crypto.randomBytes(6).toString('hex')}.tmp`;
  const descriptor = fs.openSync(temporary, 'wx', 0o600);
  try {
    try {
      fs.writeFileSync(descriptor, text);
      fs.fsyncSync(descriptor);
    } finally {
      fs.closeSync(descriptor);
    }
    if (replace) fs.renameSync(temporary, file);
    else fs.linkSync(temporary, file);
    syncFolder(path.dirname(file));
    return true;
  } catch (error) {
    if (!replace && error.code === 'EEXIST') return false;
    throw error;
  } finally {
    fs.rmSync(temporary, { force: true });
  }
}

// Makes a rename in the folder survive a crash.
function syncFolder(folder) {
  const descriptor = fs.openSync(folder, fs.constants.O_RDONLY | fs.constants.O_DIRECTORY);
  try {
    fs.fsyncSync(descriptor);
  } finally {
    fs.closeSync(descriptor);
  }
}

// The unlock secret counts only in an owner-only regular file of this user; a link or a file
// others can read is treated as absent, so the next install replaces it.
export function readBootstrapSecret(stateDir) {
  let descriptor;
  try {
    descriptor = fs.openSync(path.join(stateDir, BOOTSTRAP_FILE), fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
  } catch {
    return null;
  }
  try {
    const info = fs.fstatSync(descriptor);
    if (!info.isFile() || info.uid !== process.getuid() || (info.mode & 0o077) !== 0) return null;
    const secret = fs.readFileSync(descriptor, 'utf8').trim();
    return secret === '' ? null : secret;
  } finally {
    fs.closeSync(descriptor);
  }
}

// Keeps a usable secret across restarts; answers whether a new one had to be written. When two
// runs create the first secret at once, the first file written is the one both keep.
export function ensureBootstrapSecret(stateDir) {
  ensurePrivateFolder(stateDir);
  const file = path.join(stateDir, BOOTSTRAP_FILE);
  const secret = () => `${crypto.randomBytes(32).toString('base64url')}\n`;
  if (!fs.existsSync(file)) {
    if (writePrivateFile(file, secret(), { replace: false })) return true;
  }
  if (readBootstrapSecret(stateDir) !== null) return false;
  writePrivateFile(file, secret());
  return true;
}

function readJSONFile(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
}

export function readRunLock(stateRoot) {
  const lock = readJSONFile(path.join(stateRoot, RUN_LOCK));
  const valid =
    lock !== null &&
    typeof lock.buildId === 'string' &&
    Number.isInteger(lock.pid) &&
    typeof lock.startedAt === 'string';
  return valid ? lock : null;
}

export function writeRunLock(stateRoot, lock) {
  fs.mkdirSync(stateRoot, { recursive: true, mode: 0o700 });
  writePrivateFile(path.join(stateRoot, RUN_LOCK), `${JSON.stringify(lock)}\n`);
}

// A lock is removed only by the broker it names, or once that broker is gone.
export function removeRunLock(stateRoot, pid) {
  if (readRunLock(stateRoot)?.pid === pid) fs.rmSync(path.join(stateRoot, RUN_LOCK), { force: true });
}

// Stands in for the launchd registration: present from install until uninstall.
export function isRegistered(config) {
  return readJSONFile(path.join(config.stateRoot, REGISTRATION)) !== null;
}

export function register(config) {
  fs.mkdirSync(config.stateRoot, { recursive: true, mode: 0o700 });
  const registration = { serviceLabel: config.serviceLabel, serviceRoot: config.serviceRoot };
  writePrivateFile(path.join(config.stateRoot, REGISTRATION), `${JSON.stringify(registration)}\n`);
}

export function unregister(config) {
  fs.rmSync(path.join(config.stateRoot, REGISTRATION), { force: true });
}

// The broker's vault, connections, keys, approvals, proxies and audit log, in one owner-only file.
export const brokerStateFile = (config) => path.join(config.stateDir, BROKER_STATE);

// What uninstall leaves: the next broker starts with a new, unconfigured vault.
export function forgetBrokerState(config) {
  fs.rmSync(brokerStateFile(config), { force: true });
}
