((deep 0) (iplus a 1 X))
((deep N) (iminus N 1 M) (deep M))
