// Times naive reverse (bench/nrev) in the page, in headless chromium, and
// with a native interpreter, the same way for both: the best of ROUNDS runs
// of (bench N) less the best of (bench 0), from the line's Enter to the
// next prompt in the page, a whole process with piped input natively.
// Also reports how long the page takes to be ready to type.
//
// Usage: node speed.mjs PAGE_DIR NATIVE_BINARY [N [ROUNDS]]
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const require = createRequire(path.join(root, 'web', 'package.json'));
const puppeteer = require('puppeteer-core');
const { serve } = await import(path.join(root, 'web', 'serve.mjs'));

const [pageDir, native] = process.argv.slice(2, 4).map((p) => path.resolve(p));
const N = Number(process.argv[4] || 45000);
const ROUNDS = Number(process.argv[5] || 5);
const bench = path.join(root, 'bench', 'nrev');
const files = ['nrev.pl', 'quarvel.inf', 'quarvel.ini'].map((name) => ({
  name, data: [...fs.readFileSync(path.join(bench, name))] }));

function nativeSeconds(n) {
  const start = process.hrtime.bigint();
  execFileSync(native, ['nrev.pl'], { cwd: bench, input: `(bench ${n})\n(quit)\n` });
  return Number(process.hrtime.bigint() - start) / 1e9;
}

const server = await serve(path.resolve(pageDir), 0);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quarvel-speed-'));
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
if (process.env.JS_FLAGS) args.push('--js-flags=' + process.env.JS_FLAGS);
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
  userDataDir: profile });
try {
  const page = await browser.newPage();
  const address = `http://127.0.0.1:${server.address().port}/`;
  const ready = [];
  for (let i = 0; i < 3; i++) {
    await page.goto(address);
    await page.waitForFunction(() => window.quarvel && window.quarvel.phase === 'waiting');
    ready.push(await page.evaluate(() => window.quarvel.readyMs));
  }
  // The benchmark's files go into the page's storage, as if the user had
  // written them; the page then starts with them.
  await page.evaluate(async (list) => {
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('quarvel', 1);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const tx = db.transaction('files', 'readwrite');
    for (const { name, data } of list)
      tx.objectStore('files').put({ name, data: new Uint8Array(data), written: false,
                                    time: Date.now() });
    await new Promise((resolve) => { tx.oncomplete = resolve; });
    db.close();
  }, files);
  await page.reload();
  await page.waitForFunction(() => window.quarvel && window.quarvel.phase === 'waiting');
  await page.click('#console');
  async function pageSeconds(line) {
    const waits = await page.evaluate(() => window.quarvel.waits);
    await page.keyboard.type(line);
    const start = Date.now();
    await page.keyboard.press('Enter');
    await page.waitForFunction((n) => window.quarvel.phase === 'waiting' &&
                               window.quarvel.waits > n, { polling: 'raf', timeout: 120000 },
                               waits);
    return (Date.now() - start) / 1000;
  }
  await pageSeconds('(consult "nrev.pl")');
  let page0 = Infinity, pageN = Infinity, native0 = Infinity, nativeN = Infinity;
  for (let round = 0; round < ROUNDS; round++) {
    pageN = Math.min(pageN, await pageSeconds(`(bench ${N})`));
    page0 = Math.min(page0, await pageSeconds('(bench 0)'));
    nativeN = Math.min(nativeN, nativeSeconds(N));
    native0 = Math.min(native0, nativeSeconds(0));
  }
  const inPage = pageN - page0;
  const nat = nativeN - native0;
  const lips = (t) => (N * 496 / t / 1e6).toFixed(1);
  console.log(`ready to type: ${ready.join(', ')} ms`);
  console.log(`nrev (bench ${N}), best of ${ROUNDS}: page ${inPage.toFixed(3)} s ` +
              `(${lips(inPage)} MLIPS), native ${nat.toFixed(3)} s (${lips(nat)} MLIPS), ` +
              `page/native ${(inPage / nat).toFixed(2)}`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
