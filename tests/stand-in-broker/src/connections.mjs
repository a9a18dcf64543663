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
// is idle while it has no request in hand: before it finishes sending one, and between requests.
// A new connection past the limit makes room by closing the one idle the longest, so a flood of
// idle connections only displaces itself; when every connection has a request in hand, the new
// one is closed instead.
export class ConnectionLimit {
  #limit;
  #idleMs;
  // Open connections, least recently busy first, each with its number of requests in hand.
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
      if (this.#open.get(socket) !== 0) return;
      this.#open.delete(socket);
      socket.destroy();
    });
    server.on('connection', (socket) => this.#admit(socket));
    server.on('request', (request, response) => {
      const { socket } = request;
      if (!this.#open.has(socket)) return;
      this.#open.set(socket, this.#open.get(socket) + 1);
      let answered = false;
      const done = () => {
        const inHand = this.#open.get(socket);
        if (answered || inHand === undefined) return;
        answered = true;
        // Moved to the end: it was busy just now.
        this.#open.delete(socket);
        this.#open.set(socket, inHand - 1);
      };
      response.once('finish', done);
      response.once('close', done);
    });
  }

  #admit(socket) {
    if (this.#open.size >= this.#limit) {
      let idle;
      for (const [open, inHand] of this.#open) {
        if (inHand === 0) {
          idle = open;
          break;
        }
      }
      if (idle === undefined) return socket.destroy();
      this.#open.delete(idle);
      idle.destroy();
    }
    this.#open.set(socket, 0);
    socket.once('close', () => this.#open.delete(socket));
  }
}
