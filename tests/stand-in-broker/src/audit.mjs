// The audit log: each event carries the hash of the one before, and its own hash is SHA-256 over
// the canonical form of every other member, so an edited, dropped or reordered event shows.
import crypto from 'node:crypto';

export const GENESIS_HASH = '0'.repeat(64);
// Where a chain starts: the event before its first one. A whole log starts at the genesis; a log whose
// oldest events were dropped starts at the last event dropped.
export const GENESIS = { sequence: 0, hash: GENESIS_HASH };

// JSON with object members in code-unit order of their names and no blanks; absent members and
// members holding undefined are left out.
export function canonicalJSON(value) {
  if (Array.isArray(value)) return `[${value.map(canonicalJSON).join(',')}]`;
  if (value !== null && typeof value === 'object') {
    const members = Object.keys(value)
      .filter((name) => value[name] !== undefined)
      .sort()
      .map((name) => `${JSON.stringify(name)}:${canonicalJSON(value[name])}`);
    return `{${members.join(',')}}`;
  }
  return JSON.stringify(value);
}

export function eventHash(event) {
  const { hash, ...hashed } = event;
  return crypto.createHash('sha256').update(canonicalJSON(hashed), 'utf8').digest('hex');
}

// The next event of `events`, a chain that starts at `start`, with the given members. `connectorId`
// is left out when there is none.
export function chainedEvent(
  events,
  start,
  { actor, action, decision, correlationId, connectorId = null, ...details },
) {
  const previous = events.at(-1) ?? start;
  const event = {
    id: `evt_${crypto.randomBytes(8).toString('hex')}`,
    sequence: previous.sequence + 1,
    timestamp: new Date().toISOString(),
    actor,
    action,
    ...(connectorId === null ? {} : { connectorId }),
    decision,
    correlationId,
    ...details,
    previousHash: previous.hash,
  };
  event.hash = eventHash(event);
  return event;
}

// { ok: true } for a chain intact from `start`, else { ok: false, brokenAt } with the sequence the
// first event whose hash, link or position does not hold should have.
export function verifyChain(events, start = GENESIS) {
  let previousHash = start.hash;
  for (const [index, event] of events.entries()) {
    const sequence = start.sequence + index + 1;
    const intact =
      event !== null &&
      typeof event === 'object' &&
      event.sequence === sequence &&
      event.previousHash === previousHash &&
      event.hash === eventHash(event);
    if (!intact) return { ok: false, brokenAt: sequence };
    previousHash = event.hash;
  }
  return { ok: true, brokenAt: null };
}
