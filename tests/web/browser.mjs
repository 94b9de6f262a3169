// What the browser tests share: a tally of their checks, and the built page
// served on a free port of 127.0.0.1 with a headless chromium on a profile of
// its own (CHROMIUM names the browser, /usr/bin/chromium otherwise).
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const require = createRequire(path.join(root, 'web', 'package.json'));
const puppeteer = require('puppeteer-core');
const { serve } = await import(path.join(root, 'web', 'serve.mjs'));

// check(what, ok, detail) counts a check that holds and prints one that
// does not; `failures` lists those, `passed` counts the others.
export function tally() {
  const t = { passed: 0, failures: [] };
  t.check = (what, ok, detail) => {
    if (ok) {
      t.passed++;
    } else {
      t.failures.push(what);
      console.log('FAIL ' + what + (detail ? '\n' + detail : ''));
    }
  };
  return t;
}

// The page of pageDir served and opened in a new tab at 1280x800, with
// downloads going to `downloads` in the profile (downloadEvents: the
// browser reports each download's progress). close() ends it all and
// removes the profile.
export async function openPage(pageDir, name, { downloadEvents = false } = {}) {
  const server = await serve(pageDir, 0);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `quarvel-${name}-`));
  const downloads = path.join(profile, 'downloads');
  const args = ['--no-first-run', '--no-default-browser-check'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args,
    userDataDir: path.join(profile, 'user'), defaultViewport: { width: 1280, height: 800 },
  });
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {
    behavior: 'allow', downloadPath: downloads,
    ...(downloadEvents ? { eventsEnabled: true } : {}),
  });
  const page = await browser.newPage();
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e.message));
  const close = async () => {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { server, address, profile, downloads, browser, cdp, page, pageErrors, close };
}
