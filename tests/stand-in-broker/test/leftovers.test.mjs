import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { OWNER_FILE, endLeftoverBrokers, isRunning, makeService, ownerRecord, readRunLock } from './support.mjs';

test('a broker left by a killed test run is ended with its home, and one of a running test is left alone', async (t) => {
  // Stands for a test process still running beside this one.
  const sibling = spawn(process.execPath, ['-e', 'setTimeout(() => {}, 60000)'], { stdio: 'ignore' });
  t.after(() => sibling.kill('SIGKILL'));
  const gone = spawnSync(process.execPath, ['-e', '']).pid;
  const owners = [
    ['a test process that is gone', ownerRecord(gone), false],
    ['this process under an earlier start time', `${process.pid} 1\n`, false],
    ['a sibling test process', ownerRecord(sibling.pid), true],
    ['this process', ownerRecord(), true],
  ];
  for (const [name, owner, kept] of owners) {
    const service = await makeService(t);
    await service.run('install');
    const { pid } = readRunLock(service);
    fs.writeFileSync(path.join(service.home, OWNER_FILE), owner);
    endLeftoverBrokers();
    assert.equal(isRunning(pid), kept, name);
    assert.equal(fs.existsSync(service.home), kept, name);
  }
});
