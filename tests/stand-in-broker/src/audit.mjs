// The audit log: each event carries the hash of the one before, and its own hash is SHA-256 over
// the canonical form of every other member, so an edited, dropped or reordered event shows.
import crypto from 'node:crypto';

export const GENESIS_HASH = '0'.repeat(64);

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

// The next event of `events` with the given members. `connectorId` is left out when there is none.
export function chainedEvent(events, { actor, action, decision, correlationId, connectorId = null, ...details }) {
  const previous = events.at(-1);
  const event = {
    id: `evt_${crypto.randomBytes(8).toString('hex')}`,
    sequence: (previous?.sequence ?? 0) + 1,
    timestamp: new Date().toISOString(),
    actor,
    action,
    ...(connectorId === null ? {} : { connectorId }),
    decision,
    correlationId,
    ...details,
    previousHash: previous?.hash ?? GENESIS_HASH,
  };
  event.hash = eventHash(event);
  return event;
}

// { ok: true } for an intact chain, else { ok: false, brokenAt } with the sequence of the first
// event whose hash, link or position does not hold.
export function verifyChain(events) {
  let previousHash = GENESIS_HASH;
  for (const [index, event] of events.entries()) {
    const intact =
      event !== null &&
      typeof event === 'object' &&
      event.sequence === index + 1 &&
      event.previousHash === previousHash &&
      event.hash === eventHash(event);
    if (!intact) return { ok: false, brokenAt: index + 1 };
    previousHash = event.hash;
  }
  return { ok: true, brokenAt: null };
}
