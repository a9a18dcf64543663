// Request plumbing of the stand-in broker: the request target, the body and the answer. Every
// refusal is an HttpError, answered as {"error": message} with its status.

export class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// The client went away before its request was read; there is nobody to answer.
export class ClientGone extends Error {}

const MALFORMED_TARGET = 'Malformed request target';
// A path made of "/"-led segments of URL path characters (RFC 3986 pchar), percent escapes included.
const PATH_PATTERN = /^(?:\/[A-Za-z0-9\-._~!$&'()*+,;=:@%]*)+$/;
// A host name, an IPv4 address or a bracketed IPv6 address, and a port; no user information.
const AUTHORITY_PATTERN = /^(?:\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]+)(?::[0-9]*)?$/;

// The path segments of a request target, each percent-decoded after the split, so an escaped "/"
// stays inside its segment. An absolute-form target ("http://host:port/path") counts only when its
// authority is one of `acceptedAuthorities`, as the Host header must be.
export function parseTarget(target, acceptedAuthorities) {
  let pathAndQuery = target;
  const absolute = /^http:\/\/([^/?#]*)(.*)$/is.exec(target);
  if (absolute !== null) {
    const [, authority, rest] = absolute;
    if (!AUTHORITY_PATTERN.test(authority)) throw new HttpError(400, MALFORMED_TARGET);
    if (!acceptedAuthorities.has(authority.toLowerCase())) {
      throw new HttpError(403, 'Requests must be addressed to the loopback broker');
    }
    pathAndQuery = rest.startsWith('/') ? rest : `/${rest}`;
  }
  const queryStart = pathAndQuery.indexOf('?');
  const path = queryStart === -1 ? pathAndQuery : pathAndQuery.slice(0, queryStart);
  if (!PATH_PATTERN.test(path)) throw new HttpError(400, MALFORMED_TARGET);
  try {
    return path
      .slice(1)
      .split('/')
      .map((segment) => decodeURIComponent(segment));
  } catch {
    throw new HttpError(400, MALFORMED_TARGET);
  }
}

// The whole body, refused with 413 as soon as it grows past `limit`: a declared length over the
// limit is refused before anything is read, and a body sent without one stops being read at the
// limit. The refused request is left paused, so the rest is never read.
export function readBody(request, limit) {
  const tooLarge = () => new HttpError(413, 'Request body too large');
  const declared = request.headers['content-length'];
  if (declared !== undefined && Number(declared) > limit) {
    request.pause();
    return Promise.reject(tooLarge());
  }
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    const finish = (error) => {
      request.off('data', onData);
      request.off('end', onEnd);
      request.off('close', onClose);
      if (error === null) {
        resolve(Buffer.concat(chunks));
      } else {
        request.pause();
        reject(error);
      }
    };
    const onData = (chunk) => {
      size += chunk.length;
      if (size > limit) finish(tooLarge());
      else chunks.push(chunk);
    };
    const onEnd = () => finish(null);
    const onClose = () => finish(new ClientGone());
    request.on('data', onData);
    request.on('end', onEnd);
    request.on('close', onClose);
  });
}

// Whether the request says its body is JSON. A page of another site can send a text/plain,
// form or multipart body without asking; to send this one a browser must ask first with a
// preflight, which the broker refuses.
export function isJSONRequest(headers) {
  const type = (headers['content-type'] ?? '').split(';')[0].trim().toLowerCase();
  return type === 'application/json';
}

// A JSON object body; an empty body counts as an empty object.
export function parseJSONObject(bytes) {
  const text = bytes.toString('utf8');
  if (text.trim() === '') return {};
  let parsed = null;
  try {
    parsed = JSON.parse(text);
  } catch {
    // Answered below.
  }
  if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) {
    throw new HttpError(400, 'Request body must be a JSON object');
  }
  return parsed;
}

export function send(response, status, record, { close = false } = {}) {
  const body = JSON.stringify(record);
  const headers = {
    'content-type': 'application/json; charset=utf-8',
    'content-length': Buffer.byteLength(body),
    'cache-control': 'no-store',
  };
  if (close) headers.connection = 'close';
  response.writeHead(status, headers);
  response.end(body);
}

// A page for a browser rather than a record: answered as HTML.
export class HtmlPage {
  constructor(html) {
    this.html = html;
  }
}

export function sendHtml(response, page) {
  response.writeHead(200, {
    'content-type': 'text/html; charset=utf-8',
    'content-length': Buffer.byteLength(page.html),
    'cache-control': 'no-store',
    'x-content-type-options': 'nosniff',
    // Only the application shows the page; no other site may frame it.
    'x-frame-options': 'DENY',
  });
  response.end(page.html);
}

// Field readers for request bodies: each answers the value or refuses the request with a 400
// that names the field. Texts and lists are bounded, so that no request can make the state file,
// which is written whole after every change, grow by much.
const MAX_TEXT_CHARACTERS = 1024;
const MAX_LIST_ENTRIES = 64;

function boundedText(value, name, maxCharacters) {
  // Counted in code points; a text within the limit in UTF-16 units is within it in code points.
  if (value.length > maxCharacters && [...value].length > maxCharacters) {
    throw new HttpError(400, `${name} must be at most ${maxCharacters} characters`);
  }
  return value;
}

export function requiredText(body, name, { maxCharacters = MAX_TEXT_CHARACTERS } = {}) {
  const value = body[name];
  if (typeof value !== 'string' || value.trim() === '') throw new HttpError(400, `${name} must be a non-empty string`);
  return boundedText(value, name, maxCharacters);
}

export function optionalText(body, name, fallback = null) {
  const value = body[name];
  if (value === undefined || value === null) return fallback;
  if (typeof value !== 'string') throw new HttpError(400, `${name} must be a string`);
  return boundedText(value, name, MAX_TEXT_CHARACTERS);
}

export function requiredTextList(body, name) {
  const value = body[name];
  if (
    !Array.isArray(value) ||
    value.length === 0 ||
    value.some((entry) => typeof entry !== 'string' || entry.trim() === '')
  ) {
    throw new HttpError(400, `${name} must be a non-empty array of non-empty strings`);
  }
  if (value.length > MAX_LIST_ENTRIES) {
    throw new HttpError(400, `${name} must hold at most ${MAX_LIST_ENTRIES} entries`);
  }
  for (const entry of value) boundedText(entry, `each of ${name}`, MAX_TEXT_CHARACTERS);
  return value;
}
