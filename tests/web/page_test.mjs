// The playground page in a real browser: headless chromium driven through
// the DevTools protocol, the built page served on 127.0.0.1 with the
// isolation headers.
//
// It types the README's first session key by key (a line while the
// interpreter wants a line, one key while the tracer wants a key) and
// compares the console with the README's block; writes a file in the
// editor and consults it; traces with one-key commands; downloads a file
// the program wrote and compares it with what the native interpreter
// writes; stops a query that never ends and restarts; reloads the page and
// finds the files again; opens a link that carries a program and a query
// (the query waits on the line for Enter, and a link plants no start-up file);
// shows a runtime error as a message; and, served without the isolation
// headers, isolates itself through its service worker. Saves a screenshot
// in OUT.
//
// Usage: node page_test.mjs PAGE_DIR NATIVE_BINARY OUT_DIR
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

const [pageDir, native, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const TIMEOUT = 15000;
fs.mkdirSync(outDir, { recursive: true });

let passed = 0;
let step = 0;  // the step of the test under way
const failures = [];
function check(what, ok, detail) {
  if (ok) {
    passed++;
  } else {
    failures.push(what);
    console.log('FAIL ' + what + (detail ? '\n' + detail : ''));
  }
}

// The README's first session: its block and the keys of its transcript case.
function readmeSession() {
  const lines = fs.readFileSync(path.join(root, 'README.md'), 'utf8').split('\n');
  const at = lines.findIndex((l) => /<!--\s*screen:\s*\S+\s*-->/.test(l));
  const name = /screen:\s*(\S+)/.exec(lines[at])[1];
  const open = lines.indexOf('```', at);
  const close = lines.indexOf('```', open + 1);
  const keys = fs.readFileSync(path.join(root, 'tests', 'golden', 'examples', name,
                                         'stdin'), 'latin1');
  return { block: lines.slice(open + 1, close), keys };
}

const server = await serve(pageDir, 0);
const address = `http://127.0.0.1:${server.address().port}/`;
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quarvel-web-'));
const downloads = path.join(profile, 'downloads');
const args = ['--no-first-run', '--no-default-browser-check'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: chromium, headless: true, args, userDataDir: path.join(profile, 'user'),
  defaultViewport: { width: 1280, height: 800 },
});
const cdp = await browser.target().createCDPSession();
await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads,
                                                eventsEnabled: true });
const page = await browser.newPage();
const pageErrors = [];
page.on('pageerror', (e) => pageErrors.push(e.message));
if (process.env.DEBUG) {
  page.on('console', (m) => console.log('page: ' + m.text()));
  page.on('requestfailed', (r) => console.log('request failed: ' + r.url()));
}
page.on('dialog', (dialog) => dialog.accept(dialog.type() === 'prompt' ? 'kin.pl' : undefined));

const state = () => page.evaluate(() => {
  const { phase, mode, waits, sessions, status, error, readyMs } = window.quarvel;
  return { phase, mode, waits, sessions, status, error, readyMs };
});
const screen = () => page.evaluate(() => window.quarvel.text());

// Waits until the interpreter waits for input for the time after `waits`.
async function waitForInput(waits) {
  await page.waitForFunction(
    (n) => window.quarvel && window.quarvel.phase === 'waiting' && window.quarvel.waits > n,
    { timeout: TIMEOUT }, waits);
  return state();
}

async function waitForEnd() {
  await page.waitForFunction(() => window.quarvel.phase === 'ended', { timeout: TIMEOUT });
  return state();
}

// Types `text` the way a person would: each line or key once the
// interpreter waits for it. Then waits for the next wait for input, and
// returns the state, unless `then` is 'none'.
async function typeSession(text, then = 'wait') {
  let s = await state();
  let at = 0;
  while (at < text.length) {
    if (s.phase !== 'waiting') s = await waitForInput(s.waits);
    let unit;
    if (s.mode === 1) {
      unit = text[at];
    } else {
      const end = text.indexOf('\n', at);
      unit = end < 0 ? text.slice(at) : text.slice(at, end + 1);
    }
    at += unit.length;
    const waits = s.waits;
    for (const c of unit) {
      if (c === '\n') await page.keyboard.press('Enter');
      else await page.keyboard.type(c);
    }
    if (at >= text.length && then === 'none') return s;
    s = await waitForInput(waits);
  }
  return s;
}

// Types a line at the prompt and returns what the console shows after it.
async function ask(line) {
  const s = await state();
  if (s.phase !== 'waiting') await waitForInput(s.waits);
  const before = (await screen()).length;
  await typeSession(line + '\n');
  return (await screen()).slice(before - 1);
}

async function clickText(selector) {
  await page.click(selector);
}

