// The editor's highlighter, a stream tokenizer that reads the text as the
// interpreter's reader does: a comment runs from "/*" to "*/" wherever it
// stands, inside a string too (the string goes on after it); a string's
// only escape is a doubled quote (a backslash is a character like any
// other); a name runs until a blank, a parenthesis, a quote, a bar or a
// comment. The name after an opening parenthesis is the list's head (a
// builtin or a functor). Depends on nothing, so that tests/editors runs it
// on the sample file as it runs the other editors' grammars.
//
// Each token's class is one of: comment, string, escape (a doubled quote),
// integer, real, variable, builtin, functor, bar, error, paren, or null (a
// plain atom, blanks).

export const BUILTINS = new Set(('tell telling seeing told display writes nl put fail abort ' +
  'quit repeat gennum cut consult see seen listing trace notrace suspend_trace resume_trace ' +
  'reverse_trace_mode no_reverse_trace_mode logging nologging integer atom interned var ' +
  'nonvar atomic real string builtin string_from string_length string_nth string_concat ' +
  'string_suffix rplus rless iplus iminus imult iless ileq imodify body_clause first_clause ' +
  'next_clause var_offset var_name first_predicate next_predicate asserta assertz ' +
  'temp_asserta temp_assertz remove_clause clean_temp read read_word get clock ' +
  'n_unifications space_left rand newint').split(' '));

// A name's characters: anything but a blank, a parenthesis, a quote, a bar,
// and a "/" that opens a comment.
const NAME_REST = /^(?:[^\s()"|/]|\/(?!\*))*/;

export const quarvelTokens = {
  name: 'quarvel',
  startState: () => ({ inString: false, inComment: false, head: false }),
  copyState: (s) => ({ ...s }),
  token(stream, state) {
    if (stream.sol()) state.head = false;
    if (state.inComment) {
      const end = stream.string.indexOf('*/', stream.pos);
      if (end < 0) {
        stream.skipToEnd();
      } else {
        stream.pos = end + 2;
        state.inComment = false;
      }
      return 'comment';
    }
    if (stream.match('/*')) {
      state.inComment = true;
      return 'comment';
    }
    if (state.inString) {
      if (stream.match('""')) return 'escape';
      if (stream.eat('"')) {
        state.inString = false;
        return 'string';
      }
      // Up to the next quote or comment.
      while (!stream.eol() && stream.peek() !== '"' && !stream.match('/*', false)) stream.next();
      return 'string';
    }
    if (stream.eatSpace()) return null;
    const head = state.head;
    state.head = false;
    if (stream.eat('"')) {
      state.inString = true;
      return 'string';
    }
    if (stream.eat('(')) {
      state.head = true;
      return 'paren';
    }
    if (stream.eat(')')) return 'paren';
    if (stream.eat('|')) return 'bar';
    if (stream.match(/^[+-]?[0-9]*\.[0-9]*\.[0-9.]*/)) return 'error';
    if (stream.match(/^(?:[+-]?[0-9]+\.[0-9]*|[+-]\.[0-9]*)(?![0-9.])/)) return 'real';
    if (stream.match(/^[+-]?[0-9]+(?![0-9.])/)) return 'integer';
    if (stream.match(/^[A-Z_]/)) {
      stream.match(NAME_REST);
      return 'variable';
    }
    if (stream.match(/^[a-z]/)) {
      stream.match(NAME_REST);
      const name = stream.current();
      if (BUILTINS.has(name)) return 'builtin';
      return head ? 'functor' : null;
    }
    if (stream.match(/^[^\s\w()"|+-]/)) return 'error';
    stream.next();
    return null;
  },
  languageData: { commentTokens: { block: { open: '/*', close: '*/' } } },
};
