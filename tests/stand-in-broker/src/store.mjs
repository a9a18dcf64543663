// The broker's state: one owner-only JSON file in the state folder, read once at start and written
// whole after every change (written beside it, flushed, then renamed over it).
import fs from 'node:fs';
import { chainedEvent } from './audit.mjs';
import { HttpError } from './http.mjs';
import { writePrivateFile } from './service.mjs';

const VERSION = 1;
const LISTS = ['connections', 'keys', 'approvals', 'proxyServices', 'proxyProfiles', 'audit'];

export function freshState() {
  return { version: VERSION, vault: null, killSwitch: false, ...Object.fromEntries(LISTS.map((name) => [name, []])) };
}

function isState(value) {
  return (
    value !== null &&
    typeof value === 'object' &&
    value.version === VERSION &&
    (value.vault === null || (typeof value.vault?.salt === 'string' && typeof value.vault?.hash === 'string')) &&
    typeof value.killSwitch === 'boolean' &&
    LISTS.every((name) => Array.isArray(value[name]))
  );
}

// The lists a backup carries and a restore replaces.
export const BACKED_UP = ['connections', 'keys', 'proxyServices', 'proxyProfiles'];

export function isBackedUpState(value) {
  return value !== null && typeof value === 'object' && BACKED_UP.every((name) => Array.isArray(value[name]));
}

// The state in `file`; a fresh one when there is none. A file that cannot be used is moved aside,
// not deleted, and named in the answer's `setAside`.
export function loadState(file) {
  let text;
  try {
    const descriptor = fs.openSync(file, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
    try {
      const info = fs.fstatSync(descriptor);
      if (!info.isFile() || info.uid !== process.getuid()) throw new Error('not a file of this user');
      text = fs.readFileSync(descriptor, 'utf8');
    } finally {
      fs.closeSync(descriptor);
    }
  } catch (error) {
    if (error.code === 'ENOENT') return { state: freshState(), setAside: null };
    return setAside(file);
  }
  try {
    const state = JSON.parse(text);
    if (isState(state)) return { state, setAside: null };
  } catch {
    // Set aside below.
  }
  return setAside(file);
}

function setAside(file) {
  const aside = `${file}.unreadable-${Date.now()}`;
  fs.renameSync(file, aside);
  return { state: freshState(), setAside: aside };
}

export function saveState(file, state) {
  writePrivateFile(file, `${JSON.stringify(state, null, 2)}\n`);
}

// The state in memory with its file: every change is recorded as an audit event and written out
// at once. The vault's lock lives only in memory, so a configured vault is locked after a restart.
export class BrokerStore {
  constructor(file, state) {
    this.file = file;
    this.state = state;
    this.vaultUnlocked = false;
  }

  get vault() {
    if (this.state.vault === null) return 'unconfigured';
    return this.vaultUnlocked ? 'unlocked' : 'locked';
  }

  // For what reads or writes the vault's secrets.
  requireOpenVault() {
    if (this.state.vault === null) throw new HttpError(409, 'Vault is not set up');
    if (!this.vaultUnlocked) throw new HttpError(423, 'Vault is locked');
  }

  // Appends the event of one action (its correlation id from `context`) and saves the state.
  record(context, event) {
    this.state.audit.push(chainedEvent(this.state.audit, { correlationId: context.correlationId, ...event }));
    saveState(this.file, this.state);
  }
}
