" Checks the Vim syntax and file-type detection of editors/vim. Run from the
" repository's root:
"   vim -es -N -u NONE -i NONE -S tests/editors/vim_test.vim
" Writes each fault to the file named by $QUARVEL_VIM_RESULT and exits with
" status 1 when there is one (tests/editors/vim.sh runs it so).
set nocompatible
let s:root = getcwd()
let &runtimepath = s:root . '/editors/vim,' . &runtimepath
filetype plugin on
syntax on

let s:faults = []
let s:groups = {
      \ 'comment': ['quarvelComment'], 'string': ['quarvelString'],
      \ 'escape': ['quarvelQuoteEscape'], 'integer': ['quarvelInteger'],
      \ 'real': ['quarvelReal'], 'variable': ['quarvelVariable'],
      \ 'builtin': ['quarvelBuiltin'], 'functor': ['quarvelFunctor'],
      \ 'bar': ['quarvelBar'], 'error': ['quarvelBadNumber', 'quarvelError'],
      \ 'none': ['', 'quarvelAtom']}

" The syntax group at each character of every token of expected.txt.
execute 'edit ' . fnameescape(s:root . '/tests/editors/sample.qv')
if &filetype !=# 'quarvel'
  call add(s:faults, 'sample.qv: file type "' . &filetype . '"')
endif
for s:row in readfile(s:root . '/tests/editors/expected.txt')
  if s:row =~# '^#' || s:row ==# ''
    continue
  endif
  let [s:line, s:nth, s:class; s:rest] = split(s:row, ' ', 1)
  let s:token = join(s:rest, ' ')
  let s:col = -1
  for s:k in range(str2nr(s:nth))
    let s:col = stridx(getline(s:line), s:token, s:col + 1)
  endfor
  if s:col < 0
    call add(s:faults, s:row . ': token not in line ' . s:line)
    continue
  endif
  for s:c in range(s:col + 1, s:col + len(s:token))
    let s:group = synIDattr(synID(s:line, s:c, 1), 'name')
    if index(s:groups[s:class], s:group) < 0
      call add(s:faults, s:row . ': column ' . s:c . ' is "' . s:group . '"')
      break
    endif
  endfor
endfor

" The example programs and the benchmarks are sound programs: no character
" of theirs is marked as an error.
for s:file in glob(s:root . '/examples/*.pl', 0, 1) + glob(s:root . '/bench/*/*.pl', 0, 1)
  execute 'edit! ' . fnameescape(s:file)
  for s:l in range(1, line('$'))
    for s:c in range(1, len(getline(s:l)))
      if synIDattr(synID(s:l, s:c, 1), 'name') =~# 'Error\|BadNumber'
        call add(s:faults, fnamemodify(s:file, ':.') . ':' . s:l . ':' . s:c . ' is marked as an error')
        break
      endif
    endfor
  endfor
endfor

" Indentation: a line in an open list lines up under the list's second
" element; when nothing follows the first element on the list's line, two
" columns in from the parenthesis after a name, and under a list.
let s:indent_cases = [
      \ [['((animal A) (mammal)', '(carnivore))'], 12],
      \ [['((identify)', '(writes "x"))'], 1],
      \ [['(f', 'X)'], 2],
      \ [['(f (g a', 'b))'], 6]]
for [s:lines, s:want] in s:indent_cases
  enew!
  setfiletype quarvel
  call setline(1, s:lines)
  normal! 2G==
  if indent(2) != s:want
    call add(s:faults, 'indent of ' . string(s:lines) . ': ' . indent(2) . ', not ' . s:want)
  endif
endfor

" File types: the suffix .qv, and a .pl file that starts with a list after
" its comments; other .pl files keep Vim's own choice.
let s:scratch = tempname()
call mkdir(s:scratch)
let s:detect_cases = [
      \ ['a.qv', ['(p a)'], 'quarvel'],
      \ ['b.pl', ['/* family', '   facts */', '', '(parent tom bob)'], 'quarvel'],
      \ ['c.pl', ['#!/usr/bin/perl', 'print "hi\n";'], 'perl'],
      \ ['d.pl', [':- module(d, []).', 'parent(tom, bob).'], 'prolog'],
      \ ['e.pl', ['/* vim: set ft=quarvel: */', 'foo(bar).'], 'quarvel']]
set modeline
for [s:name, s:lines, s:want] in s:detect_cases
  call writefile(s:lines, s:scratch . '/' . s:name)
  execute 'edit! ' . fnameescape(s:scratch . '/' . s:name)
  if &filetype !=# s:want
    call add(s:faults, s:name . ': file type "' . &filetype . '", not ' . s:want)
  endif
endfor
execute 'edit! ' . fnameescape(s:root . '/examples/family.pl')
if &filetype !=# 'quarvel'
  call add(s:faults, 'examples/family.pl: file type "' . &filetype . '"')
endif
call delete(s:scratch, 'rf')

call writefile(s:faults, $QUARVEL_VIM_RESULT)
if empty(s:faults)
  qall!
endif
cquit!
