/* permanent clauses that temporary ones are mixed with, and probes of
   clause references that outlive clean_temp */
(colour red)
((check_dead C) (body_clause C L) cut (display alive) nl)
((check_dead C) (next_clause C D) cut (display alive) nl)
((check_dead C) (remove_clause C) cut (display alive) nl)
((check_dead C) (display dead) nl)
((try_bad C) (temp_asserta ((X a)) 1))
((try_bad C) (remove_clause C))
((try_bad C) (display safe) nl)
(s 1)
(s 2)
