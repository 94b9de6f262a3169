/* Each call stores one more clause in the heap, for good. */
((fill N) (assertz (item N)) (iplus N 1 M) (fill M))
