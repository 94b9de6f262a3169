/* A long failure-driven loop that exercises the whole engine: naive
   reverse, output to a file, temporary clauses added, read back, removed
   and dropped. Each run is undone by backtracking, so the zones stay as
   they were however many runs are made. */
((soak N) (tell "soak.out") (tell "user") (gennum I N) (imult I 100 B) (soak_block B N) cut)
((soak_block B N) (ileq N B))
((soak_block B N) (iless B N) (gennum J 99) (iplus B J R) (iless R N) (soak_run R) fail)
((soak_run R) (data L) (nrev L Rev) (remember R Rev) (report R) cut)
((remember R Rev) (temp_assertz (kept R Rev)) (first_clause kept C) (body_clause C ((kept R2 Rev2))) (string_from R2 S) (string_length S _) (remove_clause C) (temp_asserta (kept R2 Rev2)) clean_temp)
((report R) (iless R 3) (tell "soak.out") (display R) nl (tell "user"))
(report _)
((total N S) (soak N) (n_unifications S))
(data (1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30))
(nrev () ())
((nrev (H|T) R) (nrev T RT) (app RT (H) R))
(app () L L)
((app (H|T) L (H|R)) (app T L R))
