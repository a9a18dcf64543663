// The operator's world behind the session: connectors and connections, agent keys, agent calls
// with their approvals and the kill switch, proxy services and profiles, the audit log and
// backups. Every change is recorded in the audit log; no token, key or password is kept.
import crypto from 'node:crypto';
import { canonicalJSON, verifyChain } from './audit.mjs';
import { connectorList, findConnector, findTool } from './catalogue.mjs';
import { HttpError, optionalText, requiredText, requiredTextList } from './http.mjs';
import { BackupError, openBackup, randomId, sealBackup, sha256 } from './secrets.mjs';
import { BACKED_UP, RISKS, isBackedUpState } from './store.mjs';

const APPROVAL_TTL_MS = 15 * 60 * 1000;
// Held calls come without a session, so they are bounded: each input, and how many wait at once.
const MAX_INPUT_BYTES = 4096;
const MAX_PENDING_APPROVALS = 100;
// Tokens are checked and dropped, never kept, so they may be longer than kept texts.
const MAX_TOKEN_CHARACTERS = 16384;
const MIN_BACKUP_PASSPHRASE_CHARACTERS = 8;
const ORIGIN_PATTERN = /^https:\/\/[A-Za-z0-9.-]+(?::[0-9]{1,5})?$/;
const METHOD_PATTERN = /^[A-Z]+$/;

// Answers with another status than 200.
export class Reply {
  constructor(status, record) {
    this.status = status;
    this.record = record;
  }
}

const now = () => new Date().toISOString();
const quote = (text) => JSON.stringify(text);
const withoutDigest = ({ keyDigest, ...summary }) => summary;

function riskWord(body, name, fallback) {
  const risk = optionalText(body, name, fallback);
  if (!RISKS.includes(risk)) throw new HttpError(400, `${name} must be low, medium or high`);
  return risk;
}

function knownConnector(id) {
  const connector = findConnector(id);
  if (connector === null) throw new HttpError(404, `No connector ${id}`);
  return connector;
}

