(q a)
(q | b c)
