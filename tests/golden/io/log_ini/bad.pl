(p a)
(p b c
  + ) (p c)
