/* A counter kept in a fact: imodify changes the stored number. */
(counter 0)
((bump N) (counter N) (iplus N 1 M) (imodify N M))

/* Factorial, with one builtin per arithmetic step. */
((fact 0 1) cut)
((fact N F) (iminus N 1 M) (fact M G) (imult N G F))
