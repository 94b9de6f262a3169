/* state kept in the database: a counter replaced on each bump, a counter
   changed in place, and a memo table of Fibonacci numbers */
(counter 0)
((bump N) (first_clause counter C) (body_clause C ((counter Old)))
  (remove_clause C) (iplus Old 1 N) (assertz (counter N)))
((reset) (first_clause counter C) (remove_clause C) (assertz (counter 0)))
(hits 0)
((hit N) (hits Old) (iplus Old 1 N) (imodify Old N))
((fib N F) (memo N F) cut)
((fib N F) (iless N 2) cut (eq F N))
((fib N F) (iminus N 1 A) (iminus N 2 B) (fib A FA) (fib B FB)
  (iplus FA FB F) (assertz (memo N F)))
((eq X X))
