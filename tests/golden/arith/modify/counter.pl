/* a counter kept in a fact, and numbers changed in place */
(counter 0)
((bump) (counter N) (iplus N 1 M) (imodify N M))
(slot a 1)
(slot b 2)
((seed S) (same S 10))
(same X X)
