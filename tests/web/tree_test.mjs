// The search tree pane in a real browser: headless chromium, the built page
// served on 127.0.0.1 with the isolation headers.
//
// It traces (grandparent tom ann) of the README's first session key by key
// and reads the tree after every key (each node carries its port and goal
// as data attributes); runs (sibling ann S) with the Tree action, whose
// tree shows a failed attempt whose alternatives a cut removed and a
// retry; pans and zooms; steps back with P in reverse trace mode, which
// greys the attempts it leaves and draws the new one beside them; draws
// the whole tree of the N-queens example up to the cap and says so; times
// the drawing of a tree of 2,000 nodes and a traced query with the pane
// open and closed; saves the drawing as SVG; recovers from a stack
// overflow in a tree run; checks the pane with axe-core, at 1280x800 and
// at 390x844, in the light scheme and the dark one. Screenshots stay in OUT (tree.png is the first session's).
//
// Usage: node tree_test.mjs PAGE_DIR OUT_DIR
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { openPage, tally } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const require = createRequire(path.join(root, 'web', 'package.json'));
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const [pageDir, outDir] = process.argv.slice(2).map((p) => path.resolve(p));
const TIMEOUT = 20000;
fs.mkdirSync(outDir, { recursive: true });

const checks = tally();
const { check, failures } = checks;

const { address, downloads, page, pageErrors, close } =
  await openPage(pageDir, 'tree');
if (process.env.DEBUG) page.on('console', (m) => console.log('page: ' + m.text()));

const state = () => page.evaluate(() => {
  const { phase, mode, waits } = window.quarvel;
  return { phase, mode, waits };
});
const screen = () => page.evaluate(() => window.quarvel.text());
const treeState = () => page.evaluate(() => window.quarvel.tree());

async function waitForInput(waits) {
  await page.waitForFunction(
    (n) => window.quarvel && window.quarvel.phase === 'waiting' && window.quarvel.waits > n,
    { timeout: TIMEOUT }, waits);
  return state();
}

// Types a line, or one key, once the interpreter waits for it, and waits
// for its next wait.
async function type(unit) {
  let s = await state();
  if (s.phase !== 'waiting') s = await waitForInput(s.waits);
  for (const c of unit) {
    if (c === '\n') await page.keyboard.press('Enter');
    else await page.keyboard.type(c);
  }
  return waitForInput(s.waits);
}

// The tree drawn: each node's id, port, goal and outcome, in the order
// the attempts began.
const nodes = () => page.$$eval('#tree-pane .node', (gs) => gs.map((g) => ({
  id: Number(g.dataset.id), port: g.dataset.port, goal: g.dataset.goal,
  exit: g.dataset.exit || null, status: g.dataset.status, cut: g.dataset.cut === '1',
  abandoned: g.dataset.abandoned === '1', attempt: Number(g.dataset.attempt),
})).sort((a, b) => a.id - b.id));
const brief = (list) => list.filter((n) => n.id !== 0).map((n) => n.port + ' ' + n.goal);

// axe-core on the pane, in the light scheme and the dark one.
async function axe(what) {
  await page.evaluate(axeSource);
  for (const scheme of ['light', 'dark']) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    const result = await page.evaluate(() => window.axe.run('#tree-pane', {
      resultTypes: ['violations'],
    }).then((r) => r.violations.map((v) => v.id + ': ' + v.nodes.length + ' ' +
                                           v.nodes.slice(0, 3).map((n) => n.target).join(' '))));
    check(`axe-core finds no violation in the pane ${what} (${scheme})`, result.length === 0,
          result.join('\n'));
    if (scheme === 'dark') {
      await (await page.$('#tree-pane')).screenshot({ path: path.join(outDir, 'tree-dark.png') });
    }
  }
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
}

// Runs the query as a tree: typed on the console's line, then the Tree
// action; waits for the next wait and the drawing after it.
async function treeRun(query) {
  await page.click('#console');
  await page.keyboard.type(query);
  const s = await state();
  await page.click('#tree-run');
  await waitForInput(s.waits);
  await page.waitForFunction(() => {
    const t = window.quarvel.tree();
    return !t.open || t.drawnAt >= t.lastBatchAt;
  }, { timeout: TIMEOUT });
}

