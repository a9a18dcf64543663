// Operator sessions and the vault password: minting a session with the unlock secret or the
// password, setting the password up on first run and unlocking the vault after a restart.
import crypto from 'node:crypto';
import { ClientGone, HttpError, optionalText, requiredText } from './http.mjs';
import { hashPassphrase, passphraseMatches, sameSecret, sha256 } from './secrets.mjs';

export const SESSION_TTL_SECONDS = 3600;
export const INVALID_SESSION = 'Invalid or expired local operator session';
const WRONG_PASSPHRASE = 'Invalid local operator passphrase';
const PASSPHRASE_REQUIRED = 'Operator passphrase is required';
const WRONG_UNLOCK_SECRET = 'Invalid operator unlock secret';
const MIN_PASSPHRASE_CHARACTERS = 8;
// After the first wrong password in a row the next try waits this long, twice as long after each
// further one, up to MAX_GUESS_DELAY_STEPS doublings: well inside the console's 6-second time-out.
export const GUESS_DELAY_MS = 250;
const MAX_GUESS_DELAY_STEPS = 3;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// How many password tries may wait for their turn, in all and from one connection. Each wrong one
// holds the line for its delay, so a longer line would only make the right password wait longer.
export const MAX_WAITING_TRIES = 8;
const MAX_WAITING_TRIES_PER_CONNECTION = 1;
const TOO_MANY_TRIES = 'Too many password tries are waiting; try again in a moment';

// Password tries, one at a time: a wrong one is answered only after its delay, and the next try
// starts only then, so sending many at once gains nothing. A right password resets the count. Past
// the bound a try is refused at once, and a try whose caller has gone is dropped unevaluated.
class GuessPacer {
  #baseMs;
  #maxWaiting;
  #wrongInARow = 0;
  #turn = Promise.resolve();
  #waiting = 0;
  #waitingByConnection = new Map();

  constructor(baseMs, maxWaiting) {
    this.#baseMs = baseMs;
    this.#maxWaiting = maxWaiting;
  }

  // Runs `attempt` (which answers whether the password was right) in its turn, unless `caller`'s
  // signal has fired by then; the caller's connection counts against the bound per connection.
  try(attempt, caller) {
    const { connection, signal } = caller;
    if (signal.aborted) return Promise.reject(new ClientGone());
    const fromConnection = this.#waitingByConnection.get(connection) ?? 0;
    if (this.#waiting >= this.#maxWaiting || fromConnection >= MAX_WAITING_TRIES_PER_CONNECTION) {
      return Promise.reject(new HttpError(429, TOO_MANY_TRIES));
    }
    this.#waiting += 1;
    this.#waitingByConnection.set(connection, fromConnection + 1);
    let counted = true;
    const leave = () => {
      if (!counted) return;
      counted = false;
      signal.removeEventListener('abort', leave);
      this.#waiting -= 1;
      const left = this.#waitingByConnection.get(connection) - 1;
      if (left === 0) this.#waitingByConnection.delete(connection);
      else this.#waitingByConnection.set(connection, left);
    };
    // A try whose caller has gone no longer holds a place.
    signal.addEventListener('abort', leave);
    const outcome = this.#turn
      .then(async () => {
        if (signal.aborted) throw new ClientGone();
        const right = await attempt();
        if (right) {
          this.#wrongInARow = 0;
        } else {
          this.#wrongInARow += 1;
          await sleep(this.#baseMs * 2 ** Math.min(this.#wrongInARow - 1, MAX_GUESS_DELAY_STEPS));
        }
        return right;
      })
      .finally(leave);
    this.#turn = outcome.then(
      () => undefined,
      () => undefined,
    );
    return outcome;
  }
}

// Sessions live in memory only, kept by the digest of their id with their expiry in milliseconds.
export class OperatorSessions {
  #sessions = new Map();

  #prune(now = Date.now()) {
    for (const [key, expiresAt] of this.#sessions) if (expiresAt <= now) this.#sessions.delete(key);
  }

  get count() {
    this.#prune();
    return this.#sessions.size;
  }

  accepts(sessionId) {
    this.#prune();
    return typeof sessionId === 'string' && this.#sessions.has(sha256(sessionId));
  }

