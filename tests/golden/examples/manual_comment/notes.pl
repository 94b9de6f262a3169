(note one)
/* the comment below is never closed
(note two)
