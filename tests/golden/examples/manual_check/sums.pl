/* Sums and averages of lists of integers. */
((sum () 0))
((sum (H|T) S) (sum T S1) (iplus H S1 S))
((average L A) (summ L S) (length L N) (idiv S N A))
((length () 0))
((length (_|T) N) (length T M) (iplus M 1))
(bright X) (colour X)
((report L) (average L A) (display A) nl)
