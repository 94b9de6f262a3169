// The playground page in a real browser: headless chromium driven through
// the DevTools protocol, the built page served on 127.0.0.1 with the
// isolation headers.
//
// It types the README's first session key by key (a line while the
// interpreter wants a line, one key while the tracer wants a key) and
// compares the console with the README's block; writes a file in the
// editor, runs it afresh and consults it; traces with one-key commands;
// downloads a file the program wrote and compares it with what the native
// interpreter writes, and finds a larger file reported once; interrupts
// queries with Ctrl-C and Stop query and keeps the session; ends it and
// restarts; edits lines with the terminal's keys, completes names, holds a
// query of several lines; marks a parse error in the editor; reloads the
// page and finds the files again; opens links that carry a program and a
// query (the query waits on the line for Enter, the program runs in a
// folder of its own) and refuses links with a bad name or a program too
// large; shows a runtime error and a failed save as a message; lays the
// page out at phone and desktop sizes (screenshots in OUT) and checks it
// with axe-core in the light and the dark scheme; times loading over a
// throttled network; and, served without the isolation headers, isolates
// itself through its service worker.
//
// Usage: node page_test.mjs PAGE_DIR NATIVE_BINARY OUT_DIR
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { openPage, tally } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const require = createRequire(path.join(root, 'web', 'package.json'));
const { serve } = await import(path.join(root, 'web', 'serve.mjs'));

