/* sums through a rule, so an error shows its ancestors */
((sum3 A B C S) (iplus A B T) (iplus T C S))
