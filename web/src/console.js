// The console: a terminal emulator that shows the interpreter's output as
// raw bytes and edits what the user types as the terminal's line editor
// does.
//
// While the interpreter wants a line, keys edit a line in the page with the
// terminal's keys (the manual's table: the arrows, Home and End, Ctrl-A/E/B/F,
// Ctrl-Left/Right, Backspace, Delete, Ctrl-D, Ctrl-K/U/W/Y/T, Ctrl-L, the
// history on Up/Down and Ctrl-P/N, Ctrl-R to search it, Tab to complete)
// and Enter sends it with its line end. At "?-" a query that is not
// complete at the end of a line (a list, a string or a comment still open)
// is held, with "> " before its next line, and sent whole once complete.
// While it wants one key (the tracer) each key goes at once and is echoed,
// Enter as the line end the interpreter prints itself. Ctrl-C at "?-" drops
// the query being typed; anywhere else it interrupts the interpreter
// (onInterrupt). Every edit costs time linear in the line's length, and
// text pasted at once is one edit.
import { Terminal } from '@xterm/xterm';
import { FitAddon } from '@xterm/addon-fit';

const HISTORY_KEY = 'quarvel.history';
const HISTORY_SIZE = 200;
const CONTINUATION = '> ';

// The shape of a query's text so far, as the reader sees it: open lists,
// an open string, an open comment ("/*" opens one inside a string too).
export function newShape() {
  return { depth: 0, inString: false, inComment: false, slash: false, prev: '', seen: false };
}

export function shapeChar(s, c) {
  if (s.inComment) {
    if (s.prev === '*' && c === '/') {
      s.inComment = false;
      s.prev = ' ';
    } else {
      s.prev = c;
    }
    return;
  }
  if (s.slash) {
    s.slash = false;
    if (c === '*') {
      s.inComment = true;
      s.prev = '';
      return;
    }
    plainChar(s, '/');
  }
  if (c === '/') {
    s.slash = true;
    return;
  }
  plainChar(s, c);
}

function plainChar(s, c) {
  if (s.inString) {
    if (c === '"') s.inString = false;
    return;
  }
  if (c === ' ' || c === '\t' || c === '\n' || c === '\r') return;
  s.seen = true;
  if (c === '"') s.inString = true;
  else if (c === '(') s.depth++;
  else if (c === ')' && s.depth > 0) s.depth--;
}

export function shapeOpen(s) {
  return s.depth > 0 || s.inString || s.inComment;
}

function shapeOf(text, shape = newShape()) {
  for (const c of text) shapeChar(shape, c);
  return shape;
}

const endsWord = (c) => ' \t\n\r()"|'.includes(c);
const isSpace = (c) => c === ' ' || c === '\t';

export class Console {
  constructor(element, { onLine, onKey, onEnd, onInterrupt, onComplete, onLeave, onSearch,
                        onEdit }) {
    this.term = new Terminal({
      convertEol: true,
      cursorBlink: true,
      fontFamily: 'ui-monospace, "DejaVu Sans Mono", monospace',
      fontSize: 14,
      lineHeight: 1.2,  // room below the baseline, where underscores are drawn
      scrollback: 5000,
      screenReaderMode: true,
      theme: { background: '#1d1f21', foreground: '#e0e0e0' },
    });
    const fit = new FitAddon();
    this.term.loadAddon(fit);
    this.term.open(element);
    fit.fit();
    new ResizeObserver(() => {
      try {
        fit.fit();
      } catch (e) {
        // a console not shown has no size to fit
      }
    }).observe(element);
    this.onLine = onLine;
    this.onKey = onKey;
    this.onEnd = onEnd;
    this.onInterrupt = onInterrupt || (() => {});
    this.onComplete = onComplete || (() => Promise.resolve([]));
    this.onSearch = onSearch || (() => {});
    this.onEdit = onEdit || (() => {});
    this.mode = 0;
    this.waiting = false;  // the interpreter waits for what is typed
    this.chars = [];       // the line being edited, one character an entry
    this.cursor = 0;       // its place in chars
    this.row = 0;          // the row the screen's cursor is on, from the line's first
    this.startColumn = 0;
    this.prompt = '';      // what stands before the line being edited
    this.query = false;    // editing a query at "?-"
    this.held = [];        // the lines of a query not complete yet
    this.editing = false;
    this.cut = '';         // what Ctrl-K, Ctrl-U and Ctrl-W cut last, for Ctrl-Y
    this.search = null;    // Ctrl-R: { text, at, saved }
    this.history = loadHistory();
    this.historyAt = this.history.length;
    this.draft = '';
    this.unparsed = 0;     // writes the terminal has not parsed yet
    this.busy = false;     // a completion is on its way
    this.typeahead = [];   // keys typed meanwhile, as they came (a paste is one)
    this.live = true;      // a session is there to type to
    this.term.onData((data) => this.typed(data));
    // A new width: the terminal lays the line out anew (its rows rewrap),
    // and the cursor's row follows from its place in the line.
    this.term.onResize(() => {
      if (this.editing) this.row = this.place(this.cursor).row;
    });
    // Escape (and Shift-Tab) leave the console for the page's controls;
    // Tab stays for completion.
    this.term.attachCustomKeyEventHandler((event) => {
      if (event.type === 'keydown' && (event.key === 'Escape' ||
          (event.key === 'Tab' && event.shiftKey))) {
        event.preventDefault();
        if (onLeave) onLeave(event.shiftKey);
        return false;
      }
      return true;
    });
  }