const [pageDir, native, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
const TIMEOUT = 15000;
fs.mkdirSync(outDir, { recursive: true });

const checks = tally();
const { check, failures } = checks;
let step = 0;  // the step of the test under way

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

const { server, address, profile, downloads, browser, page, pageErrors, close } =
  await openPage(pageDir, 'web', { downloadEvents: true });
if (process.env.DEBUG) {
  page.on('console', (m) => console.log('page: ' + m.text()));
  page.on('requestfailed', (r) => console.log('request failed: ' + r.url()));
}
page.on('dialog', (dialog) => dialog.accept(dialog.type() === 'prompt' ? nextName : undefined));

const state = (p = page) => p.evaluate(() => {
  const { phase, mode, prompt, waits, sessions, status, error, readyMs } = window.quarvel;
  return { phase, mode, prompt, waits, sessions, status, error, readyMs };
});
const screen = () => page.evaluate(async () => {
  if (window.quarvel.idle) await window.quarvel.idle();
  return window.quarvel.text();
});

// Waits until the interpreter waits for input for the time after `waits`.
// (and the page has read its prompt).
async function waitForInput(waits, p = page) {
  await p.waitForFunction(
    (n) => window.quarvel && window.quarvel.phase === 'waiting' && window.quarvel.waits > n &&
      window.quarvel.prompt !== null,
    { timeout: TIMEOUT }, waits);
  return state(p);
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

async function key(combo, p = page) {
  const keys = combo.split('+');
  for (const k of keys.slice(0, -1)) await p.keyboard.down(k);
  await p.keyboard.press(keys.at(-1));
  for (const k of keys.slice(0, -1).reverse()) await p.keyboard.up(k);
}

// Clicks a control that starts a new session, and waits for its prompt.
async function clickAndStart(selector) {
  const { sessions } = await state();
  await page.click(selector);
  await page.waitForFunction((n) => window.quarvel.sessions > n &&
    window.quarvel.phase === 'waiting' && window.quarvel.prompt !== null, { timeout: TIMEOUT },
  sessions);
  return state();
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const lineNow = () => page.evaluate(async () => {
  await window.quarvel.idle();
  return window.quarvel.line();
});
const lastRow = async () => (await screen()).at(-1);

// Types a program into a new file of the editor (its name given at the
// prompt the page shows) and saves it.
let nextName = 'kin.pl';
async function newProgram(name, text, p = page) {
  nextName = name;
  await p.click('#new');
  await p.waitForFunction((n) => document.getElementById('file-name').textContent === n,
                          { timeout: TIMEOUT }, name);
  await p.click('.cm-content');
  await p.evaluate(() => window.quarvel.editorText());
  // Typed as text is pasted, so that the editor's own closing of brackets
  // leaves it as it is.
  await p.keyboard.sendCharacter(text);
  await key('Control+s', p);
  await p.waitForSelector(`#files li[data-name="${name}"]`);
}

// The answers of a query, y at each More ?, up to its last "no" or "yes".
async function allAnswers(query) {
  let shown = await ask(query);
  while (shown.at(-1) === 'More ?') {
    const before = (await screen()).length;
    await typeSession('y\n');
    shown = shown.concat((await screen()).slice(before));
  }
  return shown;
}

// A link to the page that carries `program` (bytes, deflated) as `name`.
function linkTo(name, program, query) {
  const packed = zlib.deflateRawSync(Buffer.from(program)).toString('base64url');
  const params = new URLSearchParams({ file: name, program: packed });
  if (query) params.set('query', query);
  return address + '#' + params.toString();
}

try {
  // 1. Ready, and the README's first session, byte for byte. A first
  // visit shows the welcome line.
  step = 1;
  await page.goto(address);
  let s = await waitForInput(0);
  console.log(`ready to type after ${s.readyMs} ms`);
  check('cross-origin isolated', await page.evaluate(() => window.crossOriginIsolated));
  check('a first visit shows the welcome line',
        await page.$eval('#welcome', (w) => !w.hidden && w.querySelectorAll('.example').length >= 3));
  check('the console at ?- says a query is wanted',
        s.prompt === 'query' && (await page.$eval('#hint', (h) => h.textContent)).includes('query'));
  const beside = await page.evaluate(() => {
    const hint = document.getElementById('cursor-hint').getBoundingClientRect();
    const cursor = document.querySelector('.xterm-cursor, .xterm-helper-textarea')
      .getBoundingClientRect();
    return { text: document.getElementById('cursor-hint').textContent,
             shown: !document.getElementById('cursor-hint').hidden,
             rows: Math.abs(hint.top + hint.height / 2 - (cursor.top + cursor.height / 2)) };
  });
  check('beside the cursor, a hint of what is wanted',
        beside.shown && beside.text === 'a query' && beside.rows < 12, JSON.stringify(beside));
  await page.click('#console');
  const { block, keys } = readmeSession();
  await typeSession(keys, 'none');
  s = await waitForEnd();
  const shown = await screen();
  check('the README session shows as in the README', JSON.stringify(shown) === JSON.stringify(block),
        'expected:\n' + block.join('\n') + '\nshown:\n' + shown.join('\n'));
  check('the session ends with status 0', s.status === 0, 'status ' + s.status);

  // 2. A file written in the editor, run afresh (twice: its clauses once),
  // and consulted at ?- only; a welcome query goes on the line.
  step = 2;
  await page.click('#restart');
  s = await waitForInput(0);
  await page.click('#welcome .example');
  check('a welcome query goes on the prompt\'s line',
        (await lineNow()) === '(consult "family.pl")', await lineNow());
  await page.click('#welcome-close');
  await key('Control+u');
  await page.select('#examples', 'lists.pl');
  await page.waitForFunction(() => document.getElementById('file-name').textContent === 'lists.pl');
  const listsText = fs.readFileSync(path.join(root, 'examples', 'lists.pl'), 'latin1');
  check('an example opens in the editor',
        (await page.evaluate(() => window.quarvel.editorText())) === listsText);
  await newProgram('kin.pl', '(likes mary wine)\n(likes mary cheese)\n((likes john X) (likes mary X))\n');
  for (let run = 1; run <= 2; run++) {
    await clickAndStart('#run');
    await page.click('#console');
    const answers = await allAnswers('(likes john W)');
    check(`Run ${run} starts afresh and consults the file once`,
          answers.filter((l) => /^W = /.test(l)).join() === 'W = wine,W = cheese' &&
          (await screen())[0] === block[0], answers.join('\n'));
  }
  await typeSession('(likes mary X)\n');
  check('at More ? Consult is not offered and y/n are',
        (await page.$eval('#consult', (b) => b.disabled)) &&
        !(await page.$eval('#answers', (a) => a.hidden)) &&
        (await page.$eval('#hint', (h) => h.textContent)).startsWith('More ?'));
  s = await state();
  await page.click('#no');
  s = await waitForInput(s.waits);
  check('the n button answers More ?', s.prompt === 'query' && (await screen()).at(-2) === 'More ?n',
        (await screen()).slice(-3).join('\n'));
  await page.click('#console');
  await page.keyboard.type('(likes');
  await page.click('#consult');
  await page.waitForFunction(() => window.quarvel.text().includes('?-(consult "kin.pl")') &&
                             window.quarvel.prompt === 'query' && window.quarvel.line() === '(likes',
                             { timeout: TIMEOUT });
  check('Consult at ?- consults, and the line typed comes back', true);
  await key('Control+u');

  // 3. Tracing with one-key commands: Enter steps, s steps over, n ends.
  step = 3;
  await clickAndStart('#run');
  await page.click('#console');
  await ask('(trace)');
  const traceStart = (await screen()).length;
  s = await typeSession('\n(likes john W)\n');
  check('the tracer waits for one key', s.mode === 1 && s.prompt === 'key' &&
        (await page.$eval('#hint', (h) => h.textContent)).includes('tracer'), JSON.stringify(s));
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
  await ask('(trace)');
  s = await typeSession('\n(likes john W)\n');
  check('the tracer waits for a key again', s.mode === 1);
  await key('Control+c');
  s = await waitForInput(s.waits);
  check('Ctrl-C at a tracer key abandons the query', s.prompt === 'query' && s.mode === 0,
        (await screen()).slice(-3).join('\n'));
  await ask('(notrace)');

  // 4. A file the program writes, downloaded; a larger one reported once,
  // and shown in the editor that has it open.
  step = 4;
  const query = '((tell "out.txt") (display (likes mary wine)) nl (display "done") nl (told))';
  await ask(query);
  await page.waitForSelector('#files li[data-name="out.txt"] .written');
  // (the list is drawn anew at each report: click the link drawn last)
  await page.$eval('#files li[data-name="out.txt"] a.download', (a) => a.click());
  const downloaded = path.join(downloads, 'out.txt');
  const deadline = Date.now() + TIMEOUT;
  while (!fs.existsSync(downloaded) && Date.now() < deadline) await sleep(50);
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
  check('the file controls say which file they act on',
        (await page.$eval('#files li[data-name="out.txt"]', (li) =>
          [...li.querySelectorAll('a, button')].map((e) => e.getAttribute('aria-label')).join('|'))) ===
        'Open out.txt in the editor|Download out.txt|Delete out.txt');
  const row = '((row 0) cut)\n((row N) (display "' + 'x'.repeat(99) + '") nl (iminus N 1 M) (row M))\n';
  await newProgram('rows.pl', row);
  await page.click('#consult');
  await waitForInput((await state()).waits);
  await page.click('#console');
  const bigQuery = '((tell "big.txt") (row 260) (told))';
  await ask(bigQuery);
  await page.waitForSelector('#files li[data-name="big.txt"]');
  await page.click('#files li[data-name="big.txt"] .name');
  await page.click('#console');
  await ask(bigQuery);
  await sleep(300);
  const big = await page.evaluate(() => [window.quarvel.reports['big.txt'],
    window.quarvel.editorText().length + ' bytes',
    document.querySelector('#files li[data-name="big.txt"] .size').textContent]);
  check('a written file is reported once a write, and the editor shows it',
        big[0] === 2 && big[1] === big[2] && parseInt(big[2]) > 26000, JSON.stringify(big));
  await page.screenshot({ path: path.join(outDir, 'page.png') });

  // 5. Interrupt a query that never ends, with Ctrl-C and with Stop query:
  // the session and its files stay. Ctrl-C at ?- drops the line, at More ?
  // it abandons the query. End session says how to start again, and keys
  // then do nothing; Restart starts clean.
  step = 5;
  check('Ctrl-C can be handed over', await page.evaluate(() => window.quarvel.interruptible));
  const sessions = (await state()).sessions;
  for (const how of ['Ctrl-C', 'Stop query']) {
    await typeSession('((tell "loop.txt") (display started) nl (told) (repeat) fail)\n', 'none');
    await sleep(300);
    s = await state();
    check(`the endless query runs (${how})`, s.phase === 'running');
    check(`Stop query is offered while it runs`, !(await page.$eval('#interrupt', (b) => b.disabled)));
    if (how === 'Ctrl-C') await key('Control+c');
    else await page.click('#interrupt');
    s = await waitForInput(s.waits);
    check(`${how} abandons the query and keeps the session`,
          s.prompt === 'query' && s.sessions === sessions && (await lastRow()) === '?-',
          (await screen()).slice(-3).join('\n'));
    await page.click('#console');
  }
  await page.waitForSelector('#files li[data-name="loop.txt"]');
  check('a file the interrupted query wrote is kept',
        (await page.$eval('#files li[data-name="loop.txt"] .size', (e) => e.textContent)) ===
        'started\n'.length + ' bytes');
  let after = await ask('(likes john W)');
  check('the clauses are still there after Ctrl-C', after.includes('W = wine'), after.join('\n'));
  s = await state();
  await key('Control+c');
  s = await waitForInput(s.waits);
  check('Ctrl-C at More ? abandons the query', s.prompt === 'query' &&
        (await screen()).at(-2) === 'More ?^C', (await screen()).slice(-3).join('\n'));
  await page.keyboard.type('(iplus 5 5 X)');
  await key('Control+c');
  await sleep(200);
  check('Ctrl-C at ?- drops the line and shows the prompt again',
        (await screen()).slice(-2).join('|') === '?-(iplus 5 5 X)^C|?-' && (await lineNow()) === '',
        (await screen()).slice(-3).join('\n'));
  await page.click('#stop');
  s = await waitForEnd();
  check('End session says how to start again',
        (await lastRow()).includes('Run or Restart starts a new one'), await lastRow());
  const endedScreen = JSON.stringify(await screen());
  await page.click('#console');
  await page.keyboard.type('abc');
  await page.keyboard.press('Enter');
  await sleep(200);
  check('keys do not echo into an ended session', JSON.stringify(await screen()) === endedScreen);
  await page.click('#restart');
  await waitForInput(0);
  check('Restart starts clean', JSON.stringify(await screen()) === JSON.stringify([...block.slice(0, 2), '?-']),
        (await screen()).join('\n'));
  await page.click('#console');
  await ask('(consult "family.pl")');
  after = await ask('(parent tom X)');
  check('Restart starts anew', after.includes('X = bob'), after.join('\n'));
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
  // A line that fills the console's width leaves no blank row.
  const cols = await page.evaluate(() => window.quarvel.cols());
  const full = '(iplus 1 2 X' + ' '.repeat(cols - 2 - '(iplus 1 2 X)'.length) + ')';
  const fullAnswer = await ask(full);
  check('a line as wide as the console leaves no blank row',
        fullAnswer[0] === '?-' + full && fullAnswer[1] === 'yes', JSON.stringify(fullAnswer));
  // The terminal's keys: Ctrl-W, Ctrl-K, Ctrl-Y, Ctrl-A, Ctrl-E; Tab
  // completes a builtin, a predicate, a file; Ctrl-R searches; Ctrl-L
  // clears the screen.
  await page.keyboard.type('(iplus 2 2 W) junk words');
  await key('Control+w');
  await key('Control+w');
  check('Ctrl-W cuts the word before the cursor', (await lineNow()) === '(iplus 2 2 W) ', await lineNow());
  await key('Control+a');
  await key('Control+k');
  await key('Control+y');
  check('Ctrl-K cuts to the end and Ctrl-Y puts it back', (await lineNow()) === '(iplus 2 2 W) ');
  await key('Control+u');
  const tabs = [['(string_len', '(string_length '], ['(grandpa', '(grandparent '],
                ['(consult "fami', '(consult "family.pl"'], ['(see "exp', '(see "expert.pl"']];
  for (const [typed, completed] of tabs) {
    await page.keyboard.type(typed);
    await page.keyboard.press('Tab');
    await page.waitForFunction((c) => window.quarvel.line() === c, { timeout: 3000 }, completed)
      .catch(() => {});
    check(`Tab completes ${typed}`, (await lineNow()) === completed, await lineNow());
    await key('Control+u');
  }
  await page.keyboard.type('(string_');
  await page.keyboard.press('Tab');
  await sleep(300);
  const listed = await screen();
  check('Tab lists the names when there is nothing to add',
        listed.some((l) => /string_concat +string_from/.test(l)) && listed.at(-1) === '?-(string_' &&
        (await lineNow()) === '(string_', listed.slice(-4).join('\n'));
  await key('Control+u');
  await page.keyboard.type('(iplus 1');
  s = await state();
  await page.keyboard.press('Enter');
  await sleep(100);
  check('a query not complete shows "> " and waits', (await lastRow()) === '> ' &&
        (await state()).waits === s.waits, await lastRow());
  await page.keyboard.type('2 X)');
  await page.keyboard.press('Enter');
  await waitForInput(s.waits);
  check('the query of two lines runs whole', (await screen()).slice(-4).join('|') ===
        '> 2 X)|yes|X = 3|?-', (await screen()).slice(-5).join('\n'));
  await key('Control+r');
  await page.keyboard.type('parent b');
  check('Ctrl-R finds the query typed before', (await lineNow()) === '(parent bob Z)', await lineNow());
  s = await state();
  await page.keyboard.press('Enter');
  await waitForInput(s.waits);
  check('Enter runs the query found', (await screen()).includes('Z = ann'));
  await typeSession('n\n');
  await page.keyboard.type('(iplus 3');
  await key('Control+l');
  await sleep(200);
  check('Ctrl-L clears the screen and shows the line again',
        (await page.evaluate(() => window.quarvel.cursorRow())) === 0 &&
        (await lineNow()) === '(iplus 3');
  await key('Control+u');
  // A line of 40,000 characters pasted at once is edited in linear time.
  const pasted = Date.now();
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.querySelector('.xterm-helper-textarea').dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, 'x'.repeat(40000));
  await page.waitForFunction(() => window.quarvel.line().length === 40000, { timeout: TIMEOUT })
    .catch(async () => console.log('line: ' + (await lineNow()).length));
  await page.keyboard.press('Home');
  await page.keyboard.type('y');
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
  const pasteMs = Date.now() - pasted;
  console.log(`a 40,000-character paste, edited: ${pasteMs} ms`);
  check('a 40,000-character line takes well under a second', pasteMs < 1000, pasteMs + ' ms');
  await key('Control+u');

  // A runaway recursion fills the control stack: the query is abandoned
  // after the report and its question, and the session goes on with its
  // clauses.
  await ask('(assertz ((deep N) (deep N)))');
  const overflowed = await ask('(deep 0)');
  check('a stack overflow asks for a stack dump',
        overflowed.join('\n').endsWith('control stack overflow\n\nStack dump?(y/n)'),
        overflowed.join('\n'));
  check('y and n are offered at Stack dump?', !(await page.$eval('#answers', (a) => a.hidden)));
  const resumed = await ask('n');
  check('the prompt comes back after a stack overflow',
        (await state()).phase === 'waiting' && resumed.at(-1) === '?-', resumed.join('\n'));
  const still = await ask('(parent bob Z)');
  check('the clauses stay after a stack overflow', still.includes('Z = ann'), still.join('\n'));
  await typeSession('n\n');

  // 6. A parse error from a consult marks its line in the editor; the
  // files are kept across a reload.
  step = 6;
  await newProgram('checked.pl', '(fine one)\n((uses X) (undefined_thing X))\n');
  await page.waitForFunction(() => window.quarvel.marks().some((m) => m.source === 'checker'),
                             { timeout: TIMEOUT }).catch(() => {});
  const found = await page.evaluate(() => window.quarvel.marks());
  check('the checker marks what it finds as the user types',
        found.some((m) => m.source === 'checker' && m.line === 2), JSON.stringify(found));
  await page.click('.cm-content');
  await key('Control+End');
  await page.keyboard.sendCharacter('((undefined_thing a))\n');
  await page.waitForFunction(() => !window.quarvel.marks().some((m) => m.line === 2),
                             { timeout: TIMEOUT }).catch(() => {});
  check('the checker\'s marks follow the text',
        !(await page.evaluate(() => window.quarvel.marks())).some((m) => m.line === 2));
  await key('Control+s');
  await newProgram('bad.pl', '(fine one)\n(fine two)\n(broken (x)\n');
  await clickAndStart('#run');
  await page.waitForFunction(() => window.quarvel.marks().length > 0, { timeout: TIMEOUT })
    .catch(() => {});
  const marks = await page.evaluate(() => window.quarvel.marks());
  check('a parse error of the consult marks its line', marks.length >= 1 && marks[0].line >= 3,
        JSON.stringify(marks));
  await page.waitForSelector('.cm-lintRange-error, .cm-lint-marker-error', { timeout: TIMEOUT })
    .catch(() => {});
  check('the editor shows the mark', (await page.$('.cm-lintRange-error, .cm-lint-marker-error')) !== null);
  await page.reload();
  await waitForInput(0);
  const names = await page.$$eval('#files li', (items) => items.map((i) => i.dataset.name));
  check('files are kept across a reload', names.includes('kin.pl') && names.includes('out.txt'),
        names.join(' '));
  check('the welcome line shows on the first visit only',
        await page.$eval('#welcome', (w) => w.hidden));

  // 7. A link that carries a program and a query.
  step = 7;
  await page.select('#file-select', 'kin.pl');
  await page.$eval('#query', (q) => { q.value = '(likes john cheese)'; });
  await page.click('#share');
  await page.waitForFunction(() => !document.getElementById('link').hidden);
  const link = await page.$eval('#link', (l) => l.value);
  const other = await browser.createBrowserContext();
  const fresh = await other.newPage();
  fresh.on('dialog', (dialog) => dialog.accept());
  await fresh.goto(link);
  await fresh.waitForFunction(() => window.quarvel && window.quarvel.phase === 'waiting' &&
                              window.quarvel.text().includes('?-(likes john cheese)'),
                              { timeout: TIMEOUT });
  await sleep(300);
  const offered = await fresh.evaluate(() => [window.quarvel.waits, window.quarvel.text(),
                                              location.hash]);
  check('a link puts its query on the line and runs nothing before Enter',
        offered[0] === 1 && offered[1].at(-1) === '?-(likes john cheese)',
        offered[1].join('\n'));
  check('a link\'s hash goes once it is applied', offered[2] === '', offered[2]);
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
  await key('Control+d', fresh);
  await fresh.waitForFunction(() => window.quarvel.phase === 'ended', { timeout: TIMEOUT });
  const ended = await fresh.evaluate(() => [window.quarvel.status, window.quarvel.text().at(-1)]);
  check('Ctrl-D at the prompt ends the session', ended[0] === 0 && ended[1] === '?-Bye ...',
        JSON.stringify(ended));
  // A link's program runs in a folder of its own: what its query writes
  // lands there, not over the visitor's files.
  const family = fs.readFileSync(path.join(root, 'examples', 'family.pl'), 'latin1');
  const clobber = await other.newPage();
  await clobber.goto(linkTo('tricky.pl', '((clobber) (tell "family.pl") (told))\n', '(clobber)'));
  await waitForInput(0, clobber);
  await clobber.keyboard.press('Enter');
  await clobber.waitForSelector('#link-files li[data-name="family.pl"]', { timeout: TIMEOUT });
  const kept = await clobber.evaluate(async () => {
    const db = await new Promise((resolve) => {
      const r = indexedDB.open('quarvel', 1);
      r.onsuccess = () => resolve(r.result);
    });
    const file = await new Promise((resolve) => {
      const r = db.transaction('files').objectStore('files').get('family.pl');
      r.onsuccess = () => resolve(r.result);
    });
    return new TextDecoder().decode(file.data);
  });
  check('a link\'s query writes in its own folder, not over a stored file', kept === family);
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
  await sleep(300);
  const line = await third.evaluate(() => [window.quarvel.waits, window.quarvel.text().at(-1)]);
  check('the line ends of a link\'s query run nothing',
        line[0] === 1 && line[1] === '?-(tell "x.txt") (told) ', JSON.stringify(line));
  const stored = await third.$$eval('#files li', (items) => items.map((i) => i.dataset.name));
  check('a link does not plant a start-up file',
        !stored.includes('query.ini') && stored.includes('query-2.ini'), stored.join(' '));
  // Refused: a name that could break out of the consult's string, and a
  // program that inflates beyond the cap. Neither stores anything.
  const refused = [
    [linkTo('e.pl") (tell "family.pl") (told) (consult "e.pl', '(a)\n'), 'file name'],
    [linkTo('big.pl', Buffer.alloc(2 << 20, 'a')), 'larger than 1024 KiB'],
  ];
  for (const [bad, why] of refused) {
    const tab = await other.newPage();
    await tab.goto(bad);
    await waitForInput(0, tab);
    const [message, files] = await tab.evaluate(() => [
      document.getElementById('message').textContent,
      [...document.querySelectorAll('#files li')].map((i) => i.dataset.name)]);
    check(`a link is refused: ${why}`, message.includes(why) &&
          !files.some((n) => n.startsWith('e.pl') || n === 'big.pl'), message);
    await tab.close();
  }
  // A reload after a link leaves the visitor's edits alone.
  await third.select('#file-select', 'query-2.ini');
  await third.click('.cm-content');
  await third.keyboard.sendCharacter('(mine)\n');
  await key('Control+s', third);
  await third.waitForFunction(() => !document.getElementById('file-name').classList
    .contains('changed'), { timeout: TIMEOUT });
  await third.reload();
  await waitForInput(0, third);
  const afterReload = await third.evaluate(() => [document.getElementById('file-name').textContent,
                                                  window.quarvel.editorText()]);
  check('a reload does not apply the link again',
        afterReload[0] === 'query-2.ini' && afterReload[1].includes('(mine)'),
        JSON.stringify(afterReload));
  await other.close();

  // 8. A runtime error shows as a message, and the page goes on: a copy
  // of the page whose WebAssembly module is damaged. A failed save too.
  step = 8;
  const broken = path.join(profile, 'broken');
  fs.cpSync(pageDir, broken, { recursive: true });
  for (const name of fs.readdirSync(broken).filter((n) => n.endsWith('.wasm')))
    fs.writeFileSync(path.join(broken, name), 'not a module');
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
  await faulty.evaluate(() => {
    IDBObjectStore.prototype.put = () => { throw new Error('the storage is full'); };
  });
  await faulty.click('#save');
  await faulty.waitForFunction(() => !document.getElementById('message').hidden &&
                               document.getElementById('message').textContent.includes('Saving failed'),
                               { timeout: TIMEOUT }).catch(() => {});
  check('a failed save shows as a message',
        (await faulty.$eval('#message', (m) => m.textContent)).includes('the storage is full'));
  await faulty.close();
  brokenServer.close();
  check('no error escaped the page', pageErrors.length === 0, pageErrors.join('\n'));

  // 9. Any screen, any reader: phone and desktop sizes without sideways
  // scrolling, the panes stacked on the phone, no control covered; focus
  // leaves the console with Escape; the console is a screen reader's too;
  // axe-core finds nothing in the light scheme nor in the dark one.
  step = 9;
  await page.evaluate(() => localStorage.setItem('quarvel.open', ''));
  await newProgram('a-file-with-a-rather-long-name-for-its-bar.pl', '(x)\n');
  for (const [width, height] of [[390, 844], [1280, 800]]) {
    await page.setViewport({ width, height });
    await sleep(300);
    const layout = await page.evaluate(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const covered = ['new', 'save', 'consult', 'run', 'interrupt', 'stop', 'restart'].filter((id) => {
        const control = document.getElementById(id);
        control.scrollIntoView({ block: 'center' });
        const b = control.getBoundingClientRect();
        const at = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
        return b.width === 0 || !(at === control || control.contains(at));
      });
      window.scrollTo(0, 0);
      return { scroll: document.documentElement.scrollWidth, width: window.innerWidth,
               stacked: box('terminal').top >= box('program').bottom - 1,
               editor: box('editor').width, covered };
    });
    await page.screenshot({ path: path.join(outDir, `page-${width}x${height}.png`), fullPage: true });
    check(`nothing scrolls sideways at ${width}x${height}`, layout.scroll <= layout.width,
          JSON.stringify(layout));
    check(`no control is covered at ${width}x${height}`, layout.covered.length === 0,
          JSON.stringify(layout));
    if (width < 700) {
      check('on a phone the panes are stacked, the editor full width',
            layout.stacked && layout.editor >= 350, JSON.stringify(layout));
    }
  }
  await page.click('#console');
  await page.keyboard.press('Tab');
  check('Tab stays in the console', await page.evaluate(() =>
    document.activeElement.classList.contains('xterm-helper-textarea')));
  await page.keyboard.press('Escape');
  const focused = await page.evaluate(() => [document.activeElement.tagName,
    document.activeElement.closest('#terminal .bar') !== null,
    document.getElementById('keys').textContent]);
  check('Escape leaves the console, as the page says', focused[0] === 'BUTTON' && focused[1] &&
        focused[2].includes('Esc'), JSON.stringify(focused));
  await page.click('#console');
  await ask('(iplus 20 22 Answer)');
  await sleep(300);
  const readOut = await page.evaluate(() => {
    const tree = document.querySelector('.xterm-accessibility');
    return tree ? tree.innerText : 'no accessibility tree';
  });
  check('the console is read out to screen readers', readOut.includes('Answer = 42'), readOut);
  check('the editor is labelled', (await page.$eval('.cm-content', (e) =>
    e.getAttribute('aria-label'))) === 'Program editor');
  const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  for (const scheme of ['light', 'dark']) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    await sleep(200);
    if (!(await page.evaluate(() => typeof window.axe === 'object'))) {
      await page.evaluate(axeSource);
    }
    const violations = await page.evaluate(async () => {
      const result = await window.axe.run(document, {
        runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] } });
      return result.violations.map((v) => v.id + ': ' + v.nodes.slice(0, 3).map((n) =>
        n.target.join(' ') + ' ' + (n.failureSummary || '').split('\n')[1]).join('; '));
    });
    check(`axe-core finds no violation (${scheme})`, violations.length === 0, violations.join('\n'));
    await page.screenshot({ path: path.join(outDir, `page-${scheme}.png`) });
  }
  const dark = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  check('the dark scheme follows the system', dark === 'rgb(23, 25, 27)', dark);
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);

  // The highlighter reads as the reader does: a backslash is no escape, so
  // the string ends where the reader ends it.
  await page.evaluate(() => window.quarvel.editorText());
  await page.click('.cm-content');
  await key('Control+a');
  await page.keyboard.sendCharacter('(see "C:\\work\\") (consult "x.pl")');
  const coloured = await page.$$eval('.cm-line span', (spans) =>
    spans.map((e) => e.className + ':' + e.textContent));
  check('the highlighter ends a string where the reader does',
        coloured.includes('q-builtin:consult'), coloured.join(' '));

  // 10. Loading: ready to type within 0.3 s here and 1.5 s on a link of
  // 10 Mbit/s with 40 ms round trips (the best of five, a cold cache each
  // time); on a reload the server answers 304 or nothing for every file.
  step = 10;
  const times = {};
  for (const [name, conditions] of [
    ['local', null],
    ['10 Mbit/s, 40 ms', { offline: false, latency: 40, downloadThroughput: 10e6 / 8,
                           uploadThroughput: 10e6 / 8 }]]) {
    const best = [];
    for (let i = 0; i < 5; i++) {
      const context = await browser.createBrowserContext();
      const tab = await context.newPage();
      const client = await tab.createCDPSession();
      await client.send('Network.enable');
      await client.send('Network.setCacheDisabled', { cacheDisabled: true });
      if (conditions) await client.send('Network.emulateNetworkConditions', conditions);
      await tab.goto(address);
      await waitForInput(0, tab);
      best.push((await state(tab)).readyMs);
      await context.close();
    }
    times[name] = Math.min(...best);
  }
  console.log('ready to type: ' + JSON.stringify(times) + ' ms');
  check('ready to type within 0.3 s on 127.0.0.1', times.local <= 300, JSON.stringify(times));
  check('ready to type within 1.5 s at 10 Mbit/s and 40 ms', times['10 Mbit/s, 40 ms'] <= 1500,
        JSON.stringify(times));
  // What the server answers while the page reloads (and starts its workers).
  const answered = [];
  const note = (req, res) => res.on('finish', () => answered.push(res.statusCode + ' ' + req.url));
  server.on('request', note);
  await page.reload();
  await waitForInput(0);
  await sleep(300);
  server.off('request', note);
  const fetched = answered.filter((l) => /^200 /.test(l) && !/\.map$/.test(l));
  check('a reload downloads nothing again', fetched.length === 0 && answered.length > 0,
        answered.join('\n'));

  // 11. Served without the isolation headers, the page's service worker adds
  // them (the first visit reloads once).
  step = 11;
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
    console.log('state: ' + JSON.stringify(await state()) + '\npage errors: ' + pageErrors.join('\n'));
    console.log('console:\n' + (await screen()).join('\n'));
    await page.screenshot({ path: path.join(outDir, 'page-failed.png') });
  } catch (e2) {
    // the page is gone: nothing more to show
  }
} finally {
  await close();
}
console.log(`${checks.passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
