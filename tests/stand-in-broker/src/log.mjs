// The broker's log: lines written at once to its standard output, which the service script points at
// broker.log. Whatever others send cannot make it grow without bound: lines of one kind of refusal
// are rate-limited, and the file is rotated once it reaches its size.
import fs from 'node:fs';

// How many lines of one kind a window may hold; the rest are counted and reported in one line.
const LINES_PER_WINDOW = 10;
const WINDOW_MS = 60 * 1000;

export class BrokerLog {
  #fd;
  #file;
  #maxBytes;
  #windowMs;
  // Per kind: the start of its window, the lines written in it and the lines held back.
  #kinds = new Map();

  // `file` is the path `fd` writes to; the log is rotated only when `fd` is that very file.
  constructor({ fd = process.stdout.fd, file = null, maxBytes, windowMs = WINDOW_MS }) {
    this.#fd = fd;
    this.#file = file !== null && isSameFile(fd, file) ? file : null;
    this.#maxBytes = maxBytes;
    this.#windowMs = windowMs;
  }

  // Written at once; a line that cannot be written (a full disk) is dropped rather than stopping the
  // broker.
  line(message) {
    try {
      this.#rotateIfFull();
      fs.writeSync(this.#fd, `${new Date().toISOString()} ${message}\n`);
    } catch {
      // Dropped.
    }
  }

  // A line of a kind that others can repeat at will (a refusal, a key check): at most
  // LINES_PER_WINDOW of a kind per window, and one line at the window's end for those held back.
  limited(kind, message) {
    const now = Date.now();
    let entry = this.#kinds.get(kind);
    if (entry === undefined || now - entry.started >= this.#windowMs) {
      entry = { started: now, written: 0, held: 0, timer: null };
      this.#kinds.set(kind, entry);
    }
    if (entry.written < LINES_PER_WINDOW) {
      entry.written += 1;
      this.line(message);
      return;
    }
    entry.held += 1;
    entry.timer ??= setTimeout(() => {
      if (this.#kinds.get(kind) === entry) this.#kinds.delete(kind);
      this.line(`${entry.held} more like the last (${kind}) left out of the log`);
    }, entry.started + this.#windowMs - now).unref();
  }

  // Keeps the previous log as broker.log.1 and starts the file again. The file is copied and then
  // emptied in place: the descriptor stays the one node's own error output writes to, and lines keep
  // going to its end, as it is open for appending.
  #rotateIfFull() {
    if (this.#file === null || fs.fstatSync(this.#fd).size < this.#maxBytes) return;
    fs.copyFileSync(this.#file, `${this.#file}.1`);
    fs.ftruncateSync(this.#fd, 0);
  }
}

function isSameFile(fd, file) {
  try {
    const open = fs.fstatSync(fd);
    const named = fs.statSync(file);
    return open.isFile() && open.dev === named.dev && open.ino === named.ino;
  } catch {
    return false;
  }
}
