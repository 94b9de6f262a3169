/* zebra -- the five-houses puzzle (who owns the zebra, who drinks water),
   solved by pure unification: fourteen constraints placed with member,
   next_to and right_of over a list of five houses, each house a term
   (house Colour Nation Pet Drink Smoke).  One run finds the solution and
   stops.  (bench N) does N runs; (check) displays the five houses, one per
   line.  See bench/README.md. */
((bench N) (gennum I N) (imult I 10000 B) (bench_block B N) cut)
((bench_block B N) (ileq N B))
((bench_block B N) (iless B N) (gennum J 99) (imult J 100 E1) (iplus B E1 C) (iless C N) (gennum K 99) (iplus C K R) (iless R N) bench_run fail)
((bench_run) run cut)
((run) (zebra _))
((check) (zebra (H1 H2 H3 H4 H5)) cut (display H1) nl (display H2) nl (display H3) nl
  (display H4) nl (display H5) nl)
(houses ((house _ norwegian _ _ _) _ (house _ _ _ milk _) _ _))
(right_of A B (B A|_))
((right_of A B (_|Y)) (right_of A B Y))
(next_to A B (A B|_))
(next_to A B (B A|_))
((next_to A B (_|Y)) (next_to A B Y))
(member X (X|_))
((member X (_|Y)) (member X Y))
((zebra Hs) (houses Hs)
  (member (house red english _ _ _) Hs)
  (member (house _ spanish dog _ _) Hs)
  (member (house green _ _ coffee _) Hs)
  (member (house _ ukrainian _ tea _) Hs)
  (right_of (house green _ _ _ _) (house ivory _ _ _ _) Hs)
  (member (house _ _ snails _ winstons) Hs)
  (member (house yellow _ _ _ kools) Hs)
  (next_to (house _ _ _ _ chesterfields) (house _ _ fox _ _) Hs)
  (next_to (house _ _ _ _ kools) (house _ _ horse _ _) Hs)
  (member (house _ _ _ orange_juice lucky_strikes) Hs)
  (member (house _ japanese _ _ parliaments) Hs)
  (next_to (house _ norwegian _ _ _) (house blue _ _ _ _) Hs)
  (member (house _ _ zebra _ _) Hs)
  (member (house _ _ _ water _) Hs))
