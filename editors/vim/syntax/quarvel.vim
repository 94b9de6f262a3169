" Vim syntax file
" Language: Quarvel (a Prolog dialect in parenthesised list syntax)
"
" The reader's rules: a comment runs from /* to */, does not nest and is
" removed wherever it stands, inside a string too. A name runs until a
" blank, a parenthesis, a double quote or a vertical bar, so x=y, n-1 and
" a.b are single names. A name that begins with a lower-case letter is an
" atom, one that begins with an upper-case letter or _ a variable. A number
" is a sign or a digit followed by digits and points: no point makes an
" integer, one point a real, more a bad token. A string stands between
" double quotes, and a doubled quote stands for one quote.

if exists("b:current_syntax")
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syn case match
" Word characters are those a name may hold, so that a builtin's name is
" recognised only as a whole name.
syn iskeyword 33,35-39,42-123,125-126,128-255

" Anything a token may not start with (punctuation where a term is
" expected) is an error; a name or a number holds such characters freely.
syn match quarvelError /[^[:space:][:alnum:]()"|_+-]/

" Names and variables end at a blank, a parenthesis, a quote, a bar or the
" start of a comment.
syn match quarvelAtom /\l\%([^[:space:]()"|/]\|\/\*\@!\)*/
syn match quarvelVariable /[[:upper:]_]\%([^[:space:]()"|/]\|\/\*\@!\)*/

syn match quarvelInteger /[+-]\=\d\+\ze\%([^0-9.]\|$\)/
syn match quarvelReal /\%([+-]\=\d\+\.\d*\|[+-]\.\d*\)\ze\%([^0-9.]\|$\)/
syn match quarvelBadNumber /[+-]\=[0-9.]*\.[0-9.]*\.[0-9.]*/

syn keyword quarvelBuiltin tell telling seeing told display writes nl put fail
syn keyword quarvelBuiltin abort quit repeat gennum cut consult see seen
syn keyword quarvelBuiltin listing trace notrace suspend_trace resume_trace
syn keyword quarvelBuiltin reverse_trace_mode no_reverse_trace_mode logging
syn keyword quarvelBuiltin nologging integer atom interned var nonvar atomic
syn keyword quarvelBuiltin real string builtin string_from string_length
syn keyword quarvelBuiltin string_nth string_concat string_suffix rplus rless
syn keyword quarvelBuiltin iplus iminus imult iless ileq imodify body_clause
syn keyword quarvelBuiltin first_clause next_clause var_offset var_name
syn keyword quarvelBuiltin first_predicate next_predicate asserta assertz
syn keyword quarvelBuiltin temp_asserta temp_assertz remove_clause clean_temp
syn keyword quarvelBuiltin read read_word get clock n_unifications space_left
syn keyword quarvelBuiltin rand newint

" The first element of a list, when it is a name, is the functor of a
" compound term or the predicate of a goal.
syn match quarvelOpen /(/ nextgroup=quarvelBuiltin,quarvelFunctor skipwhite skipnl skipempty
syn match quarvelClose /)/
syn match quarvelFunctor /\l\%([^[:space:]()"|/]\|\/\*\@!\)*/ contained
syn match quarvelBar /|/

syn match quarvelQuoteEscape /""/ contained
" With matchgroup, the quotes that open and close a string are not searched
" for a doubled quote: "" is the empty string.
syn region quarvelString matchgroup=quarvelString start=/"/ skip=/""/ end=/"/ contains=quarvelQuoteEscape,quarvelComment
syn region quarvelComment start=+/\*+ end=+\*/+ contains=@Spell,quarvelTodo
syn keyword quarvelTodo TODO FIXME XXX contained

" Strings and comments may span lines, and programs are short: read from the
" start of the file.
syn sync fromstart

hi def link quarvelComment     Comment
hi def link quarvelTodo        Todo
hi def link quarvelString      String
hi def link quarvelQuoteEscape SpecialChar
hi def link quarvelInteger     Number
hi def link quarvelReal        Float
hi def link quarvelBadNumber   Error
hi def link quarvelError       Error
hi def link quarvelVariable    Identifier
hi def link quarvelBuiltin     Statement
hi def link quarvelFunctor     Function
hi def link quarvelBar         Delimiter

let b:current_syntax = "quarvel"

let &cpo = s:cpo_save
unlet s:cpo_save
