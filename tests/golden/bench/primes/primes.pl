/* primes -- the primes below 100, by striking the multiples of each prime
   from the list of the numbers left, with iplus, imult and iless: one run
   sieves 2 .. 99.  (bench N) does N runs; (check) displays the primes.
   See bench/README.md. */
((bench N) (gennum I N) (imult I 10000 B) (bench_block B N) cut)
((bench_block B N) (ileq N B))
((bench_block B N) (iless B N) (gennum J 99) (imult J 100 E1) (iplus B E1 C) (iless C N) (gennum K 99) (iplus C K R) (iless R N) bench_run fail)
((bench_run) run cut)
((run) (primes 100 _))
((check) (primes 100 Ps) cut (display Ps) nl)
((primes N Ps) (range 2 N Ns) (sieve Ns Ps))
((range M N (M|Ns)) (iless M N) cut (iplus M 1 M1) (range M1 N Ns))
(range _ _ ())
(sieve () ())
((sieve (P|Xs) (P|Ps)) (imult P P Q) (strike Xs P Q Ys) (sieve Ys Ps))
(strike () _ _ ())
((strike (X|Xs) P M (X|Ys)) (iless X M) cut (strike Xs P M Ys))
((strike (M|Xs) P M Ys) cut (iplus M P M1) (strike Xs P M1 Ys))
((strike Xs P M Ys) (iplus M P M1) (strike Xs P M1 Ys))
