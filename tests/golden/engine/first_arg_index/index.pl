/* A predicate whose clauses mix every kind of first argument: atoms,
   integers, strings, reals, lists and variables, so that a goal's
   candidates run through several runs of constant clauses between
   clauses with a variable first. */
(k a 1)
(k 7 2)
(k "s" 3)
(k (x y) 4)
(k a 5)
((k X 6) (atom X))
(k 7 7)
(k 2.5 8)
(k b 9)
(k X a 10)
(k a 11)
(k (a|T) 12)
(k 7 13)
(k X 14)
(k a 15)
(k "t" 16)

((all K) (k K N) (display N) (writes " ") fail)
((all K) nl)

/* The chain changes while a goal runs over it: each answer adds a clause
   at the end, at the front or in the middle, or takes one out. */
(g a 1)
(g b 2)
(g a 3)
(g c 4)
((grow) (g a N) (display N) (writes " ") (iless N 6) (iplus N 2 M)
  (assertz (g a M)) fail)
((grow) nl)
((front) (g a N) (display N) (writes " ") (iless N 20) (iplus N 10 M)
  (asserta (g X M)) fail)
((front) nl)
((middle) (g c N) (display N) (writes " ") (iless N 30) (iplus N 10 M)
  (asserta (g c M) 2) fail)
((middle) nl)
(h a 1)
(h b 2)
(h a 3)
(h a 4)
(h a 5)
((takes) (h a N) (display N) (writes " ") (remove_nth 1) fail)
((takes) nl)

/* Clause number I of c, and its first argument rewritten. */
((nth I P C) (first_clause P F) (nth_from I F C))
((nth_from 1 C C) cut)
((nth_from I C D) (next_clause C N) (iminus I 1 J) (nth_from J N D))
((remove_nth I) (nth I h C) (remove_clause C))
((set_key I V) (nth I c C) (body_clause C ((c K _))) (imodify K V))

/* The keys of c change while a goal runs over it. */
(c 1 one)
(c 2 two)
(c 1 uno)
(c 3 three)
(c 1 eins)
((relabel) (c 1 W) (display W) (writes " ") (relabel_after W) fail)
((relabel) nl)
((relabel_after one) (set_key 4 1) (set_key 3 2) (set_key 1 5))
((relabel_after _))
((keys) (c K W) (display (K W)) (writes " ") fail)
((keys) nl)
((counter) (c 2 W) (display W) (imodify 0 5) nl cut)

/* Temporary clauses among the permanent ones, dropped while a goal runs
   over them. */
((temps) (temp_assertz (k zz 20)) (temp_assertz (k zz 21))
  (temp_asserta (k zz 19)) (all zz))
((drop_temps) (k zz N) (display N) (writes " ") clean_temp fail)
((drop_temps) nl)
