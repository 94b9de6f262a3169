/* loop -- a counting loop of integer builtins: one run sums 0 .. 299 with
   iless, iplus and cut in each of its 300 steps (1201 builtin calls).
   (bench N) does N runs; (check) displays the sum of one run. See
   bench/README.md. */
((bench N) (gennum I N) (imult I 10000 B) (bench_block B N) cut)
((bench_block B N) (ileq N B))
((bench_block B N) (iless B N) (gennum J 99) (imult J 100 E1) (iplus B E1 C) (iless C N) (gennum K 99) (iplus C K R) (iless R N) bench_run fail)
((bench_run) run cut)
((run) (loop 0 300 0 _))
((check) (loop 0 300 0 S) cut (display S) nl)
((loop I N S0 S) (iless I N) cut (iplus I 1 I1) (iplus S0 I S1) (loop I1 N S1 S))
(loop N N S S)
