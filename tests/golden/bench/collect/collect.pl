/* collect -- answer collection through temporary clauses: one run stores
   the 201 answers of (gennum I 200) as temporary facts (answer I), each
   appended with temp_assertz, reads them back in order into a list through
   their clause references, and drops them with clean_temp. (bench N) does
   N runs; (check) displays the list one run of 20 answers makes. See
   bench/README.md. */
((bench N) (gennum I N) (imult I 10000 B) (bench_block B N) cut)
((bench_block B N) (ileq N B))
((bench_block B N) (iless B N) (gennum J 99) (imult J 100 E1) (iplus B E1 C) (iless C N) (gennum K 99) (iplus C K R) (iless R N) bench_run fail)
((bench_run) run cut)
((run) (collect 200 _) clean_temp)
((check) (collect 20 L) (display L) nl clean_temp)
((collect N _) (gennum I N) (temp_assertz (answer I)) fail)
((collect _ L) (gather L))
((gather L) (first_clause answer C) cut (walk C L))
(gather ())
((walk C (X|Xs)) (body_clause C ((answer X))) (walk_next C Xs))
((walk_next C Xs) (next_clause C D) cut (walk D Xs))
(walk_next _ ())
