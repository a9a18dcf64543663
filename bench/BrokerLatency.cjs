// Loaded into every node the refresh figure starts (NODE_OPTIONS=--require): an HTTP server answers
// each request ORV_BENCH_BROKER_LATENCY_MS milliseconds after it arrives, as a broker that reads its
// vault before answering does. On loopback the stand-in broker answers in about a millisecond, which
// would hide requests made one after another that should overlap.
'use strict';
const http = require('node:http');

const latency = Number(process.env.ORV_BENCH_BROKER_LATENCY_MS || 0);
if (latency > 0) {
  const emit = http.Server.prototype.emit;
  http.Server.prototype.emit = function (name, ...rest) {
    if (name !== 'request') return emit.call(this, name, ...rest);
    setTimeout(() => emit.call(this, name, ...rest), latency);
    return true;
  };
}
