/* The N-queens puzzle: place N queens on an N by N board so that no two
   share a row, a column or a diagonal. A solution is a list of N column
   numbers, one per row. (queens 4 Q) gives the solutions one by one;
   (solve 8) draws the first solution for eight queens.
   The method is generate and test: each permutation of 1 .. N puts one
   queen in every row and every column, and safe rejects the permutations
   with two queens on a diagonal. */

((queens N Qs) (range 1 N Ns) (permutation Ns Qs) (safe Qs))

/* range gives the list of the integers from M to N. */
((range N N (N)) cut)
((range M N (M|Ns)) (iless M N) (iplus M 1 M1) (range M1 N Ns))

((permutation () ()))
((permutation L (H|T)) (select H L R) (permutation R T))

/* select takes one element out of a list, leaving the others. */
((select X (X|T) T))
((select X (H|T) (H|R)) (select X T R))

((safe ()))
((safe (Q|Qs)) (noattack Q Qs 1) (safe Qs))

/* A queen D rows below Q attacks it on a diagonal when their columns
   differ by D. */
((noattack Q () D))
((noattack Q (Q1|Qs) D) (iminus Q1 Q Up) (different Up D)
                        (iminus Q Q1 Down) (different Down D)
                        (iplus D 1 D1) (noattack Q Qs D1))

((different X X) cut fail)
((different X Y))

/* Drawing a board: Q for a queen, a point for an empty square. */
((solve N) (queens N Qs) cut (board Qs N))
((board () N) cut)
((board (Q|Qs) N) (row 1 N Q) nl (board Qs N))
((row C N Q) (iless N C) cut)
((row C N Q) (square C Q) (iplus C 1 C1) (row C1 N Q))
((square Q Q) cut (writes " Q"))
((square C Q) (writes " ."))
