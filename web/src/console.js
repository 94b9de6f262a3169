// The console: a terminal emulator that shows the interpreter's output as
// raw bytes and edits what the user types as a terminal driver would.
//
// While the interpreter wants a line, keys edit a line in the page (left
// and right, Home and End, Backspace and Delete, Ctrl-U, the queries typed
// at the prompt on Up and Down) and Enter sends it with its line end; Ctrl-D on an empty line sends
// the end of input. While it wants one key (the tracer, Stack dump?) each
// key goes at once and is echoed, Enter as the line end the interpreter
// prints itself.
import { Terminal } from '@xterm/xterm';
import { FitAddon } from '@xterm/addon-fit';

const HISTORY_KEY = 'quarvel.history';
const HISTORY_SIZE = 200;

export class Console {
  constructor(element, { onLine, onKey, onEnd }) {
    this.term = new Terminal({
      convertEol: true,
      cursorBlink: true,
      fontFamily: 'ui-monospace, "DejaVu Sans Mono", monospace',
      fontSize: 14,
      lineHeight: 1.2,  // room below the baseline, where underscores are drawn
      scrollback: 5000,
      theme: { background: '#1d1f21', foreground: '#e0e0e0' },
    });
    const fit = new FitAddon();
    this.term.loadAddon(fit);
    this.term.open(element);
    fit.fit();
    new ResizeObserver(() => fit.fit()).observe(element);
    this.onLine = onLine;
    this.onKey = onKey;
    this.onEnd = onEnd;
    this.mode = 0;
    this.line = '';
    this.cursor = 0;
    this.startColumn = 0;
    this.prompt = '';     // what stands before the line being edited
    this.editing = false;
    this.history = loadHistory();
    this.historyAt = this.history.length;
    this.draft = '';
    this.unparsed = 0;   // writes the terminal has not parsed yet
    this.typeahead = '';  // keys typed meanwhile
    this.term.onData((data) => this.typed(data));
  }

  // Every write goes through here: the line editor reads the cursor's
  // column only once the terminal has parsed all that came before.
  put(data, done) {
    this.unparsed++;
    this.term.write(data, () => {
      this.unparsed--;
      if (done) done();
      if (this.unparsed === 0 && this.typeahead) {
        const keys = this.typeahead;
        this.typeahead = '';
        this.typed(keys);
      }
    });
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

  reset() {
    this.term.reset();
    this.line = '';
    this.cursor = 0;
    this.editing = false;
  }

  setMode(mode) {
    this.mode = mode;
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

  typed(data) {
    if (this.unparsed > 0 || this.typeahead) {
      this.typeahead += data;
      return;
    }
    let i = 0;
    while (i < data.length) {
      if (data[i] === '\x1b') {
        const match = /^\x1b(\[[0-9;]*[~A-Za-z]|O[A-Za-z])?/.exec(
            data.slice(i));
        const sequence = match[0];
        if (this.mode === 0) this.escape(sequence);
        i += sequence.length;
        continue;
      }
      const c = String.fromCodePoint(data.codePointAt(i));
      i += c.length;
      if (this.mode === 1) this.key(c);
      else this.edit(c);
    }
  }

  key(c) {
    if (c === '\r' || c === '\n') {
      this.onKey('\n');
      return;
    }
    if (c === '\x04') {
      this.onEnd();
      return;
    }
    if (c >= ' ' && c !== '\x7f') this.put(c);
    this.onKey(c);
  }

  begin() {
    if (this.editing) return;
    this.editing = true;
    const buffer = this.term.buffer.active;
    this.startColumn = buffer.cursorX;
    const row = buffer.getLine(buffer.cursorY + buffer.baseY);
    this.prompt = row ? row.translateToString(false, 0, this.startColumn) : '';
  }

  edit(c) {
    this.begin();
    switch (c) {
      case '\r':
      case '\n': {
        const line = this.line;
        this.moveTo(this.line.length);
        this.put('\r\n');
        this.line = '';
        this.cursor = 0;
        this.editing = false;
        // The history keeps the queries typed at the prompt, not the
        // answers to More ? and the like.
        if (this.prompt.endsWith('?-') && line.trim() &&
            this.history[this.history.length - 1] !== line) {
          this.history.push(line);
          if (this.history.length > HISTORY_SIZE) this.history.shift();
          saveHistory(this.history);
        }
        this.historyAt = this.history.length;
        this.draft = '';
        this.onLine(line + '\n', this.prompt);
        return;
      }
      case '\x7f':
      case '\b':
        if (this.cursor > 0) this.replace(this.cursor - 1, this.cursor, '');
        return;
      case '\x04':
        if (this.line === '') {
          this.editing = false;
          this.onEnd();
        } else if (this.cursor < this.line.length) {
          this.replace(this.cursor, this.cursor + 1, '');
        }
        return;
      case '\x15':  // Ctrl-U: the whole line goes
        this.replace(0, this.line.length, '');
        return;
      case '\x01':  // Ctrl-A, Ctrl-E: start and end of the line
        this.moveTo(0);
        return;
      case '\x05':
        this.moveTo(this.line.length);
        return;
      default:
        if (c >= ' ' || c === '\t') this.replace(this.cursor, this.cursor, c);
    }
  }

  escape(sequence) {
    this.begin();
    switch (sequence) {
      case '\x1b[D': case '\x1bOD':
        this.moveTo(Math.max(0, this.cursor - 1));
        break;
      case '\x1b[C': case '\x1bOC':
        this.moveTo(Math.min(this.line.length, this.cursor + 1));
        break;
      case '\x1b[H': case '\x1bOH': case '\x1b[1~':
        this.moveTo(0);
        break;
      case '\x1b[F': case '\x1bOF': case '\x1b[4~':
        this.moveTo(this.line.length);
        break;
      case '\x1b[3~':
        if (this.cursor < this.line.length)
          this.replace(this.cursor, this.cursor + 1, '');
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

  recall(step) {
    const at = this.historyAt + step;
    if (at < 0 || at > this.history.length) return;
    if (this.historyAt === this.history.length) this.draft = this.line;
    this.historyAt = at;
    const text = at === this.history.length ? this.draft : this.history[at];
    this.replace(0, this.line.length, text);
  }

  // Screen position of a place in the line being edited.
  place(offset) {
    const columns = this.term.cols;
    const at = this.startColumn + [...this.line.slice(0, offset)].length;
    return { row: Math.floor(at / columns), column: at % columns };
  }

  moveTo(offset) {
    const from = this.place(this.cursor);
    const to = this.place(offset);
    let moves = '';
    if (to.row < from.row) moves += '\x1b[' + (from.row - to.row) + 'A';
    if (to.row > from.row) moves += '\x1b[' + (to.row - from.row) + 'B';
    moves += '\r';
    if (to.column > 0) moves += '\x1b[' + to.column + 'C';
    this.put(moves);
    this.cursor = offset;
  }

  // Replaces the text between two places and redraws the rest of the line.
  replace(from, to, text) {
    this.moveTo(from);
    this.line = this.line.slice(0, from) + text + this.line.slice(to);
    this.put(this.line.slice(from) + '\x1b[J');
    // The cursor is now after the line; a line that fills the last column
    // leaves it waiting to wrap, which a space and a carriage return settle.
    const after = this.place(this.line.length);
    if (after.column === 0 && this.line.length > 0) this.put(' \r');
    this.cursor = this.line.length;
    this.moveTo(from + text.length);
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
