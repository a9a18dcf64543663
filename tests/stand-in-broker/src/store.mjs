// The broker's state: one owner-only JSON file in the state folder, read once at start and written
// whole after every change (written beside it, flushed, then renamed over it).
import fs from 'node:fs';
import { GENESIS, chainedEvent } from './audit.mjs';
import { HttpError } from './http.mjs';
import { writePrivateFile } from './service.mjs';

const VERSION = 1;
const LISTS = ['connections', 'keys', 'approvals', 'proxyServices', 'proxyProfiles', 'audit'];
export const RISKS = ['low', 'medium', 'high'];

export function freshState() {
  return { version: VERSION, vault: null, killSwitch: false, ...Object.fromEntries(LISTS.map((name) => [name, []])) };
}

// The shape of every entry the broker reads back, member by member; members not named are kept as
// they are. An entry of another shape would fail the routes that read it.
const text = (value) => typeof value === 'string';
const optional = (check) => (value) => value === undefined || check(value);
const oneOf = (words) => (value) => words.includes(value);
const texts = (value) => Array.isArray(value) && value.every(text);
const members = (shape) => (value) =>
  value !== null &&
  typeof value === 'object' &&
  !Array.isArray(value) &&
  Object.entries(shape).every(([name, check]) => check(value[name]));

const ENTRY_SHAPES = {
  connections: members({
    connectorId: text,
    accountId: text,
    alias: optional(text),
    authType: text,
    authModeId: text,
    source: text,
    status: oneOf(['connected', 'revoked']),
    linkedAt: text,
    updatedAt: text,
    revokedAt: optional(text),
  }),
  keys: members({
    id: text,
    name: text,
    agentId: text,
    scopes: texts,
    createdAt: text,
    status: oneOf(['active', 'revoked']),
    maxRisk: oneOf(RISKS),
    keyDigest: (value) => text(value) && /^[0-9a-f]{64}$/.test(value),
    lastUsedAt: optional(text),
    revokedAt: optional(text),
  }),
  approvals: members({
    id: text,
    agentId: text,
    connectorId: text,
    toolId: text,
    risk: text,
    expiresAt: text,
    displayInput: members({}),
    requestDigest: text,
  }),
  proxyServices: members({
    id: text,
    displayName: text,
    connectorId: text,
    accountId: text,
    allowedOrigins: texts,
    allowedMethods: texts,
    allowedPathPrefixes: texts,
    risk: oneOf(RISKS),
    credential: members({
      placement: text,
      headerName: optional(text),
      queryParam: optional(text),
      valuePrefix: optional(text),
    }),
    createdAt: text,
  }),
  proxyProfiles: members({
    id: text,
    name: text,
    agentId: text,
    masterKeyId: text,
    serviceIds: texts,
    createdAt: text,
    revokedAt: optional(text),
  }),
};
// What names an entry: no two entries of a list may share it.
const ENTRY_NAMES = {
  connections: (entry) => `${entry.connectorId}/${entry.accountId}`,
  keys: (entry) => entry.id,
  approvals: (entry) => entry.id,
  proxyServices: (entry) => entry.id,
  proxyProfiles: (entry) => entry.id,
};

function isEntryList(name, value) {
  if (!Array.isArray(value) || !value.every(ENTRY_SHAPES[name])) return false;
  return new Set(value.map(ENTRY_NAMES[name])).size === value.length;
}

// Where the kept audit log starts once its oldest events were dropped; absent while it starts at the
// genesis.
const isAuditStart = (value) =>
  value === undefined ||
  (members({ hash: text })(value) && Number.isSafeInteger(value.sequence) && value.sequence >= 0);

// The audit log is taken as it is: its chain check reports an event that does not hold.
function isState(value) {
  return (
    value !== null &&
    typeof value === 'object' &&
    value.version === VERSION &&
    (value.vault === null || (typeof value.vault?.salt === 'string' && typeof value.vault?.hash === 'string')) &&
    typeof value.killSwitch === 'boolean' &&
    Array.isArray(value.audit) &&
    isAuditStart(value.auditStart) &&
    Object.keys(ENTRY_SHAPES).every((name) => isEntryList(name, value[name]))
  );
}

// The lists a backup carries and a restore replaces.
export const BACKED_UP = ['connections', 'keys', 'proxyServices', 'proxyProfiles'];

// Every entry of every list is checked, so a restore either takes all of a backup or nothing.
export function isBackedUpState(value) {
  return value !== null && typeof value === 'object' && BACKED_UP.every((name) => isEntryList(name, value[name]));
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

const serialized = (state) => `${JSON.stringify(state, null, 2)}\n`;

// Events the audit log keeps. Agent calls need no session, so anyone on the machine can add events;
// past this many the oldest go, which keeps the state file and the audit list small.
export const MAX_AUDIT_EVENTS = 1000;

// Errors of a disk with no room left, for this user or for anyone.
const DISK_FULL_CODES = new Set(['ENOSPC', 'EDQUOT']);
export const DISK_FULL = "The broker's disk is full, so nothing was changed. Free some disk space and try again.";

// The state in memory with its file. Memory holds what the file holds: a change is kept only once
// the file that records it is on disk, and undone when writing it fails. The vault's lock lives
// only in memory, so a configured vault is locked after a restart.
export class BrokerStore {
  #saved;
  #maxAuditEvents;

  constructor(file, state, { maxAuditEvents = MAX_AUDIT_EVENTS } = {}) {
    this.file = file;
    this.state = state;
    this.vaultUnlocked = false;
    this.#saved = serialized(state);
    this.#maxAuditEvents = Math.max(1, maxAuditEvents);
  }

  // Where the kept audit log's chain starts.
  get auditStart() {
    return this.state.auditStart ?? GENESIS;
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

  // Applies `change` to the state, appends the events of the action (one or a list, each with the
  // correlation id from `context`) and writes the state out; answers what `change` answered. When
  // anything fails the state is the one last written, in place, so the routes' view of it stays; a
  // full disk is answered as such.
  commit(context, events, change = () => undefined) {
    try {
      const result = change(this.state);
      const { audit } = this.state;
      for (const event of [events].flat()) {
        audit.push(chainedEvent(audit, this.auditStart, { correlationId: context.correlationId, ...event }));
      }
      if (audit.length > this.#maxAuditEvents) {
        const dropped = audit.splice(0, audit.length - this.#maxAuditEvents);
        // Counted by place, as the chain check counts; a damaged last event leaves a start that the
        // check reports.
        const hash = dropped.at(-1)?.hash;
        this.state.auditStart = {
          sequence: this.auditStart.sequence + dropped.length,
          hash: typeof hash === 'string' ? hash : '',
        };
      }
      const text = serialized(this.state);
      writePrivateFile(this.file, text);
      this.#saved = text;
      return result;
    } catch (error) {
      const saved = JSON.parse(this.#saved);
      for (const name of Object.keys(this.state)) if (!Object.hasOwn(saved, name)) delete this.state[name];
      Object.assign(this.state, saved);
      if (DISK_FULL_CODES.has(error.code)) throw new HttpError(507, DISK_FULL);
      throw error;
    }
  }

  // Records an action that changes nothing but the audit log.
  record(context, event) {
    this.commit(context, event);
  }
}
