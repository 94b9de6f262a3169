// The program editor (CodeMirror 6), with the highlighter of highlight.js
// (its classes styled in style.css, light and dark) and markers for the
// diagnostics of a file: the checker's, as the user types, and the parse
// errors of its last consult.
import { EditorView, basicSetup } from 'codemirror';
import { keymap } from '@codemirror/view';
import { StreamLanguage, syntaxHighlighting } from '@codemirror/language';
import { tags, tagHighlighter } from '@lezer/highlight';
import { setDiagnostics } from '@codemirror/lint';
import { quarvelTokens } from './highlight.js';

// The classes go to CodeMirror under names of their own ("q" before each):
// some of them are names CodeMirror already takes in another sense.
const dialect = StreamLanguage.define({
  ...quarvelTokens,
  token: (stream, state) => {
    const kind = quarvelTokens.token(stream, state);
    return kind && 'q' + kind;
  },
  tokenTable: {
    qcomment: tags.blockComment, qstring: tags.string, qescape: tags.escape,
    qinteger: tags.integer, qreal: tags.float, qvariable: tags.variableName,
    qbuiltin: tags.keyword, qfunctor: tags.function(tags.variableName),
    qbar: tags.separator, qerror: tags.invalid, qparen: tags.paren,
  },
});

const classes = tagHighlighter([
  { tag: tags.blockComment, class: 'q-comment' },
  { tag: tags.string, class: 'q-string' },
  { tag: tags.escape, class: 'q-escape' },
  { tag: [tags.integer, tags.float], class: 'q-number' },
  { tag: tags.variableName, class: 'q-variable' },
  { tag: tags.keyword, class: 'q-builtin' },
  { tag: tags.function(tags.variableName), class: 'q-functor' },
  { tag: tags.separator, class: 'q-bar' },
  { tag: tags.invalid, class: 'q-error' },
]);

export function makeEditor(parent, { onSave, onChange, onEdit }) {
  let savedText = '';
  let wasChanged = false;
  const view = new EditorView({
    parent,
    extensions: [
      keymap.of([{ key: 'Mod-s', preventDefault: true,
                   run: () => { onSave(); return true; } }]),
      basicSetup,
      dialect,
      syntaxHighlighting(classes),
      EditorView.contentAttributes.of({ 'aria-label': 'Program editor' }),
      EditorView.updateListener.of((update) => {
        if (!update.docChanged) return;
        const now = view.state.doc.toString() !== savedText;
        if (now !== wasChanged) onChange((wasChanged = now));
        if (onEdit) onEdit();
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
    // Markers at lines: [{ line (from 1), message, severity }].
    mark(list) {
      const doc = view.state.doc;
      const diagnostics = [];
      for (const d of list) {
        if (!(d.line >= 1)) continue;
        const line = doc.line(Math.min(d.line, doc.lines));
        const from = d.column ? Math.min(line.from + d.column - 1, line.to) : line.from;
        diagnostics.push({ from, to: Math.max(from, d.column ? Math.min(from + 1, line.to) : line.to),
                           severity: d.severity || 'error', message: d.message,
                           source: d.source });
      }
      view.dispatch(setDiagnostics(view.state, diagnostics));
    },
  };
}