try {
  // 1. Ready, and the README's first session, byte for byte.
  step = 1;
  await page.goto(address);
  let s = await waitForInput(0);
  console.log(`ready to type after ${s.readyMs} ms`);
  // Here it takes well under a second; the bound leaves room for a loaded
  // machine and catches a page that makes the user wait.
  check('ready to type within 2.5 s', s.readyMs < 2500, s.readyMs + ' ms');
  check('cross-origin isolated', await page.evaluate(() => window.crossOriginIsolated));
  await page.click('#console');
  const { block, keys } = readmeSession();
  await typeSession(keys, 'none');
  s = await waitForEnd();
  const shown = await screen();
  check('the README session shows as in the README', JSON.stringify(shown) === JSON.stringify(block),
        'expected:\n' + block.join('\n') + '\nshown:\n' + shown.join('\n'));
  check('the session ends with status 0', s.status === 0, 'status ' + s.status);

  // 2. A file written in the editor and consulted.
  step = 2;
  await page.click('#restart');
  s = await waitForInput(0);
  // An example opens in the editor.
  await page.select('#examples', 'lists.pl');
  await page.waitForFunction(() => document.getElementById('file-name').textContent === 'lists.pl');
  const listsText = fs.readFileSync(path.join(root, 'examples', 'lists.pl'), 'latin1');
  check('an example opens in the editor',
        (await page.evaluate(() => window.quarvel.editorText())) === listsText);
  await page.click('#new');
  await page.waitForFunction(() => document.getElementById('file-name').textContent === 'kin.pl');
  await page.click('.cm-content');
  await page.keyboard.type('(likes mary wine)\n(likes mary cheese)\n');
  await page.keyboard.type('((likes john X) (likes mary X))\n');
  await page.keyboard.down('Control');
  await page.keyboard.press('s');
  await page.keyboard.up('Control');
  await page.waitForSelector('#files li[data-name="kin.pl"]');
  s = await state();
  await page.click('#consult');
  await waitForInput(s.waits);
  await page.click('#console');
  let after = await ask('(likes john W)');
  check('the edited file is consulted', (await screen()).includes('?-(consult "kin.pl")'));
  check('its clauses answer', after.includes('W = wine') && after.at(-1) === 'More ?',
        after.join('\n'));
  await typeSession('n\n');

  // 3. Tracing with one-key commands: Enter steps, s steps over, n ends.
  step = 3;
  await ask('(trace)');
  const traceStart = (await screen()).length;
  s = await typeSession('\n(likes john W)\n');
  check('the tracer waits for one key', s.mode === 1, JSON.stringify(s));
  await typeSession('\ns');
  s = await typeSession('n');
  const trace = (await screen()).slice(traceStart - 1);
  check('the trace shows its ports and the keys once',
        trace.some((l) => /^ Call \(likes john _\d+_\d+\)$/.test(l)) &&
        trace.some((l) => /^ (Call|Exit) \(likes mary .*\)s$/.test(l)) &&
        trace.some((l) => /\)n$/.test(l)) &&
        trace.includes('W = wine') && trace.at(-1) === 'More ?' && s.mode === 0,
        trace.join('\n'));
  await typeSession('n\n');
  await ask('(notrace)');

  // 4. A file the program writes, downloaded.
  step = 4;
  const query = '((tell "out.txt") (display (likes mary wine)) nl (display "done") nl (told))';
  await ask(query);
  await page.waitForSelector('#files li[data-name="out.txt"] .written');
  // (the list is drawn anew at each report: click the link drawn last)
  await page.$eval('#files li[data-name="out.txt"] a.download', (a) => a.click());
  const downloaded = path.join(downloads, 'out.txt');
  const deadline = Date.now() + TIMEOUT;
  while (!fs.existsSync(downloaded) && Date.now() < deadline)
    await new Promise((r) => setTimeout(r, 50));
  const nativeDir = fs.mkdtempSync(path.join(profile, 'native-'));
  for (const f of ['quarvel.inf', 'quarvel.ini'])
    fs.copyFileSync(path.join(root, 'examples', f), path.join(nativeDir, f));
  execFileSync(native, [], { cwd: nativeDir, input: query + '\n(quit)\n' });
  const expected = fs.readFileSync(path.join(nativeDir, 'out.txt'));
  check('the downloaded file is what the interpreter writes natively',
        fs.existsSync(downloaded) && fs.readFileSync(downloaded).equals(expected),
        fs.existsSync(downloaded) ? JSON.stringify(fs.readFileSync(downloaded, 'latin1'))
                                  : 'no download');

  check('only files the program wrote are marked so',
        (await page.$$eval('#files li .written', (m) => m.map((e) => e.parentNode.dataset.name)))
          .join(' ') === 'out.txt');
  check('the link offers the last query', (await page.$eval('#query', (q) => q.value)) === query);
  await page.screenshot({ path: path.join(outDir, 'page.png') });

  // 5. Stop a query that never ends; Restart.
  step = 5;
  await page.click('#console');
  await typeSession('((tell "loop.txt") (display started) nl (told) (repeat) fail)\n', 'none');
  await new Promise((r) => setTimeout(r, 300));
  check('the endless query runs', (await state()).phase === 'running');
  await page.click('#stop');
  s = await waitForEnd();
  check('Stop ends it', (await screen()).at(-1) === '-- stopped --', (await screen()).join('\n'));
  await page.waitForSelector('#files li[data-name="loop.txt"]');
  check('a file the stopped program wrote is kept',
        (await page.$eval('#files li[data-name="loop.txt"] .size', (e) => e.textContent)) ===
        'started\n'.length + ' bytes');
  await page.click('#restart');
  await ask('(consult "family.pl")');
  after = await ask('(parent tom X)');
  check('Restart starts anew', (await screen())[0] === block[0] &&
        after.includes('X = bob'), after.join('\n'));
  await typeSession('n\n');

  // Line editing: the history, Backspace, the arrows, Home and Delete; the
  // line on screen is the line sent.
  s = await state();
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');  // (consult "family.pl")
  await page.keyboard.press('ArrowDown');  // (parent tom X)
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('Y)');
  await page.keyboard.press('Enter');
  s = await waitForInput(s.waits);
  await typeSession('n\n');
  await page.keyboard.type('(paret bob Z)');
  for (let i = 0; i < 8; i++) await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('n');
  await page.keyboard.press('Home');
  await page.keyboard.type('x');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('Delete');
  s = await state();
  await page.keyboard.press('Enter');
  await waitForInput(s.waits);
  const edited = await screen();
  check('lines are edited as they show',
        edited.includes('?-(parent tom Y)') && edited.includes('Y = bob') &&
        edited.includes('?-(parent bob Z)') && edited.includes('Z = ann'),
        edited.join('\n'));
  await typeSession('n\n');
  // A line longer than the console is wide, mended in its middle.
  const goals = Array.from({ length: 14 }, (_, i) => `(iplus ${i} 1 X${i})`).join(' ');
  const long = '(' + goals + ')';
  await page.keyboard.type(long.slice(0, 60) + long.slice(61));
  for (let i = 0; i < long.length - 61; i++) await page.keyboard.press('ArrowLeft');
  await page.keyboard.type(long[60]);
  s = await state();
  await page.keyboard.press('Enter');
  await waitForInput(s.waits);
  const wrapped = await screen();
  check('a wrapped line is edited as it shows',
        wrapped.includes('?-' + long) && wrapped.at(-2) === 'X13 = 14', wrapped.join('\n'));

  // A runaway recursion fills the control stack: the query is abandoned
  // after the report and its question, and the session goes on with its
  // clauses.
  await ask('(assertz ((deep N) (deep N)))');
  const overflowed = await ask('(deep 0)');
  check('a stack overflow asks for a stack dump',
        overflowed.join('\n').endsWith('control stack overflow\n\nStack dump?(y/n)'),
        overflowed.join('\n'));
  const resumed = await ask('n');
  check('the prompt comes back after a stack overflow',
        (await state()).phase === 'waiting' && resumed.at(-1) === '?-', resumed.join('\n'));
  const still = await ask('(parent bob Z)');
  check('the clauses stay after a stack overflow', still.includes('Z = ann'), still.join('\n'));
  await typeSession('n\n');

  // 6. The files are kept across a reload.
  step = 6;
  await page.reload();
  await waitForInput(0);
  const names = await page.$$eval('#files li', (items) => items.map((i) => i.dataset.name));
  check('files are kept across a reload', names.includes('kin.pl') && names.includes('out.txt'),
        names.join(' '));

  // 7. A link that carries a program and a query.
  step = 7;
  await page.select('#file-select', 'kin.pl');
  await page.$eval('#query', (q) => { q.value = '(likes john cheese)'; });
  await page.click('#share');
  await page.waitForFunction(() => !document.getElementById('link').hidden);
  const link = await page.$eval('#link', (l) => l.value);
  const other = await browser.createBrowserContext();
  const fresh = await other.newPage();
  await fresh.goto(link);
  await fresh.waitForFunction(() => window.quarvel && window.quarvel.phase === 'waiting' &&
                              window.quarvel.text().includes('?-(likes john cheese)'),
                              { timeout: TIMEOUT });
  await new Promise((resolve) => setTimeout(resolve, 300));
  const offered = await fresh.evaluate(() => [window.quarvel.waits, window.quarvel.text()]);
  check('a link puts its query on the line and runs nothing before Enter',
        offered[0] === 1 && offered[1].at(-1) === '?-(likes john cheese)',
        offered[1].join('\n'));
  await fresh.keyboard.press('Enter');
  await fresh.waitForFunction(() => window.quarvel.phase === 'waiting' &&
                              window.quarvel.text().includes('More ?'), { timeout: TIMEOUT });
  const linked = await fresh.evaluate(() => window.quarvel.text());
  check('a link consults its program and asks its query in a fresh browser',
        linked.includes('?-(likes john cheese)') && linked.includes('yes'), linked.join('\n'));
  // Ctrl-D on an empty line ends the input, and the session with it.
  await fresh.keyboard.type('n');
  await fresh.keyboard.press('Enter');
  await fresh.waitForFunction(() => window.quarvel.waits > 1, { timeout: TIMEOUT });
  await fresh.keyboard.down('Control');
  await fresh.keyboard.press('d');
  await fresh.keyboard.up('Control');
  await fresh.waitForFunction(() => window.quarvel.phase === 'ended', { timeout: TIMEOUT });
  const ended = await fresh.evaluate(() => [window.quarvel.status, window.quarvel.text().at(-1)]);
  check('Ctrl-D at the prompt ends the session', ended[0] === 0 && ended[1] === '?-Bye ...',
        JSON.stringify(ended));
  // A link cannot plant a start-up file: its program, named query.ini,
  // is kept under another name and runs only as the link's program.
  // Nor can a line end in its query run it.
  const planted = link.replace(/file=[^&]*/, 'file=query.ini')
    .replace(/query=[^&]*/, 'query=' + encodeURIComponent('(tell "x.txt")\n(told)\r'));
  const third = await other.newPage();
  await third.goto(planted);
  await third.waitForFunction(() => window.quarvel && window.quarvel.phase === 'waiting' &&
                              window.quarvel.text().at(-1).startsWith('?-(tell'),
                              { timeout: TIMEOUT });
  await new Promise((resolve) => setTimeout(resolve, 300));
  const line = await third.evaluate(() => [window.quarvel.waits, window.quarvel.text().at(-1)]);
  check('the line ends of a link\'s query run nothing',
        line[0] === 1 && line[1] === '?-(tell "x.txt") (told) ', JSON.stringify(line));
  const kept = await third.$$eval('#files li', (items) => items.map((i) => i.dataset.name));
  check('a link does not plant a start-up file',
        !kept.includes('query.ini') && kept.includes('query-2.ini'), kept.join(' '));
  await other.close();

  // 8. A runtime error shows as a message, and the page goes on: a copy
  // of the page whose WebAssembly module is damaged.
  step = 8;
  const broken = path.join(profile, 'broken');
  fs.cpSync(pageDir, broken, { recursive: true });
  fs.writeFileSync(path.join(broken, 'quarvel.wasm'), 'not a module');
  const brokenServer = await serve(broken, 0);
  const faulty = await browser.newPage();
  faulty.on('pageerror', (e) => pageErrors.push(e.message));
  await faulty.goto(`http://127.0.0.1:${brokenServer.address().port}/`);
  await faulty.waitForFunction(() => window.quarvel && window.quarvel.error !== null,
                               { timeout: TIMEOUT });
  const message = await faulty.$eval('#message', (m) => (m.hidden ? '' : m.textContent));
  check('a runtime error shows as a message', message.startsWith('The interpreter stopped:'),
        message);
  await faulty.screenshot({ path: path.join(outDir, 'error.png') });
  await faulty.click('#restart');
  await faulty.waitForFunction(() => window.quarvel.sessions === 2 &&
                               window.quarvel.error !== null, { timeout: TIMEOUT });
  check('the page is not frozen: Restart tries again',
        (await faulty.evaluate(() => window.quarvel.phase)) === 'ended');
  brokenServer.close();
  check('no error escaped the page', pageErrors.length === 0, pageErrors.join('\n'));

  // 9. Served without the isolation headers, the page's service worker adds
  step = 9;
  // them (the first visit reloads once).
  const plain = await serve(pageDir, 0, false);
  const bare = await browser.newPage();
  await bare.goto(`http://127.0.0.1:${plain.address().port}/`);
  await bare.waitForFunction(() => window.crossOriginIsolated && window.quarvel &&
                             window.quarvel.phase === 'waiting', { timeout: TIMEOUT });
  check('without the headers the service worker isolates the page',
        (await bare.evaluate(() => window.quarvel.text()))[0] === block[0]);
  plain.close();
} catch (e) {
  failures.push('run');
  console.log('FAIL the run stopped in step ' + step + ': ' + (e && e.stack ? e.stack : e));
  try {
    console.log('console:\n' + (await screen()).join('\n'));
    await page.screenshot({ path: path.join(outDir, 'page-failed.png') });
  } catch (e2) {
    // the page is gone: nothing more to show
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
