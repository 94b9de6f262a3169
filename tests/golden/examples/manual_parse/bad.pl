(ok one)
((X a) b)
(ok two)
