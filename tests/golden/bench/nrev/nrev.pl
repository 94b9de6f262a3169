/* nrev -- naive reverse of a 30-element list: one run is 496 logical
   inferences (31 calls of nrev, 465 of app).  (bench N) does N runs;
   (check) displays the result of one run.  See bench/README.md. */
((bench N) (gennum I N) (imult I 10000 B) (bench_block B N) cut)
((bench_block B N) (ileq N B))
((bench_block B N) (iless B N) (gennum J 99) (imult J 100 E1) (iplus B E1 C) (iless C N) (gennum K 99) (iplus C K R) (iless R N) bench_run fail)
((bench_run) run cut)
((run) (data L) (nrev L _))
((check) (data L) (nrev L R) cut (display R) nl)
(data (1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30))
(nrev () ())
((nrev (H|T) R) (nrev T RT) (app RT (H) R))
(app () L L)
((app (H|T) L (H|R)) (app T L R))
