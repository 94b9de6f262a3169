(a b)
/* this comment
   is never closed
(c d)