  mint() {
    this.#prune();
    const sessionId = crypto.randomBytes(32).toString('hex');
    const expiresAt = Date.now() + SESSION_TTL_SECONDS * 1000;
    this.#sessions.set(sha256(sessionId), expiresAt);
    return { sessionId, expiresAt: new Date(expiresAt).toISOString() };
  }
}

function vaultPassphrase(body) {
  const passphrase = requiredText(body, 'passphrase');
  // Counted in code points, so a password of eight accented letters counts eight however written.
  if ([...passphrase.normalize('NFC')].length < MIN_PASSPHRASE_CHARACTERS) {
    throw new HttpError(400, `Vault passphrase must be at least ${MIN_PASSPHRASE_CHARACTERS} characters`);
  }
  return passphrase;
}

// `guessDelayMs` is the wait after the first wrong password in a row, `maxWaitingTries` how many
// tries may wait in all.
export function vaultRoutes({
  store,
  sessions,
  unlockSecret,
  log,
  guessDelayMs = GUESS_DELAY_MS,
  maxWaitingTries = MAX_WAITING_TRIES,
}) {
  const guessPacer = new GuessPacer(guessDelayMs, maxWaitingTries);
  const { state } = store;
  const operator = (action, decision, details = {}) => ({ actor: 'operator', action, decision, ...details });
  const presentsUnlockSecret = (headers) => {
    const presented = headers['x-orv-operator-bootstrap'];
    if (presented === undefined) return false;
    if (typeof presented !== 'string' || !sameSecret(presented, unlockSecret))
      throw new HttpError(401, WRONG_UNLOCK_SECRET);
    return true;
  };

  async function checkPassphrase(context, passphrase, action) {
    if (state.vault === null) throw new HttpError(409, 'Vault is not set up');
    const right = await guessPacer.try(() => passphraseMatches(passphrase, state.vault), context.caller);
    if (right) return;
    store.record(context, operator(action, 'denied'));
    throw new HttpError(401, WRONG_PASSPHRASE);
  }

  // With a password in the body the session is minted against the vault password; otherwise
  // against the unlock secret, which a locked vault no longer accepts.
  async function mintSession(context) {
    const label = optionalText(context.body, 'label', '');
    const withPassphrase = context.body.passphrase !== undefined;
    if (withPassphrase) {
      await checkPassphrase(context, requiredText(context.body, 'passphrase'), 'operator.session.mint');
    } else {
      if (!presentsUnlockSecret(context.headers)) throw new HttpError(401, WRONG_UNLOCK_SECRET);
      if (store.vault === 'locked') throw new HttpError(401, PASSPHRASE_REQUIRED);
    }
    store.record(
      context,
      operator('operator.session.mint', 'allowed', { method: withPassphrase ? 'passphrase' : 'unlock-secret', label }),
    );
    log.line('operator session minted');
    return sessions.mint();
  }

  // First run: an operator session or the unlock secret sets the password of a new vault.
  async function setUpVault(context) {
    if (!sessions.accepts(context.headers['x-orv-operator-session']) && !presentsUnlockSecret(context.headers)) {
      throw new HttpError(401, INVALID_SESSION);
    }
    const passphrase = vaultPassphrase(context.body);
    if (state.vault !== null) throw new HttpError(409, 'Vault is already set up');
    const stored = await hashPassphrase(passphrase);
    // Another setup may have finished while this one hashed; the first one counts.
    if (state.vault !== null) throw new HttpError(409, 'Vault is already set up');
    store.commit(context, operator('vault.setup', 'allowed'), () => {
      state.vault = stored;
    });
    store.vaultUnlocked = true;
    log.line('vault set up');
    return { ok: true, vault: store.vault };
  }

  async function unlockVault(context) {
    await checkPassphrase(context, requiredText(context.body, 'passphrase'), 'vault.unlock');
    store.record(context, operator('vault.unlock', 'allowed'));
    store.vaultUnlocked = true;
    log.line('vault unlocked');
    return { ok: true, vault: store.vault };
  }

  return [
    { method: 'POST', path: '/v1/operator/session', answer: mintSession },
    { method: 'POST', path: '/v1/vault/setup', answer: setUpVault },
    { method: 'POST', path: '/v1/vault/unlock', session: true, answer: unlockVault },
  ];
}