let step = 0;
try {
  // 1. The first session's trace, key by key.
  step = 1;
  await page.goto(address);
  await waitForInput(0);
  await page.click('#tree-toggle');
  check('the toggle opens the pane',
        await page.$eval('#tree-pane', (p) => !p.hidden) &&
        await page.$eval('#tree-toggle', (b) => b.getAttribute('aria-expanded')) === 'true');
  await page.click('#console');
  await type('(consult "family.pl")\n');
  await type('(trace)\n');
  await type('\n');  // the Exit of (trace)
  const steps = [
    // what the tree holds at each key the tracer asks for
    ['(grandparent tom ann)\n', ['Call (grandparent tom ann)']],
    ['\n', ['Call (grandparent tom ann)', 'Call (parent tom _2_0)']],
    ['\n', ['Call (grandparent tom ann)', 'Exit (parent tom _2_0)']],
    ['\n', ['Call (grandparent tom ann)', 'Exit (parent tom _2_0)', 'Call (parent bob ann)']],
    ['\n', ['Call (grandparent tom ann)', 'Exit (parent tom _2_0)', 'Exit (parent bob ann)']],
    ['\n', ['...exit (grandparent tom ann)', 'Exit (parent tom _2_0)', 'Exit (parent bob ann)']],
  ];
  for (const [keys, expected] of steps) {
    await type(keys);
    const shown = brief(await nodes());
    check('after ' + JSON.stringify(keys) + ' the tree holds ' + expected.join(', '),
          JSON.stringify(shown) === JSON.stringify(expected), shown.join('\n'));
  }
  await type('\n');  // More ?
  let tree = await nodes();
  const parentTom = tree.find((n) => n.goal === '(parent tom _2_0)');
  check('every attempt of the first session succeeded, the query too',
        tree.every((n) => n.status === 'success') && parentTom.exit === '(parent tom bob)' &&
        tree.find((n) => n.id === 0).goal === '((grandparent tom ann))', JSON.stringify(tree));
  check('the parents of the nodes are the calls whose bodies called them',
        (await page.$$eval('#tree-pane .edge', (e) => e.length)) === 3);
  // The details of the first parent call.
  await page.$eval('#tree-pane .node[data-goal="(parent tom _2_0)"]', (g) =>
    g.dispatchEvent(new MouseEvent('click', { bubbles: true })));
  const detail = await page.$eval('#tree-pane .tree-detail', (d) => d.innerText);
  check('a node clicked shows its goal as called and exited, its clause and line, ' +
        'and its bindings',
        detail.includes('(parent tom _2_0)') && detail.includes('(parent tom bob)') &&
        detail.includes('((parent tom bob))') && detail.includes('family.pl, line 6') &&
        detail.includes('_2_0 = bob'), detail);
  const rule = await page.$eval('#tree-pane .node[data-goal="(grandparent tom ann)"]', (g) => {
    g.dispatchEvent(new MouseEvent('click', { bubbles: true }));
    return document.querySelector('#tree-pane .tree-detail').innerText;
  });
  check('a rule shows the clause it used, from its line',
        rule.includes('((grandparent _0 _1)(parent _0 _2) (parent _2 _1))') &&
        rule.includes('family.pl, line 24') && rule.includes('Bindings\nnone'), rule);
  // The manual's picture (docs/images/tree-first-session.png), at the
  // width of a page of text.
  await page.setViewport({ width: 900, height: 800 });
  await page.click('#tree-pane [data-action="fit"]');
  await (await page.$('#tree-pane')).screenshot({ path: path.join(outDir, 'tree.png') });
  await page.setViewport({ width: 1280, height: 800 });
  await axe('at 1280x800');
  // Arrow keys walk the tree.
  await page.$eval('#tree-pane .node[data-goal="(parent tom _2_0)"]', (g) => g.focus());
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  check('arrow keys walk to a sibling, Enter shows it',
        (await page.$eval('#tree-pane .tree-detail', (d) => d.innerText)).includes('(parent bob ann)') &&
        await page.evaluate(() => document.activeElement.dataset.goal) === '(parent bob ann)');
  await page.click('#console');
  await type('n\n');

  // 2. Backtracking and a cut, drawn with the Tree action: no key asked.
  step = 2;
  const before = (await screen()).length;
  await treeRun('(sibling ann S)');
  let s = await state();
  check('the Tree action asks no key: the answer waits at More ?',
        (await screen()).at(-1) === 'More ?' && s.mode === 0, (await screen()).join('\n'));
  tree = await nodes();
  const different = tree.filter((n) => n.goal.startsWith('(different ann'));
  check('a failed attempt whose alternatives a cut removed',
        different.length === 2 && different[0].status === 'fail' && different[0].cut &&
        different[0].exit === null && different[1].status === 'success' && !different[1].cut,
        JSON.stringify(different));
  check('the cut itself exits', tree.some((n) => n.goal === 'cut' && n.status === 'success'));
  const retries = tree.filter((n) => n.port === 'Redo' || n.attempt > 1);
  check('backtracking retries (parent bob _) as a second attempt beside the first',
        retries.some((n) => n.goal.startsWith('(parent bob') && n.attempt === 2), JSON.stringify(tree));
  check('the trace stays as it was: no port line in the console',
        !(await screen()).slice(before).some((l) => / (Call|Exit|Fail) /.test(l)));
  await (await page.$('#tree-pane')).screenshot({ path: path.join(outDir, 'tree-cut.png') });
  // Pan by dragging the background, zoom with the wheel, Fit brings every
  // node into view.
  const view = () => page.$eval('#tree-pane .tree-zoom', (g) => {
    const m = /translate\(([-\d.e]+),([-\d.e]+)\) scale\(([-\d.e]+)\)/.exec(
      g.getAttribute('transform') || '');
    return m ? m.slice(1).map(Number) : null;
  });
  const area = await page.$eval('#tree-pane svg', (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.left + 12, y: r.top + r.height - 12 };
  });
  const v0 = await view();
  await page.mouse.move(area.x, area.y);
  await page.mouse.down();
  await page.mouse.move(area.x + 60, area.y - 30, { steps: 5 });
  await page.mouse.up();
  const v1 = await view();
  await page.mouse.wheel({ deltaY: -400 });
  const v2 = await view();
  check('a drag pans the drawing and stops following, the wheel zooms',
        v0 && v1 && Math.abs(v1[0] - v0[0] - 60) < 1 && Math.abs(v1[1] - v0[1] + 30) < 1 &&
        v1[2] === v0[2] && v2[2] > v1[2] &&
        await page.$eval('#tree-pane [data-action="follow"]',
                         (b) => b.getAttribute('aria-pressed')) === 'false',
        JSON.stringify([v0, v1, v2]));
  await page.click('#tree-pane [data-action="fit"]');
  const inView = await page.$eval('#tree-pane svg', (svg) => {
    const box = svg.getBoundingClientRect();
    return [...svg.querySelectorAll('.node rect')].every((r) => {
      const b = r.getBoundingClientRect();
      return b.left >= box.left - 1 && b.right <= box.right + 1 &&
             b.top >= box.top - 1 && b.bottom <= box.bottom + 1;
    });
  });
  check('Fit brings the whole tree into view', inView);
  await page.click('#console');
  await type('n\n');

  // 3. The reverse step greys what it leaves.
  step = 3;
  await page.click('#tree-pane [data-action="follow"]');  // on again
  check('Follow is on again', await page.$eval('#tree-pane [data-action="follow"]',
                                                (b) => b.getAttribute('aria-pressed')) === 'true');
  await page.click('#console');
  await type('(reverse_trace_mode)\n');  // traced still: its Call,
  await type('\n');  // and its Exit
  await type('\n');
  await type('(grandparent tom W)\n');
  await type('\n');
  await type('\n');
  await type('\n');  // at Call (parent bob _0_0)
  s = await type('P');
  tree = await nodes();
  const grey = tree.filter((n) => n.abandoned).map((n) => n.goal);
  const again = tree.filter((n) => n.port === 'Again');
  check('P greys the attempt it leaves and all under it',
        JSON.stringify(grey) === JSON.stringify(['(grandparent tom _0_0)', '(parent tom _2_1)',
                                                 '(parent bob _0_0)']), JSON.stringify(tree));
  check('and draws the new attempt beside it',
        again.length === 1 && again[0].goal === '(grandparent tom _0_0)' && again[0].attempt === 2 &&
        !again[0].abandoned, JSON.stringify(again));
  await type('\n');
  tree = await nodes();
  const fresh = tree.filter((n) => n.goal === '(parent tom _2_1)' && !n.abandoned);
  check('the calls after P are the new attempt\'s children, not greyed', fresh.length === 1,
        JSON.stringify(tree));
  await (await page.$('#tree-pane')).screenshot({ path: path.join(outDir, 'tree-reverse.png') });
  await type('n');  // the trace ends; the query goes on to its answer
  await type('n\n');
  await type('(no_reverse_trace_mode)\n');

  // 4. The whole tree of N-queens stops at the cap and says so.
  // (A new session: family.pl and queens.pl both define different, and
  // with both consulted each different holds twice.)
  step = 4;
  s = await state();
  await page.click('#restart');
  await waitForInput(0);
  check('Restart clears the tree', (await treeState()).drawn === 0);
  await page.click('#console');
  await type('(consult "queens.pl")\n');
  await treeRun('(queens 8 Q)');
  let t = await treeState();
  const status = await page.$eval('#tree-pane .tree-status', (e) => e.textContent);
  check('the N-queens tree stops at the cap of 2,000 attempts',
        t.capped && t.attempts === 2000 && t.drawn === 2001, JSON.stringify(t));
  check('and the pane says so', /stopped at its cap \(2000 attempts/.test(status), status);
  const rootStatus = () => page.$eval('#tree-pane .node[data-id="0"]', (g) => g.dataset.status);
  check('the query ran on without the trace to its answer, which its node shows',
        (await screen()).some((l) => l.startsWith('Q = (')) &&
        await rootStatus() === 'success', (await screen()).join('\n'));
  await (await page.$('#tree-pane')).screenshot({ path: path.join(outDir, 'tree-queens.png') });
  await type('n\n');

  // 5. A tree of 2,000 nodes drawn within a second of the query's end;
  // tracing costs the interpreter no more with the pane open. The query
  // makes 1,999 attempts (2,000 nodes with the query's) and fails.
  step = 5;
  const numbers = (n) => Array.from({ length: n }, (_, i) => i + 1).join(' ');
  const big = `((len (${numbers(23)}) N) (member X (${numbers(25)})) ` +
      `(member Y (${numbers(25)})) (iless 100 Y))`;
  await type('(consult "lists.pl")\n');
  await treeRun(big);
  t = await treeState();
  const drawn = t.drawnAt - t.lastBatchAt;
  check('the query makes 1,999 attempts, below the cap',
        t.attempts === 1999 && t.drawn === 2000 && !t.capped &&
        (await screen()).at(-2) === 'No' && await rootStatus() === 'fail',
        JSON.stringify(t));
  // The same query traced with U (every port printed, no key asked), with
  // the pane open and closed, three times each, in turns; each time the
  // pane is opened after a run with it closed, it draws the whole tree
  // from nothing.
  await type('(trace)\n');
  await type('\n');
  // The interpreter's time is the worker's, from the first port after U
  // to the wait at the prompt; the page's, from U to the prompt shown.
  const times = { open: [], closed: [], whole: [], pageOpen: [], pageClosed: [] };
  let open = true;
  for (const want of [true, false, false, true, true, false, true]) {
    if (want !== open) {
      const t0 = await page.evaluate(() => performance.now());
      await page.click('#tree-toggle');
      open = want;
      if (open) {
        await page.waitForFunction(() => window.quarvel.tree().drawn === 2000,
                                   { timeout: TIMEOUT });
        times.whole.push((await page.evaluate(() => performance.now())) - t0);
      }
    }
    if (times.open.length + times.closed.length === 6) break;
    await page.click('#console');
    await type(big + '\n');
    const t0 = await page.evaluate(() => performance.now());
    await type('U');
    const t1 = await page.evaluate(() => performance.now());
    times[open ? 'open' : 'closed'].push((await treeState()).ranMs);
    times[open ? 'pageOpen' : 'pageClosed'].push(t1 - t0);
  }
  await page.click('#console');
  await type('(notrace)\n');
  await type('\n');  // its Call
  const best = { open: Math.min(...times.open), closed: Math.min(...times.closed),
                 whole: Math.max(...times.whole) };
  console.log(`a tree of 2,000 nodes: drawn ${drawn.toFixed(0)} ms after the query's ` +
              `end; drawn from nothing in ${best.whole.toFixed(0)} ms; traced with U, the ` +
              `interpreter ran ${best.open.toFixed(0)} ms with the pane open, ` +
              `${best.closed.toFixed(0)} ms with it closed (shown at the prompt after ` +
              `${Math.min(...times.pageOpen).toFixed(0)} and ` +
              `${Math.min(...times.pageClosed).toFixed(0)} ms)`);
  check('a tree of 2,000 nodes is drawn within 1 s of the query\'s end',
        drawn < 1000 && best.whole < 1000, JSON.stringify({ drawn, times }));
  // Times on a shared machine vary: the bound catches a pane that holds
  // the interpreter back, not noise.
  check('tracing with the pane open costs the interpreter no more than without it',
        best.open < best.closed * 1.5 + 20, JSON.stringify(times));

  // 6. Saved as SVG: a file of the whole drawing, with its styles.
  step = 6;
  await page.click('#tree-pane [data-action="save"]');
  const saved = path.join(downloads, 'search-tree.svg');
  const deadline = Date.now() + TIMEOUT;
  while (!fs.existsSync(saved) && Date.now() < deadline)
    await new Promise((r) => setTimeout(r, 50));
  const svg = fs.existsSync(saved) ? fs.readFileSync(saved, 'utf8') : '';
  check('the drawing is saved as a standalone SVG file',
        svg.startsWith('<?xml') && svg.includes('xmlns="http://www.w3.org/2000/svg"') &&
        svg.includes('<style>') && (svg.match(/class="node /g) || []).length === 2000 &&
        svg.includes('data-goal="(iless 100 '), svg.slice(0, 300));

  // A stack overflow in a query run as a tree gives the prompt back with
  // the trace as it was: the next query runs untraced.
  await page.click('#console');
  await treeRun(`(nrev (${numbers(50)}) R)`);
  check('an overflow in a tree run asks for the stack dump',
        (await screen()).at(-1) === 'Stack dump?(y/n)', (await screen()).join('\n'));
  t = await treeState();
  await type('n\n');
  const after = (await screen()).length;
  await type('(len (a b) N)\n');
  check('after it the next query runs untraced',
        !(await screen()).slice(after).some((l) => / (Call|Exit) /.test(l)) &&
        (await treeState()).attempts === t.attempts, (await screen()).slice(after).join('\n'));
  await type('n\n');

  // 7. At 390x844: the pane's controls in reach, axe-core content.
  step = 7;
  await page.setViewport({ width: 390, height: 844 });
  await page.click('#restart');
  await waitForInput(0);
  await page.click('#console');
  await type('(consult "family.pl")\n');
  await treeRun('(grandparent tom W)');
  const box = await page.$eval('#tree-pane', (p) => {
    const r = p.getBoundingClientRect();
    const controls = [...p.querySelectorAll('button')].map((b) => b.getBoundingClientRect());
    return { width: r.width, height: r.height, right: Math.max(...controls.map((c) => c.right)),
             svg: p.querySelector('svg').getBoundingClientRect().height };
  });
  check('at 390x844 the pane and its buttons fit the width',
        box.width <= 390 && box.right <= 390 && box.svg > 100, JSON.stringify(box));
  await (await page.$('#tree-pane .node[data-goal="(grandparent tom _0_0)"]')).click();
  check('at 390x844 a node tapped shows its details',
        (await page.$eval('#tree-pane .tree-detail', (d) => d.innerText))
          .includes('(grandparent tom ann)'));
  await axe('at 390x844');
  await (await page.$('#tree-pane')).screenshot({ path: path.join(outDir, 'tree-small.png') });
  await page.click('#console');
  await type('n\n');
  check('no error escaped the page', pageErrors.length === 0, pageErrors.join('\n'));
} catch (e) {
  failures.push('run');
  console.log('FAIL the run stopped in step ' + step + ': ' + (e && e.stack ? e.stack : e));
  if (pageErrors.length) console.log('errors in the page:\n' + pageErrors.join('\n'));
  try {
    console.log('console:\n' + (await screen()).join('\n'));
    console.log('state: ' + JSON.stringify(await state()) + ' ' +
                JSON.stringify(await treeState()));
    await page.screenshot({ path: path.join(outDir, 'tree-failed.png') });
  } catch (e2) {
    // the page is gone: nothing more to show
  }
} finally {
  await close();
}
console.log(`${checks.passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
