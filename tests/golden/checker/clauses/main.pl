/* Mistakes the reader accepts and the interpreter finds late or never. */
((sum () 0))
((sum (H|T) S) (sum T S1) (iplus H S1 S))
((average L A) (summ L S) (length L N) (iplus S N A))
(bright X) (colour X)
((add A B) (iplus A B))
((show X) (display X 1 2) nl)
(clock 7 30)
foo
(3 a)
((r X) | T)
((k X) (3) ((x)) Y (display X))
/* Asserted and consulted predicates are defined; a literal consult is
   read relative to this file's folder. */
((remember X) (assertz (known X)) (temp_asserta ((fresh X) (known X))))
((ask X) (known X) (fresh X))
((forget) (asserta (nl)))
((load) (consult "lib/helpers.pl") (helper 1) (consult missing.pl))
((length () 0))
((length (_|T) N) (length T M) (iplus M 1 N))
((size L) (length L))
