// The program editor (CodeMirror 6) with a small highlighter for the list
// dialect: comments, strings, numbers, variables and parentheses.
import { EditorView, basicSetup } from 'codemirror';
import { keymap } from '@codemirror/view';
import { StreamLanguage } from '@codemirror/language';

const dialect = StreamLanguage.define({
  name: 'quarvel',
  startState: () => ({ comment: false }),
  token(stream, state) {
    if (state.comment) {
      if (stream.skipTo('*/')) {
        stream.pos += 2;
        state.comment = false;
      } else {
        stream.skipToEnd();
      }
      return 'comment';
    }
    if (stream.eatSpace()) return null;
    if (stream.match('/*')) {
      state.comment = true;
      return 'comment';
    }
    if (stream.match(/^"([^"\\]|\\.)*"?/)) return 'string';
    if (stream.match(/^-?[0-9]+(\.[0-9]+)?/)) return 'number';
    if (stream.match(/^[A-Z_][A-Za-z0-9_]*/)) return 'variableName';
    if (stream.match(/^[()|]/)) return 'bracket';
    if (stream.match(/^[^\s()|"]+/)) return 'atom';
    stream.next();
    return null;
  },
  blockCommentStart: '/*',
  blockCommentEnd: '*/',
});

export function makeEditor(parent, { onSave, onChange }) {
  let savedText = '';
  let wasChanged = false;
  const view = new EditorView({
    parent,
    extensions: [
      keymap.of([{ key: 'Mod-s', preventDefault: true,
                   run: () => { onSave(); return true; } }]),
      basicSetup,
      dialect,
      EditorView.updateListener.of((update) => {
        if (!update.docChanged) return;
        const now = view.state.doc.toString() !== savedText;
        if (now !== wasChanged) onChange((wasChanged = now));
      }),
    ],
  });
  return {
    view,
    text: () => view.state.doc.toString(),
    load(text) {
      savedText = text;
      view.dispatch({ changes: { from: 0, to: view.state.doc.length,
                                 insert: text } });
      onChange((wasChanged = false));
    },
    saved() {
      savedText = view.state.doc.toString();
      onChange((wasChanged = false));
    },
    changed: () => view.state.doc.toString() !== savedText,
  };
}
