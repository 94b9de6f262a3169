// The worker's side of the search tree: takes the interpreter's port
// events (the module's onPort, host/prweb.h) and posts them to the page
// in batches, as messages { type: 'ports', events, capped, final }. A batch
// goes when it is large, when it is old, and whenever the interpreter is
// about to wait for input (final), so that the page has every port of a
// step before the step's key is asked. A final batch tells how long the
// interpreter ran from the first port after the last wait (ran, in ms).
//
// After `cap` attempts in one query (or EVENTS_PER_ATTEMPT times as many
// events: a goal may try many clauses) the page wants no more: the batch
// says capped, and onPort answers 1, which stops the events (and the trace
// of a query run as a tree). The query's answer is still told.
const BATCH_EVENTS = 400;
const BATCH_MS = 40;
const EVENTS_PER_ATTEMPT = 50;
const QUERY = 0;
const CALL = 1;
const REDO = 5;
const AGAIN = 6;
const ANSWER = 10;

export class PortEvents {
  constructor(post, cap) {
    this.post = post;
    this.cap = cap > 0 ? cap : 2000;
    this.events = [];
    this.attempts = 0;       // of this query
    this.told = 0;           // events of this query
    this.capped = false;
    this.cappedTold = false;
    this.since = 0;          // performance.now() of the batch's first event
    this.treeNext = false;   // the next query read runs as a tree
    this.unsettled = false;  // batches went since the last final one
    this.running = false;    // ports came since the last wait, from runStart
    this.runStart = 0;
    this.take = this.take.bind(this);
  }

  take(port, body, cell, upBody, upCell, text, file, line) {
    if (port === QUERY) {
      this.attempts = 0;
      this.told = 0;
      this.capped = false;
      this.cappedTold = false;
    } else if (port !== ANSWER) {
      if (this.capped) return 1;
      const attempt = port === CALL || port === REDO || port === AGAIN;
      if ((attempt && this.attempts === this.cap) ||
          this.told === this.cap * EVENTS_PER_ATTEMPT) {
        this.capped = true;
        this.flush(false);
        return 1;
      }
      if (attempt) this.attempts++;
      this.told++;
    }
    if (this.events.length === 0) this.since = performance.now();
    if (!this.running) {
      this.running = true;
      this.runStart = this.since;
    }
    this.events.push([port, body, cell, upBody, upCell, text, file, line]);
    if (this.events.length >= BATCH_EVENTS ||
        performance.now() - this.since >= BATCH_MS)
      this.flush(false);
    return 0;
  }

  // Posts the batch; a final one also when batches went since the last.
  flush(final) {
    if (this.events.length === 0 && !(final && this.unsettled) &&
        this.capped === this.cappedTold)
      return;
    const message = { type: 'ports', events: this.events, capped: this.capped, final };
    if (final) {
      message.ran = performance.now() - this.runStart;
      this.running = false;
    }
    this.post(message);
    this.events = [];
    this.cappedTold = this.capped;
    this.unsettled = !final;
  }

  // Asked by the interpreter once a query has been read.
  treeQuery() {
    const tree = this.treeNext;
    this.treeNext = false;
    return tree;
  }
}