export function operatorRoutes({ store, log }) {
  const { state } = store;
  const operator = (action, decision, details = {}) => ({ actor: 'operator', action, decision, ...details });

  const findConnection = (connectorId, accountId) =>
    state.connections.find((entry) => entry.connectorId === connectorId && entry.accountId === accountId);
  const isConnected = (connectorId) =>
    state.connections.some((entry) => entry.connectorId === connectorId && entry.status === 'connected');

  function knownConnection({ connector, account }) {
    const connection = findConnection(connector, account);
    if (connection === undefined) throw new HttpError(404, `No connection ${connector}/${account}`);
    return connection;
  }

  // The token is checked and dropped: the stand-in reaches no provider and keeps no credential.
  function linkCredential(context) {
    const connector = knownConnector(context.params.connector);
    const { body } = context;
    const token = requiredText(body, 'token', { maxCharacters: MAX_TOKEN_CHARACTERS });
    store.requireOpenVault();
    const accountId = optionalText(body, 'accountId', '') || 'default';
    const alias = optionalText(body, 'alias');
    const authModeId = optionalText(body, 'authModeId', '') || connector.authOptions[0].id;
    const option = connector.authOptions.find((entry) => entry.id === authModeId);
    if (option === undefined) throw new HttpError(400, `No auth option ${authModeId} for ${connector.id}`);
    const event = { connectorId: connector.id, accountId };
    if (token.trim() === 'invalid') {
      store.record(context, operator('credential.link', 'denied', event));
      throw new HttpError(400, 'credential validation failed');
    }
    const stamp = now();
    const connection = {
      connectorId: connector.id,
      accountId,
      ...(alias === null ? {} : { alias }),
      authType: option.type,
      authModeId: option.id,
      source: optionalText(body, 'source', '') || 'api',
      status: 'connected',
      linkedAt: stamp,
      updatedAt: stamp,
    };
    // Linking an account again replaces its connection, as a key rotation does.
    store.commit(context, operator('credential.link', 'allowed', event), () => {
      const index = state.connections.findIndex(
        (entry) => entry.connectorId === connector.id && entry.accountId === accountId,
      );
      if (index === -1) state.connections.push(connection);
      else state.connections[index] = connection;
    });
    log.line(`credential linked for ${quote(connector.id)} account ${quote(accountId)}`);
    return { ok: true, connection };
  }

  function connectionHealth(context) {
    const connection = knownConnection(context.params);
    const healthy = connection.status === 'connected';
    store.record(
      context,
      operator('connection.health', 'allowed', {
        connectorId: connection.connectorId,
        accountId: connection.accountId,
      }),
    );
    return {
      tenantId: 'local',
      providerId: connection.connectorId,
      accountId: connection.accountId,
      status: healthy ? 'healthy' : connection.status,
      checkedAt: now(),
      consecutiveFailures: 0,
      ...(healthy ? {} : { lastErrorCode: connection.status }),
    };
  }

  function revokeConnection(context) {
    const connection = knownConnection(context.params);
    const event = { connectorId: connection.connectorId, accountId: connection.accountId };
    store.commit(context, operator('connection.revoke', 'allowed', event), () => {
      if (connection.status !== 'revoked') {
        connection.status = 'revoked';
        connection.revokedAt = connection.updatedAt = now();
      }
    });
    log.line(`connection ${quote(connection.connectorId)} account ${quote(connection.accountId)} revoked`);
    return { ok: true, connection };
  }

  // The key is answered once; only its digest is kept.
  function createKey(context) {
    const { body } = context;
    const agentId = requiredText(body, 'agentId');
    const name = optionalText(body, 'name', '') || agentId;
    const connectorIds = [...new Set(requiredTextList(body, 'connectorIds'))];
    for (const id of connectorIds) if (findConnector(id) === null) throw new HttpError(400, `No connector ${id}`);
    const maxRisk = riskWord(body, 'maxRisk', 'medium');
    const key = `orv_ak_${crypto.randomBytes(32).toString('base64url')}`;
    const record = {
      id: randomId('mk_'),
      name,
      agentId,
      scopes: connectorIds.map((id) => `connector:${id}`),
      createdAt: now(),
    };
    store.commit(context, operator('agent_key.create', 'allowed', { keyId: record.id, agentId }), () =>
      state.keys.push({ ...record, status: 'active', maxRisk, keyDigest: sha256(key) }),
    );
    log.line(`agent key ${record.id} created for ${quote(agentId)}`);
    return { key, record };
  }

  function revokeKey(context) {
    const key = state.keys.find((entry) => entry.id === context.params.id);
    if (key === undefined) throw new HttpError(404, `No agent key ${context.params.id}`);
    store.commit(context, operator('agent_key.revoke', 'allowed', { keyId: key.id }), () => {
      if (key.status !== 'revoked') {
        key.status = 'revoked';
        key.revokedAt = now();
      }
    });
    log.line(`agent key ${key.id} revoked`);
    return { ok: true, id: key.id, status: key.status };
  }

  // The kill switch pauses agent calls and nothing else: keys stay as they are.
  function setKillSwitch(context) {
    const { enabled } = context.body;
    if (typeof enabled !== 'boolean') throw new HttpError(400, 'enabled must be true or false');
    store.commit(context, operator(enabled ? 'killswitch.enable' : 'killswitch.disable', 'allowed'), () => {
      state.killSwitch = enabled;
    });
    log.line(`kill switch ${enabled ? 'engaged' : 'released'}`);
    return { enabled };
  }

  // An agent key names an active key by the digest of the bearer token; no header is the
  // console's own test call.
  function presentedKey(headers) {
    const authorization = headers.authorization;
    if (authorization === undefined) return null;
    const match = /^Bearer (\S+)$/.exec(authorization);
    const key = match === null ? undefined : state.keys.find((entry) => entry.keyDigest === sha256(match[1]));
    if (key === undefined || key.status !== 'active') throw new HttpError(401, 'Invalid agent key');
    return key;
  }

  // The agent launcher's read-only check of the key it holds, answered without a session: whether an
  // active key has the presented key's digest. Every stored digest is compared in constant time and
  // the search never stops early, so the answer's timing tells nothing about the stored keys; neither
  // the key nor a digest is logged.
  function checkKey(context) {
    const match = /^Bearer (\S+)$/.exec(context.headers.authorization ?? '');
    if (match === null) throw new HttpError(401, 'An agent key is required as a bearer token');
    const presented = Buffer.from(sha256(match[1]), 'hex');
    let found;
    for (const entry of state.keys) {
      const stored = Buffer.from(entry.keyDigest, 'hex');
      if (stored.length === presented.length && crypto.timingSafeEqual(stored, presented) && found === undefined) {
        found = entry;
      }
    }
    const accepted = found?.status === 'active';
    const outcome = `agent key check ${accepted ? 'accepted' : 'refused'}`;
    log.limited(outcome, outcome);
    if (accepted) return { accepted: true, agentId: found.agentId };
    return { accepted: false, reason: found === undefined ? 'Unknown agent key' : 'Agent key is not active' };
  }

  // Reads run at once; any other tool is held for the operator's decision.
  function execute(context) {
    const { body } = context;
    const connectorId = requiredText(body, 'connectorId');
    const toolId = requiredText(body, 'toolId');
    const input = body.input ?? {};
    if (typeof input !== 'object' || Array.isArray(input)) throw new HttpError(400, 'input must be a JSON object');
    if (Buffer.byteLength(JSON.stringify(input)) > MAX_INPUT_BYTES) {
      throw new HttpError(400, `input must be at most ${MAX_INPUT_BYTES} bytes of JSON`);
    }
    const key = presentedKey(context.headers);
    const agentId = key?.agentId ?? requiredText(body, 'agentId');
    const call = (decision, details = {}) => ({
      actor: `agent:${agentId}`,
      action: 'tool.execute',
      connectorId,
      decision,
      toolId,
      ...details,
    });
    // Checked first, so that only known connectors and tools are ever recorded.
    const tool = findTool(knownConnector(connectorId), toolId);
    if (tool === null) throw new HttpError(404, `No tool ${toolId} for ${connectorId}`);
    if (state.killSwitch) {
      store.record(context, call('paused'));
      throw new HttpError(423, 'Kill switch is engaged: agent calls are paused');
    }
    if (key !== null) {
      const refusal = !key.scopes.includes(`connector:${connectorId}`)
        ? `Agent key does not allow ${connectorId}`
        : RISKS.indexOf(tool.risk) > RISKS.indexOf(key.maxRisk)
          ? `Agent key allows risk up to ${key.maxRisk}`
          : null;
      if (refusal !== null) {
        store.record(context, call('denied', { keyId: key.id }));
        throw new HttpError(403, refusal);
      }
    }
    const markUsed = () => {
      if (key !== null) key.lastUsedAt = now();
    };
    if (tool.mode === 'read') {
      store.commit(context, call('allowed'), markUsed);
      return { status: 'completed', toolId, result: null };
    }
    const approval = {
      id: randomId('apr_'),
      agentId,
      connectorId,
      toolId,
      risk: tool.risk,
      expiresAt: new Date(Date.now() + APPROVAL_TTL_MS).toISOString(),
      displayInput: input,
      requestDigest: sha256(canonicalJSON({ agentId, connectorId, toolId, input })),
    };
    // The oldest approvals lapse to make room for this one.
    const lapsed = lapsedApprovals(MAX_PENDING_APPROVALS - 1);
    store.commit(context, [...lapsed.map(expiry), call('pending', { approvalId: approval.id })], () => {
      dropApprovals(lapsed);
      markUsed();
      state.approvals.push(approval);
    });
    log.limited('call held', `call of ${quote(toolId)} held for approval ${approval.id}`);
    return new Reply(202, { status: 'pending_approval', approvalId: approval.id, expiresAt: approval.expiresAt });
  }

  // The approvals that lapse now: those past their time, and the oldest beyond `room`.
  function lapsedApprovals(room = MAX_PENDING_APPROVALS) {
    const cutoff = now();
    const kept = state.approvals.filter((entry) => entry.expiresAt > cutoff);
    const overflow = new Set(kept.slice(0, Math.max(0, kept.length - room)));
    return state.approvals.filter((entry) => entry.expiresAt <= cutoff || overflow.has(entry));
  }
  const expiry = (approval) => ({
    actor: 'broker',
    action: 'approval.expire',
    connectorId: approval.connectorId,
    decision: 'expired',
    approvalId: approval.id,
  });
  const dropApprovals = (dropped) => {
    state.approvals = state.approvals.filter((entry) => !dropped.includes(entry));
  };

  // The pending approvals, after those that lapsed are dropped and recorded, in one write.
  function pendingApprovals(context) {
    const lapsed = lapsedApprovals();
    if (lapsed.length > 0) store.commit(context, lapsed.map(expiry), () => dropApprovals(lapsed));
    return state.approvals;
  }

  function decide(verdict) {
    return (context) => {
      const reason = optionalText(context.body, 'reason');
      const lapsed = lapsedApprovals();
      const approval = state.approvals.find((entry) => entry.id === context.params.id && !lapsed.includes(entry));
      if (approval === undefined) {
        pendingApprovals(context);
        throw new HttpError(404, `No pending approval ${context.params.id}`);
      }
      const decision = verdict === 'approve' ? 'approved' : 'denied';
      const details = { connectorId: approval.connectorId, approvalId: approval.id, toolId: approval.toolId };
      const event = operator(`approval.${verdict}`, decision, reason === null ? details : { ...details, reason });
      store.commit(context, [...lapsed.map(expiry), event], () => dropApprovals([...lapsed, approval]));
      log.line(`approval ${approval.id} ${decision}`);
      return { ok: true, id: approval.id, status: decision };
    };
  }

  function createProxyService(context) {
    const { body } = context;
    const service = {
      id: requiredText(body, 'id'),
      displayName: requiredText(body, 'displayName'),
      connectorId: requiredText(body, 'connectorId'),
      accountId: requiredText(body, 'accountId'),
      allowedOrigins: requiredTextList(body, 'allowedOrigins'),
      allowedMethods: requiredTextList(body, 'allowedMethods'),
      allowedPathPrefixes: requiredTextList(body, 'allowedPathPrefixes'),
      risk: riskWord(body, 'risk', 'low'),
      credential: proxyCredential(body.credential),
      createdAt: now(),
    };
    if (!service.allowedOrigins.every((origin) => ORIGIN_PATTERN.test(origin))) {
      throw new HttpError(400, 'allowedOrigins must be https origins without a path');
    }
    if (!service.allowedMethods.every((method) => METHOD_PATTERN.test(method))) {
      throw new HttpError(400, 'allowedMethods must be upper-case HTTP methods');
    }
    if (!service.allowedPathPrefixes.every((prefix) => prefix.startsWith('/'))) {
      throw new HttpError(400, 'allowedPathPrefixes must begin with "/"');
    }
    if (state.proxyServices.some((entry) => entry.id === service.id)) {
      throw new HttpError(409, `Proxy service ${service.id} already exists`);
    }
    if (findConnection(service.connectorId, service.accountId)?.status !== 'connected') {
      throw new HttpError(409, `Connect ${service.connectorId}/${service.accountId} before creating a proxy service`);
    }
    store.commit(
      context,
      operator('proxy_service.create', 'allowed', { connectorId: service.connectorId, serviceId: service.id }),
      () => state.proxyServices.push(service),
    );
    log.line(`proxy service ${quote(service.id)} created`);
    return { ok: true, service };
  }

  function createProxyProfile(context) {
    const { body } = context;
    const profile = {
      id: requiredText(body, 'id'),
      name: requiredText(body, 'name'),
      agentId: requiredText(body, 'agentId'),
      masterKeyId: requiredText(body, 'masterKeyId'),
      serviceIds: requiredTextList(body, 'serviceIds'),
      createdAt: now(),
    };
    if (state.proxyProfiles.some((entry) => entry.id === profile.id)) {
      throw new HttpError(409, `Proxy profile ${profile.id} already exists`);
    }
    const key = state.keys.find((entry) => entry.id === profile.masterKeyId);
    if (key?.status !== 'active') throw new HttpError(409, `Agent key ${profile.masterKeyId} is not active`);
    if (key.agentId !== profile.agentId) throw new HttpError(400, 'agentId does not match the agent key');
    const unknown = profile.serviceIds.find((id) => !state.proxyServices.some((entry) => entry.id === id));
    if (unknown !== undefined) throw new HttpError(400, `No proxy service ${unknown}`);
    store.commit(context, operator('proxy_profile.create', 'allowed', { profileId: profile.id, keyId: key.id }), () =>
      state.proxyProfiles.push(profile),
    );
    log.line(`proxy profile ${quote(profile.id)} created`);
    return { ok: true, profile };
  }

  // A revoked profile stays listed with the time of its revocation.
  function revokeProxyProfile(context) {
    const profile = state.proxyProfiles.find((entry) => entry.id === context.params.id);
    if (profile === undefined) throw new HttpError(404, `No proxy profile ${context.params.id}`);
    store.commit(context, operator('proxy_profile.revoke', 'allowed', { profileId: profile.id }), () => {
      profile.revokedAt ??= now();
    });
    log.line(`proxy profile ${quote(profile.id)} revoked`);
    return { ok: true, profile };
  }

  function backupPassphrase(body) {
    const passphrase = requiredText(body, 'passphrase');
    if ([...passphrase].length < MIN_BACKUP_PASSPHRASE_CHARACTERS) {
      throw new HttpError(400, `Backup passphrase must be at least ${MIN_BACKUP_PASSPHRASE_CHARACTERS} characters`);
    }
    return passphrase;
  }

  async function exportBackup(context) {
    store.requireOpenVault();
    const passphrase = backupPassphrase(context.body);
    const note = optionalText(context.body, 'note');
    const backup = await sealBackup(Object.fromEntries(BACKED_UP.map((name) => [name, state[name]])), passphrase, note);
    store.record(context, operator('backup.export', 'allowed'));
    log.line('encrypted backup exported');
    return backup;
  }

  // Replaces the connections, keys and proxies; the vault password and the audit log stay.
  async function restoreBackup(context) {
    store.requireOpenVault();
    const passphrase = requiredText(context.body, 'passphrase');
    let restored;
    try {
      restored = await openBackup(context.body.backup, passphrase);
      if (!isBackedUpState(restored)) throw new BackupError('Backup is damaged or was altered');
    } catch (error) {
      if (!(error instanceof BackupError)) throw error;
      store.record(context, operator('backup.restore', 'denied'));
      throw new HttpError(400, error.message);
    }
    store.commit(context, operator('backup.restore', 'allowed'), () => {
      for (const name of BACKED_UP) state[name] = restored[name];
    });
    log.line('encrypted backup restored');
    return { ok: true, ...Object.fromEntries(BACKED_UP.map((name) => [name, state[name].length])) };
  }

  // The stand-in's proof is the check of its own audit chain.
  function latestProof() {
    if (state.audit.length === 0) return { available: false, artifact: '', proof: null };
    const { ok } = verifyChain(state.audit, store.auditStart);
    return {
      available: true,
      artifact: 'audit-chain',
      proof: { ok, results: [{ name: 'audit-chain', status: ok ? 'passed' : 'failed' }] },
    };
  }

  const read = (path, answer) => ({ method: 'GET', path, session: true, answer });
  const write = (path, answer) => ({ method: 'POST', path, session: true, answer });
  return [
    read('/v1/connectors', () => ({ connectors: connectorList(isConnected) })),
    write('/v1/credentials/:connector', linkCredential),
    read('/v1/connections', () => ({ connections: state.connections })),
    read('/v1/connections/:connector/:account/health', connectionHealth),
    write('/v1/connections/:connector/:account/revoke', revokeConnection),
    read('/v1/master-keys', () => ({ keys: state.keys.map(withoutDigest) })),
    write('/v1/master-keys', createKey),
    write('/v1/master-keys/:id/revoke', revokeKey),
    { method: 'POST', path: '/v1/master-keys/check', answer: checkKey },
    read('/v1/killswitch', () => ({ enabled: state.killSwitch })),
    write('/v1/killswitch', setKillSwitch),
    { method: 'POST', path: '/v1/execute', answer: execute },
    read('/v1/approvals', (context) => ({ approvals: pendingApprovals(context) })),
    write('/v1/approvals/:id/approve', decide('approve')),
    write('/v1/approvals/:id/deny', decide('deny')),
    read('/v1/proxy/services', () => ({ services: state.proxyServices })),
    write('/v1/proxy/services', createProxyService),
    read('/v1/proxy/profiles', () => ({ profiles: state.proxyProfiles })),
    write('/v1/proxy/profiles', createProxyProfile),
    write('/v1/proxy/profiles/:id/revoke', revokeProxyProfile),
    // The kept events, at most the store's bound: the newest, each linked to the one before.
    read('/v1/audit', () => ({ events: state.audit })),
    read('/v1/audit/verify', () => ({ ...verifyChain(state.audit, store.auditStart), events: state.audit.length })),
    read('/v1/proof/latest', latestProof),
    write('/v1/backups/export', exportBackup),
    write('/v1/backups/restore', restoreBackup),
  ];
}

function proxyCredential(credential) {
  if (credential === null || typeof credential !== 'object' || Array.isArray(credential)) {
    throw new HttpError(400, 'credential must be a JSON object');
  }
  return {
    placement: requiredText(credential, 'placement'),
    ...Object.fromEntries(
      ['headerName', 'queryParam', 'valuePrefix']
        .map((name) => [name, optionalText(credential, name)])
        .filter(([, value]) => value !== null),
    ),
  };
}
