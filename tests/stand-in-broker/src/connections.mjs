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
// requests. A new connection past the limit makes room by closing the one that has waited longest
// idle or still sending a request's body, so a flood of idle or slow connections only displaces
// itself; a request sent whole is never cut off. When every connection has a whole request in hand,
// the new one is closed instead.
export class ConnectionLimit {
  #limit;
  #idleMs;
  // Open connections, each with when it was last busy and its requests in hand with when their
  // heads came.
  #open = new Map();

  constructor({ limit, idleMs }) {
    this.#limit = limit;
    this.#idleMs = idleMs;
  }

  watch(server) {
    // Every connection's inactivity time-out; with a listener here the server leaves closing a
    // connection that times out to it.
    server.timeout = this.#idleMs;
    server.on('timeout', (socket) => {
      if (this.#open.get(socket)?.inHand.size !== 0) return;
      this.#open.delete(socket);
      socket.destroy();
    });
    server.on('connection', (socket) => this.#admit(socket));
    server.on('request', (request, response) => {
      const entry = this.#open.get(request.socket);
      if (entry === undefined) return;
      entry.inHand.set(request, Date.now());
      const done = () => {
        if (!entry.inHand.delete(request)) return;
        entry.busyAt = Date.now();
      };
      response.once('finish', done);
      response.once('close', done);
    });
  }

  #admit(socket) {
    if (this.#open.size >= this.#limit) {
      const waiting = this.#longestWaiting();
      if (waiting === undefined) return socket.destroy();
      this.#open.delete(waiting);
      waiting.destroy();
    }
    this.#open.set(socket, { busyAt: Date.now(), inHand: new Map() });
    socket.once('close', () => this.#open.delete(socket));
  }

  // The connection idle, or sending a request's body, for the longest time.
  #longestWaiting() {
    let longest;
    let since = Infinity;
    for (const [socket, { busyAt, inHand }] of this.#open) {
      let waitingSince = inHand.size === 0 ? busyAt : Infinity;
      for (const [request, headAt] of inHand) if (!request.complete) waitingSince = Math.min(waitingSince, headAt);
      if (waitingSince < since) {
        longest = socket;
        since = waitingSince;
      }
    }
    return longest;
  }
}