  get line() {
    return this.chars.join('');
  }

  // Every write goes through here: the line editor reads the cursor's
  // column only once the terminal has parsed all that came before.
  put(data, done) {
    this.unparsed++;
    this.term.write(data, () => {
      this.unparsed--;
      if (done) done();
      this.resume();
    });
  }

  resume() {
    while (this.unparsed === 0 && !this.busy && this.typeahead.length) {
      this.typed(this.typeahead.shift(), true);
    }
  }

  // Resolves once every key typed so far has been taken and shown.
  async idle() {
    while (this.unparsed > 0 || this.busy || this.typeahead.length) await this.settled();
  }

  // Resolves once the terminal has parsed every write so far.
  settled() {
    return new Promise((resolve) => this.put('', resolve));
  }

  focus() {
    this.term.focus();
  }

  // Output of the interpreter, as bytes (decoded by the terminal as UTF-8).
  write(bytes) {
    this.editing = false;
    this.put(bytes);
  }

  // A notice of the page's own, dimmed, on a line of its own.
  notice(text) {
    this.editing = false;
    this.put('\r\n\x1b[2m' + text + '\x1b[0m\r\n');
  }

  // A new session: the screen cleared in order with what was written
  // before (a late write of the last session cannot land in the new one).
  reset() {
    this.put('\x1bc');
    this.chars = [];
    this.cursor = 0;
    this.held = [];
    this.editing = false;
    this.search = null;
    this.typeahead = [];
    this.live = true;
    this.waiting = false;
  }

  setMode(mode) {
    this.mode = mode;
    this.waiting = true;
  }

  // The session is gone: keys no longer echo.
  ended() {
    this.live = false;
    this.waiting = false;
    this.typeahead = [];
  }

  // Where the cursor's row is on the page: { top, height } in pixels.
  cursorRow() {
    const screen = this.term.element && this.term.element.querySelector('.xterm-screen');
    if (!screen) return null;
    const box = screen.getBoundingClientRect();
    const height = box.height / this.term.rows;
    return { top: box.top + this.term.buffer.active.cursorY * height, height };
  }

  // The text on the cursor's row before it: the prompt the interpreter
  // wrote (once the terminal has parsed it).
  promptText() {
    const buffer = this.term.buffer.active;
    const row = buffer.getLine(buffer.cursorY + buffer.baseY);
    return row ? row.translateToString(false, 0, buffer.cursorX) : '';
  }

