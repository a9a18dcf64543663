// Connection bookkeeping of the stand-in broker: however many connections others open and leave
// idle, descriptors stay for the state file and for the console's requests.
import fs from 'node:fs';

// The soft limit on open descriptors of this process; 1024 when it cannot be read.
export function descriptorLimit() {
  try {
    const line = fs
      .readFileSync('/proc/self/limits', 'utf8')
      .split('\n')
      .find((entry) => entry.startsWith('Max open files'));
    const soft = line?.slice('Max open files'.length).trim().split(/\s+/)[0];
    if (soft === 'unlimited') return Number.MAX_SAFE_INTEGER;
    if (/^[0-9]+$/.test(soft ?? '')) return Number(soft);
  } catch {
    // Answered below.
  }
  return 1024;
}

// Keeps at most `limit` connections open and closes a connection idle for `idleMs`. A connection
// is idle while it has no request in hand: before it finishes sending one's head, and between
// requests. A new connection past the limit makes room by closing the one idle the longest, else the
// one whose request's body has taken longest past `bodyMs`; so a flood of idle or slow connections
// only displaces itself. When every connection has a request in hand in time, the new one is closed
// instead.
export class ConnectionLimit {
  #limit;
  #idleMs;
  #bodyMs;
  // Open connections, least recently busy first, each with its requests in hand and when their
  // heads came.
  #open = new Map();

  constructor({ limit, idleMs, bodyMs }) {
    this.#limit = limit;
    this.#idleMs = idleMs;
    this.#bodyMs = bodyMs;
  }

  watch(server) {
    // Every connection's inactivity time-out; with a listener here the server leaves closing a
    // connection that times out to it.
    server.timeout = this.#idleMs;
    server.on('timeout', (socket) => {
      if (this.#open.get(socket)?.size !== 0) return;
      this.#open.delete(socket);
      socket.destroy();
    });
    server.on('connection', (socket) => this.#admit(socket));
    server.on('request', (request, response) => {
      const { socket } = request;
      const inHand = this.#open.get(socket);
      if (inHand === undefined) return;
      inHand.set(request, Date.now());
      let answered = false;
      const done = () => {
        if (answered || this.#open.get(socket) !== inHand) return;
        answered = true;
        inHand.delete(request);
        // Moved to the end: it was busy just now.
        this.#open.delete(socket);
        this.#open.set(socket, inHand);
      };
      response.once('finish', done);
      response.once('close', done);
    });
  }

  #admit(socket) {
    if (this.#open.size >= this.#limit) {
      const victim = this.#oldestIdle() ?? this.#slowestBody();
      if (victim === undefined) return socket.destroy();
      this.#open.delete(victim);
      victim.destroy();
    }
    this.#open.set(socket, new Map());
    socket.once('close', () => this.#open.delete(socket));
  }

  #oldestIdle() {
    for (const [socket, inHand] of this.#open) if (inHand.size === 0) return socket;
    return undefined;
  }

  // The connection still sending the body whose head came first, once that is longer than `bodyMs` ago.
  #slowestBody() {
    const cutoff = Date.now() - this.#bodyMs;
    let slowest;
    let since = cutoff;
    for (const [socket, inHand] of this.#open) {
      for (const [request, headAt] of inHand) {
        if (!request.complete && headAt <= since) {
          slowest = socket;
          since = headAt;
        }
      }
    }
    return slowest;
  }
}
