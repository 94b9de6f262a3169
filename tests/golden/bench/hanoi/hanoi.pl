/* hanoi -- the moves of the towers of Hanoi with 8 discs, collected in a
   difference list: one run makes the 255 moves.  (bench N) does N runs;
   (check) displays the moves, each as (from to).  See bench/README.md. */
((bench N) (gennum I N) (imult I 10000 B) (bench_block B N) cut)
((bench_block B N) (ileq N B))
((bench_block B N) (iless B N) (gennum J 99) (imult J 100 E1) (iplus B E1 C) (iless C N) (gennum K 99) (iplus C K R) (iless R N) bench_run fail)
((bench_run) run cut)
((run) (hanoi 8 left right middle _ ()))
((check) (hanoi 8 left right middle Moves ()) cut (display Moves) nl)
((hanoi 0 _ _ _ M M) cut)
((hanoi N From To Via M M0) (iminus N 1 N1) (hanoi N1 From Via To M ((From To)|M1)) (hanoi N1 Via To From M1 M0))
