" Quarvel: comments, word characters and the indentation of nested lists.
if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1

setlocal comments=s1:/*,mb:*,ex:*/
setlocal commentstring=/*\ %s\ */
setlocal formatoptions-=t formatoptions+=croql
" A name holds any character but a blank, a parenthesis, a quote or a bar.
setlocal iskeyword=33,35-39,42-123,125-126,128-255
" Lines in an open list line up under its second element, as Lisp's do.
setlocal lisp
setlocal lispwords=
setlocal matchpairs=(:)

let b:undo_ftplugin = "setlocal comments< commentstring< formatoptions< iskeyword< lisp< lispwords< matchpairs<"
