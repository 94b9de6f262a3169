/* a predicate whose constant clause comes before its list clause, as the
   chain is changed around them */
(len () 0)
((len (H|T) N) (len T M) (iplus M 1 N))