  // The text on screen, one string a line, trailing blanks removed.
  text() {
    const buffer = this.term.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; i++) {
      const line = buffer.getLine(i);
      if (line.isWrapped && lines.length) {
        lines[lines.length - 1] += line.translateToString(true);
      } else {
        lines.push(line.translateToString(true));
      }
    }
    while (lines.length && lines[lines.length - 1] === '') lines.pop();
    return lines;
  }

  // Puts `text` on the line being edited, in place of what is there (a
  // link's query, an example the user clicked).
  setLine(text) {
    if (this.unparsed > 0 || this.busy || this.typeahead.length) {
      this.typeahead.push('\x15', text);  // Ctrl-U, then the text
      return;
    }
    this.begin();
    this.replace(0, this.chars.length, text);
  }

  typed(data, early = false) {
    if (!this.live) return;
    if (this.unparsed > 0 || this.busy || (this.typeahead.length && !early)) {
      this.typeahead.push(data);
      return;
    }
    let i = 0;
    while (i < data.length) {
      if (this.busy) {
        this.typeahead.unshift(data.slice(i));
        return;
      }
      if (data[i] === '\x1b') {
        const match = /^\x1b(\[[0-9;]*[~A-Za-z]|O[A-Za-z]|[bf\x7f])?/.exec(data.slice(i));
        const sequence = match[0];
        if (this.mode === 0) this.escape(sequence);
        i += sequence.length;
        continue;
      }
      if (this.mode === 0 && this.search) {
        const run = /^[^\x00-\x1f\x7f\x1b]+/.exec(data.slice(i));
        if (run) {
          this.searchText(run[0]);
          i += run[0].length;
          continue;
        }
      }
      if (this.mode === 0 && !this.search) {
        // Printable text (a paste) goes in as one edit; a tab inside a
        // paste is a blank, a tab alone asks for completion.
        const run = /^[^\x00-\x1f\x7f\x1b]+/.exec(data.slice(i));
        if (run || (data[i] === '\t' && data.length > 1)) {
          const text = run ? run[0] : ' ';
          this.insert(text);
          i += run ? text.length : 1;
          continue;
        }
      }
      const c = String.fromCodePoint(data.codePointAt(i));
      i += c.length;
      if (c === '\x03') this.interrupt();
      else if (this.mode === 1) this.key(c);
      else if (this.search) this.searchKey(c);
      else this.edit(c);
    }
  }

  key(c) {
    if (c === '\r' || c === '\n') {
      this.waiting = false;
      this.onKey('\n');
      return;
    }
    if (c === '\x04') {
      this.waiting = false;
      this.onEnd();
      return;
    }
    if (c >= ' ' && c !== '\x7f') this.put(c);
    this.waiting = false;
    this.onKey(c);
  }

  begin() {
    if (this.editing) return;
    this.editing = true;
    const buffer = this.term.buffer.active;
    this.startColumn = buffer.cursorX;
    this.row = 0;
    this.prompt = this.promptText();
    if (!this.held.length) this.query = this.prompt.endsWith('?-');
  }

  // Ctrl-C: at "?-" the query typed so far goes and the prompt comes back
  // on the next line; elsewhere the interpreter is interrupted.
  interrupt() {
    if (this.mode === 0 && this.waiting) {
      this.begin();
      this.search = null;
      this.onSearch(null);
      this.moveTo(this.chars.length);
      const atQuery = this.query;
      // At "?-" the page shows the prompt again itself; elsewhere the
      // interpreter ends the line when it takes the interrupt.
      this.put(atQuery ? '^C\r\n' : '^C');
      const prompt = this.held.length ? this.firstPrompt : this.prompt;
      this.chars = [];
      this.cursor = 0;
      this.held = [];
      this.editing = false;
      this.historyAt = this.history.length;
      if (atQuery) {
        this.put(prompt);
        return;
      }
      this.waiting = false;
      this.onInterrupt();
      return;
    }
    this.chars = [];
    this.cursor = 0;
    this.held = [];
    this.editing = false;
    this.put('^C');
    this.onInterrupt();
  }

  edit(c) {
    this.begin();
    const n = this.chars.length;
    switch (c) {
      case '\r':
      case '\n':
        this.enter();
        return;
      case '\x7f':
      case '\b':
        if (this.cursor > 0) this.replace(this.cursor - 1, this.cursor, '');
        return;
      case '\x04':
        if (n === 0 && !this.held.length) {
          this.editing = false;
          this.waiting = false;
          this.onEnd();
        } else if (this.cursor < n) {
          this.replace(this.cursor, this.cursor + 1, '');
        }
        return;
      case '\x15':  // Ctrl-U: the whole line goes
        if (n) this.cut = this.line;
        this.replace(0, n, '');
        return;
      case '\x0b':  // Ctrl-K: from the cursor to the end
        if (this.cursor < n) this.cut = this.chars.slice(this.cursor).join('');
        this.replace(this.cursor, n, '');
        return;
      case '\x17': {  // Ctrl-W: the word before the cursor
        const from = this.wordBack(this.cursor, isSpace);
        if (from < this.cursor) this.cut = this.chars.slice(from, this.cursor).join('');
        this.replace(from, this.cursor, '');
        return;
      }
      case '\x19':  // Ctrl-Y: what was cut last
        if (this.cut) this.replace(this.cursor, this.cursor, this.cut);
        return;
      case '\x14':  // Ctrl-T: swaps the two characters before the cursor
        if (this.cursor > 0 && n > 1) {
          const at = this.cursor === n ? this.cursor - 1 : this.cursor;
          this.replace(at - 1, at + 1, this.chars[at] + this.chars[at - 1]);
        }
        return;
      case '\x0c':  // Ctrl-L: a clear screen, the line shown again
        this.clearScreen();
        return;
      case '\x01':
        this.moveTo(0);
        return;
      case '\x05':
        this.moveTo(n);
        return;
      case '\x02':
        this.moveTo(Math.max(0, this.cursor - 1));
        return;
      case '\x06':
        this.moveTo(Math.min(n, this.cursor + 1));
        return;
      case '\x10':
        this.recall(-1);
        return;
      case '\x0e':
        this.recall(1);
        return;
      case '\x12':  // Ctrl-R: a search of the history
        this.search = { text: '', at: this.history.length, saved: this.line };
        this.onSearch('');
        return;
      case '\t':
        this.complete();
        return;
      default:
        if (c >= ' ') this.insert(c);
    }
  }

  insert(text) {
    this.begin();
    this.replace(this.cursor, this.cursor, text);
  }

  enter() {
    const line = this.line;
    this.moveTo(this.chars.length);
    this.put('\r\n');
    this.chars = [];
    this.cursor = 0;
    this.editing = false;
    if (this.query) {
      if (!this.held.length) this.firstPrompt = this.prompt;
      const lines = [...this.held, line];
      const shape = shapeOf(lines.join('\n') + '\n');
      if (!shape.seen || shapeOpen(shape)) {
        // Held; the next line shows "> " while something is open.
        this.held = lines;
        const next = shapeOpen(shape) ? CONTINUATION : '';
        if (next) this.put(next);
        return;
      }
      this.held = [];
      this.remember(lines);
      this.waiting = false;
      this.onLine(lines.join('\n') + '\n', this.firstPrompt);
      return;
    }
    this.historyAt = this.history.length;
    this.waiting = false;
    this.onLine(line + '\n', this.prompt);
  }

  // A query goes into the history as one line: its line ends outside a
  // string become blanks.
  remember(lines) {
    let entry = '';
    const shape = newShape();
    for (const c of lines.join('\n')) {
      const outside = !shape.inString;
      shapeChar(shape, c);
      entry += c === '\n' && outside ? ' ' : c;
    }
    entry = entry.trim();
    if (entry && this.history[this.history.length - 1] !== entry) {
      this.history.push(entry);
      if (this.history.length > HISTORY_SIZE) this.history.shift();
      saveHistory(this.history);
    }
    this.historyAt = this.history.length;
    this.draft = '';
  }

  escape(sequence) {
    if (this.search) this.endSearch(false);
    this.begin();
    const n = this.chars.length;
    switch (sequence) {
      case '\x1b[D': case '\x1bOD':
        this.moveTo(Math.max(0, this.cursor - 1));
        break;
      case '\x1b[C': case '\x1bOC':
        this.moveTo(Math.min(n, this.cursor + 1));
        break;
      case '\x1b[1;5D': case '\x1bb':
        this.moveTo(this.wordBack(this.cursor, endsWord));
        break;
      case '\x1b[1;5C': case '\x1bf':
        this.moveTo(this.wordForward(this.cursor));
        break;
      case '\x1b\x7f': {
        const from = this.wordBack(this.cursor, endsWord);
        if (from < this.cursor) this.cut = this.chars.slice(from, this.cursor).join('');
        this.replace(from, this.cursor, '');
        break;
      }
      case '\x1b[H': case '\x1bOH': case '\x1b[1~': case '\x1b[7~':
        this.moveTo(0);
        break;
      case '\x1b[F': case '\x1bOF': case '\x1b[4~': case '\x1b[8~':
        this.moveTo(n);
        break;
      case '\x1b[3~':
        if (this.cursor < n) this.replace(this.cursor, this.cursor + 1, '');
        break;
      case '\x1b[A': case '\x1bOA':
        this.recall(-1);
        break;
      case '\x1b[B': case '\x1bOB':
        this.recall(1);
        break;
      default:
        break;
    }
  }

  wordBack(from, boundary) {
    let at = from;
    while (at > 0 && boundary(this.chars[at - 1])) at--;
    while (at > 0 && !boundary(this.chars[at - 1])) at--;
    return at;
  }

  wordForward(from) {
    let at = from;
    const n = this.chars.length;
    while (at < n && endsWord(this.chars[at])) at++;
    while (at < n && !endsWord(this.chars[at])) at++;
    return at;
  }

  recall(step) {
    const at = this.historyAt + step;
    if (at < 0 || at > this.history.length) return;
    if (this.historyAt === this.history.length) this.draft = this.line;
    this.historyAt = at;
    const text = at === this.history.length ? this.draft : this.history[at];
    this.replace(0, this.chars.length, text);
  }

  // Ctrl-R: each key narrows the search; Ctrl-R again finds an older
  // match; Enter takes the line found and sends it; Escape or an arrow
  // keeps it for editing; Ctrl-G puts the line back as it was.
  searchKey(c) {
    const s = this.search;
    if (c === '\r' || c === '\n') {
      this.endSearch(false);
      this.edit('\r');
      return;
    }
    if (c === '\x07') {
      this.endSearch(true);
      return;
    }
    if (c === '\x12') {
      this.findOlder(s.text, s.at - 1);
      return;
    }
    if (c === '\x7f' || c === '\b') {
      s.text = s.text.slice(0, -1);
      this.findOlder(s.text, this.history.length - 1);
      return;
    }
    if (c < ' ') {
      this.endSearch(false);
      this.edit(c);
      return;
    }
    this.searchText(c);
  }

  searchText(text) {
    const s = this.search;
    s.text += text;
    this.findOlder(s.text, Math.min(s.at, this.history.length - 1));
  }

  findOlder(text, from) {
    const s = this.search;
    for (let at = from; at >= 0; at--) {
      if (this.history[at].includes(text)) {
        s.at = at;
        this.replace(0, this.chars.length, this.history[at]);
        this.onSearch(text, true);
        return;
      }
    }
    this.onSearch(text, false);
  }

  endSearch(restore) {
    const s = this.search;
    this.search = null;
    this.onSearch(null);
    if (restore) this.replace(0, this.chars.length, s.saved);
    else if (s.at < this.history.length) this.historyAt = s.at;
  }

  // Tab: the name before the cursor completed with the names the
  // interpreter knows, or inside a string with the folder's files.
  complete() {
    if (!this.waiting) return;
    const before = this.chars.slice(0, this.cursor).join('');
    const shape = shapeOf(this.held.length ? this.held.join('\n') + '\n' + before : before);
    let typed;
    if (shape.inString) {
      typed = before.slice(before.lastIndexOf('"') + 1);
    } else {
      let start = this.cursor;
      while (start > 0 && !endsWord(this.chars[start - 1])) start--;
      typed = this.chars.slice(start, this.cursor).join('');
      if (!typed) return;
    }
    const quoteFollows = this.chars[this.cursor] === '"';
    this.busy = true;
    this.onComplete(typed, shape.inString).then((found) => {
      this.busy = false;
      this.completeWith(typed, found || [], shape.inString, quoteFollows);
      this.resume();
    }, () => {
      this.busy = false;
      this.resume();
    });
  }

  completeWith(typed, found, inString, quoteFollows) {
    const names = [...new Set(found.map((f) => f.name))].sort();
    if (!names.length) return;
    let prefix = names[0];
    for (const name of names) {
      let k = 0;
      while (k < prefix.length && k < name.length && prefix[k] === name[k]) k++;
      prefix = prefix.slice(0, k);
    }
    let insert = prefix.slice(typed.length);
    if (names.length === 1) {
      const dir = found.find((f) => f.name === names[0]).dir;
      insert += inString ? (dir ? '/' : (quoteFollows ? '' : '"')) : ' ';
    }
    if (insert) {
      this.insert(insert);
      return;
    }
    // Nothing to add: the names listed below the line, which shows again.
    const slash = typed.lastIndexOf('/');
    const shown = inString ? names.map((n) => n.slice(slash + 1)) : names;
    const width = Math.max(...shown.map((n) => [...n].length)) + 2;
    const perLine = Math.max(1, Math.floor(this.term.cols / width));
    let listing = '';
    shown.forEach((name, k) => {
      const last = (k + 1) % perLine === 0 || k + 1 === shown.length;
      listing += name + (last ? '\r\n' : ' '.repeat(width - [...name].length));
    });
    const offset = this.cursor;
    this.moveTo(this.chars.length);
    this.put('\r\n' + listing);
    this.showAgain(offset);
  }

  // The prompt and the line written anew where the cursor is, which is
  // at the start of a row.
  showAgain(offset) {
    const prompt = this.held.length ? (shapeOpen(shapeOf(this.held.join('\n') + '\n'))
      ? CONTINUATION : '') : this.prompt;
    this.put(prompt);
    this.startColumn = [...prompt].length % this.term.cols;
    this.row = 0;
    const text = this.line;
    this.chars = [];
    this.cursor = 0;
    this.replace(0, 0, text);
    this.moveTo(offset);
  }

  // The rows on the screen scroll up into the scrollback (nothing is
  // lost), and the prompt and the line show at the top.
  clearScreen() {
    const offset = this.cursor;
    const rows = this.term.rows;
    this.put('\x1b[' + rows + ';1H' + '\n'.repeat(rows - 1) + '\x1b[H\x1b[J');
    this.showAgain(offset);
  }

  // Screen position of a place in the line being edited.
  place(offset) {
    const columns = this.term.cols;
    const at = this.startColumn + offset;
    return { row: Math.floor(at / columns), column: at % columns };
  }

  moveTo(offset) {
    const n = this.chars.length;
    const to = this.place(offset);
    if (offset === n && n > 0 && to.column === 0) {
      // The end of a line that fills its last row: the cursor waits at
      // that row's end (writing the last character again puts it there),
      // and the next character or line end goes on from it.
      this.moveTo(n - 1);
      this.put(this.chars[n - 1]);
      this.row = to.row - 1;
      this.cursor = n;
      return;
    }
    let moves = '';
    if (to.row < this.row) moves += '\x1b[' + (this.row - to.row) + 'A';
    if (to.row > this.row) moves += '\x1b[' + (to.row - this.row) + 'B';
    moves += '\r';
    if (to.column > 0) moves += '\x1b[' + to.column + 'C';
    this.put(moves);
    this.row = to.row;
    this.cursor = offset;
  }

  // Replaces the text between two places and redraws the rest of the line.
  replace(from, to, text) {
    this.moveTo(from);
    const added = [...text];
    this.chars.splice(from, to - from, ...(added.length < 10000 ? added : []));
    if (added.length >= 10000) {
      // (spread arguments have a limit: a long paste goes in as an array)
      this.chars = this.chars.slice(0, from).concat(added, this.chars.slice(from));
    }
    const rest = this.chars.slice(from).join('');
    this.put('\x1b[J' + rest);
    const n = this.chars.length;
    if (rest) {
      // After the last character the cursor is on its row, waiting to
      // wrap when that character filled the row.
      const end = this.place(n);
      this.row = end.column === 0 ? end.row - 1 : end.row;
    }
    this.cursor = n;
    if (from + added.length !== n) this.moveTo(from + added.length);
    this.onEdit(n);
  }
}

function loadHistory() {
  try {
    const saved = JSON.parse(localStorage.getItem(HISTORY_KEY) || '[]');
    return Array.isArray(saved) ? saved.filter((l) => typeof l === 'string')
                                : [];
  } catch (e) {
    return [];
  }
}

function saveHistory(history) {
  try {
    localStorage.setItem(HISTORY_KEY, JSON.stringify(history));
  } catch (e) {
    // storage full or refused: the history lives on in the page
  }
}
