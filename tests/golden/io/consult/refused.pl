(p x)
(3 a)
(p y)
