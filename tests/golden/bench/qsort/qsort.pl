/* qsort -- quicksort of a fixed list of 50 integers with a difference list
   for the result: one run partitions around the first element and sorts
   both parts.  (bench N) does N runs; (check) displays the sorted list.
   See bench/README.md. */
((bench N) (gennum I N) (imult I 10000 B) (bench_block B N) cut)
((bench_block B N) (ileq N B))
((bench_block B N) (iless B N) (gennum J 99) (imult J 100 E1) (iplus B E1 C) (iless C N) (gennum K 99) (iplus C K R) (iless R N) bench_run fail)
((bench_run) run cut)
((run) (data L) (qsort L _ ()))
((check) (data L) (qsort L S ()) cut (display S) nl)
(data (27 74 17 33 94 18 46 83 65 2 32 53 28 85 99 47 28 82 6 11 55 29 39 81 90 37 10 0 66 51 7 21 85 27 31 63 75 4 95 99 11 28 61 74 18 92 40 53 59 8))
((qsort (X|L) R R0) (partition L X L1 L2) (qsort L2 R1 R0) (qsort L1 R (X|R1)))
(qsort () R R)
((partition (X|L) Y (X|L1) L2) (ileq X Y) cut (partition L Y L1 L2))
((partition (X|L) Y L1 (X|L2)) (partition L Y L1 L2))
(partition () _ () ())
