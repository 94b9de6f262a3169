(p a1)
(p a2)
