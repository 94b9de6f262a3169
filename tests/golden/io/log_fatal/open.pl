(p a)
/* never closed
