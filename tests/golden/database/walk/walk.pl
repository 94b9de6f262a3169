/* a small program, and a printer that lists every clause by walking
   the database; variables are shown as (v N) by their numbers */
(scratch 1)
(likes mary wine)
((likes john X) (likes X wine))
((sunny))
(rainy)
((print_program) (first_predicate P) (print_from P))
((print_from P) (print_clauses P) (next_predicate P Q) cut (print_from Q))
((print_from P))
((print_clauses P) (first_clause P C) (print_chain C))
((print_clauses P))
((print_chain C) (body_clause C L) (name_vars L) (display L) nl
  (next_clause C D) cut (print_chain D))
((print_chain C))
((name_vars T) (var T) cut (var_offset T N) (eq T (v N)))
((name_vars (H | T)) cut (name_vars H) (name_vars T))
(name_vars T)
((eq X X))
