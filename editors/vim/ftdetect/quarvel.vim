" Quarvel files: the suffix .qv, and a .pl file whose first character other
" than blanks and /* */ comments is an opening parenthesis (a Perl script or
" a standard Prolog file does not start with a list).
autocmd BufNewFile,BufRead *.qv setfiletype quarvel
autocmd BufRead *.pl call s:QuarvelDetect()

function! s:QuarvelDetect() abort
  let text = join(getline(1, min([line('$'), 200])), "\n")
  let text = substitute(text, '\_s*\%(/\*\_.\{-}\*/\_s*\)*', '', '')
  if text =~# '^('
    set filetype=quarvel
  endif
endfunction
