/* File input and output with tell and see.
   (save_squares 5) writes the facts (square 1 1) ... (square 5 25) to
   the file squares.pl, one per line; (sum_file "squares.pl" S) reads
   them back with read and adds up the squares; (consult "squares.pl")
   loads them as clauses. (copy_words "words.txt") reads a file word by
   word with read_word and writes the words back, one per line. */

((save_squares N) (tell "squares.pl") (write_squares N) told)
((write_squares N) (gennum I N) (ileq 1 I) (imult I I S)
                   (display (square I S)) nl fail)
((write_squares N))

/* read fails at the end of the file; seen closes it and returns to the
   console. */
((sum_file F S) (see F) (sum_terms 0 S) seen)
((sum_terms A S) (read T) cut (add_term T A A1) (sum_terms A1 S))
((sum_terms S S))
((add_term (square I Q) A S) (iplus A Q S))

((copy_words F) (see F) (copy_loop) seen)
((copy_loop) (read_word W) cut (writes W) nl (copy_loop))
((copy_loop))
