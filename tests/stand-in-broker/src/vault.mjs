// Operator sessions and the vault password: minting a session with the unlock secret or the
// password, setting the password up on first run and unlocking the vault after a restart.
import crypto from 'node:crypto';
import { HttpError, optionalText, requiredText } from './http.mjs';
import { hashPassphrase, passphraseMatches, sameSecret, sha256 } from './secrets.mjs';

export const SESSION_TTL_SECONDS = 3600;
export const INVALID_SESSION = 'Invalid or expired local operator session';
const WRONG_PASSPHRASE = 'Invalid local operator passphrase';
const PASSPHRASE_REQUIRED = 'Operator passphrase is required';
const WRONG_UNLOCK_SECRET = 'Invalid operator unlock secret';
const MIN_PASSPHRASE_CHARACTERS = 8;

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

export function vaultRoutes({ store, sessions, unlockSecret, log }) {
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
    if (await passphraseMatches(passphrase, state.vault)) return;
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
    const minted = sessions.mint();
    store.record(
      context,
      operator('operator.session.mint', 'allowed', { method: withPassphrase ? 'passphrase' : 'unlock-secret', label }),
    );
    log('operator session minted');
    return minted;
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
    state.vault = stored;
    store.vaultUnlocked = true;
    store.record(context, operator('vault.setup', 'allowed'));
    log('vault set up');
    return { ok: true, vault: store.vault };
  }

  async function unlockVault(context) {
    await checkPassphrase(context, requiredText(context.body, 'passphrase'), 'vault.unlock');
    store.vaultUnlocked = true;
    store.record(context, operator('vault.unlock', 'allowed'));
    log('vault unlocked');
    return { ok: true, vault: store.vault };
  }

  return [
    { method: 'POST', path: '/v1/operator/session', answer: mintSession },
    { method: 'POST', path: '/v1/vault/setup', answer: setUpVault },
    { method: 'POST', path: '/v1/vault/unlock', session: true, answer: unlockVault },
  ];
}
