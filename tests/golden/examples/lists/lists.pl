/* List utilities. A list is written (a b c); (H|T) splits it into its
   first element H and the rest T; () is the empty list.
   Try: (append X Y (a b)), (reverse (a b c) R), (len (a b c) N),
   (nrev (1 2 3) R), (member X (a b)), (last (a b c) L), (nth 2 (a b c) E). */

((append () L L))
((append (H|T) L (H|R)) (append T L R))

/* Naive reverse: reverse the tail, then append the head at the end. */
((nrev () ()))
((nrev (H|T) R) (nrev T RT) (append RT (H) R))

/* Reverse with an accumulator: one pass over the list. */
((reverse L R) (rev L () R))
((rev () A A))
((rev (H|T) A R) (rev T (H|A) R))

((member X (X|T)))
((member X (H|T)) (member X T))

/* There is no arithmetic syntax: iplus adds two integers. */
((len () 0))
((len (H|T) N) (len T M) (iplus M 1 N))

((last (X) X) cut)
((last (H|T) X) (last T X))

((nth 1 (X|T) X) cut)
((nth N (H|T) X) (iminus N 1 M) (nth M T X))
