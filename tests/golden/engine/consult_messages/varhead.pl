(s 1)
((X a) b)
(s 2)
