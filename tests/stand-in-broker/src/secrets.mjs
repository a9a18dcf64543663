// Everything the stand-in does with secrets. Nothing it is given is kept in the clear: the vault
// password only as a salted scrypt hash, agent keys only as SHA-256 digests, and backups are
// sealed with AES-256-GCM under a scrypt key of the backup passphrase.
import crypto from 'node:crypto';
import { promisify } from 'node:util';
import { canonicalJSON } from './audit.mjs';

const scrypt = promisify(crypto.scrypt);
// 32 MiB of memory per derivation; maxmem leaves room above that.
const SCRYPT = { N: 2 ** 15, r: 8, p: 1, maxmem: 64 * 1024 * 1024 };

export const sha256 = (text) => crypto.createHash('sha256').update(text, 'utf8').digest('hex');

// Equal digests of both sides, so the comparison takes the same time whatever the guess.
export const sameSecret = (a, b) =>
  crypto.timingSafeEqual(
    crypto.createHash('sha256').update(a).digest(),
    crypto.createHash('sha256').update(b).digest(),
  );

export const randomId = (prefix, bytes = 8) => `${prefix}${crypto.randomBytes(bytes).toString('hex')}`;

function derive(passphrase, salt, params, length) {
  return scrypt(Buffer.from(passphrase, 'utf8'), salt, length, { ...SCRYPT, N: params.N, r: params.r, p: params.p });
}

export async function hashPassphrase(passphrase) {
  const salt = crypto.randomBytes(16);
  const hash = await derive(passphrase, salt, SCRYPT, 32);
  return {
    kdf: 'scrypt',
    N: SCRYPT.N,
    r: SCRYPT.r,
    p: SCRYPT.p,
    salt: salt.toString('base64'),
    hash: hash.toString('base64'),
  };
}

export async function passphraseMatches(passphrase, stored) {
  const expected = Buffer.from(stored.hash, 'base64');
  const actual = await derive(passphrase, Buffer.from(stored.salt, 'base64'), stored, expected.length);
  return crypto.timingSafeEqual(actual, expected);
}

export const BACKUP_FORMAT = 'orv-stand-in-backup-v1';

export class BackupError extends Error {}

// The header is authenticated with the sealed state, so a changed note or parameter fails the
// opening as a changed blob does. It is taken in canonical form: the console hands the backup back
// re-serialised with its members sorted. The key check tells a wrong passphrase from a damaged
// backup.
function backupHeader(backup) {
  return canonicalJSON([backup.format, backup.note, backup.createdAt, backup.kdf, backup.cipher.iv]);
}

async function backupKeys(passphrase, kdf) {
  const material = await derive(passphrase, Buffer.from(kdf.salt, 'base64'), kdf, 64);
  const check = crypto.createHmac('sha256', material.subarray(32)).update('orv-backup-key-check').digest('base64');
  return { key: material.subarray(0, 32), check };
}

export async function sealBackup(state, passphrase, note) {
  const kdf = {
    name: 'scrypt',
    N: SCRYPT.N,
    r: SCRYPT.r,
    p: SCRYPT.p,
    salt: crypto.randomBytes(16).toString('base64'),
  };
  const { key, check } = await backupKeys(passphrase, kdf);
  const iv = crypto.randomBytes(12);
  const backup = { format: BACKUP_FORMAT, note, createdAt: new Date().toISOString(), kdf, keyCheck: check };
  backup.cipher = { name: 'aes-256-gcm', iv: iv.toString('base64') };
  const cipher = crypto.createCipheriv('aes-256-gcm', key, iv);
  cipher.setAAD(Buffer.from(backupHeader(backup), 'utf8'));
  const sealed = Buffer.concat([cipher.update(JSON.stringify(state), 'utf8'), cipher.final()]);
  backup.cipher.tag = cipher.getAuthTag().toString('base64');
  backup.ciphertext = sealed.toString('base64');
  return backup;
}

const isText = (value) => typeof value === 'string';

// The state sealed in `backup`, or a BackupError whose message says why it cannot be had.
export async function openBackup(backup, passphrase) {
  if (backup === null || typeof backup !== 'object' || Array.isArray(backup)) {
    throw new BackupError('backup must be a JSON object');
  }
  if (backup.format !== BACKUP_FORMAT) throw new BackupError('Unsupported backup format');
  const { kdf, cipher } = backup;
  const wellFormed =
    (backup.note === null || isText(backup.note)) &&
    isText(backup.createdAt) &&
    isText(backup.keyCheck) &&
    isText(backup.ciphertext) &&
    kdf?.name === 'scrypt' &&
    kdf.N === SCRYPT.N &&
    kdf.r === SCRYPT.r &&
    kdf.p === SCRYPT.p &&
    isText(kdf.salt) &&
    cipher?.name === 'aes-256-gcm' &&
    isText(cipher.iv) &&
    isText(cipher.tag);
  if (!wellFormed) throw new BackupError('Backup is damaged or was altered');
  const { key, check } = await backupKeys(passphrase, kdf);
  if (!sameSecret(check, backup.keyCheck)) throw new BackupError('Incorrect backup passphrase');
  try {
    const decipher = crypto.createDecipheriv('aes-256-gcm', key, Buffer.from(cipher.iv, 'base64'), {
      authTagLength: 16,
    });
    decipher.setAAD(Buffer.from(backupHeader(backup), 'utf8'));
    decipher.setAuthTag(Buffer.from(cipher.tag, 'base64'));
    const plain = Buffer.concat([decipher.update(Buffer.from(backup.ciphertext, 'base64')), decipher.final()]);
    return JSON.parse(plain.toString('utf8'));
  } catch {
    throw new BackupError('Backup is damaged or was altered');
  }
}
