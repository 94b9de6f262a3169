/* deriv -- symbolic differentiation with respect to x of four expressions:
   ops8 (x+1)*((x^2+2)*(x^3+3)), divide10 (ten x divided in turn), log10
   (ten nested logarithms of x) and times10 (ten x multiplied in turn).  One
   run differentiates all four.  (bench N) does N runs; (check) displays the
   four derivatives, one per line.  See bench/README.md. */
((bench N) (gennum I N) (imult I 10000 B) (bench_block B N) cut)
((bench_block B N) (ileq N B))
((bench_block B N) (iless B N) (gennum J 99) (imult J 100 E1) (iplus B E1 C) (iless C N) (gennum K 99) (iplus C K R) (iless R N) bench_run fail)
((bench_run) run cut)
((run) ops8 divide10 log10 times10)
((check) (expression ops8 E1) (d E1 x D1) (expression divide10 E2) (d E2 x D2)
  (expression log10 E3) (d E3 x D3) (expression times10 E4) (d E4 x D4) cut
  (display D1) nl (display D2) nl (display D3) nl (display D4) nl)
((ops8) (expression ops8 E) (d E x _))
((divide10) (expression divide10 E) (d E x _))
((log10) (expression log10 E) (d E x _))
((times10) (expression times10 E) (d E x _))
(expression ops8 (times (plus x 1) (times (plus (pow x 2) 2) (plus (pow x 3) 3))))
(expression divide10 (div (div (div (div (div (div (div (div (div x x) x) x) x) x) x) x) x) x))
(expression log10 (log (log (log (log (log (log (log (log (log (log x)))))))))))
(expression times10 (times (times (times (times (times (times (times (times (times x x) x) x) x) x) x) x) x) x))
((d (plus U V) X (plus DU DV)) cut (d U X DU) (d V X DV))
((d (minus U V) X (minus DU DV)) cut (d U X DU) (d V X DV))
((d (times U V) X (plus (times DU V) (times U DV))) cut (d U X DU) (d V X DV))
((d (div U V) X (div (minus (times DU V) (times U DV)) (pow V 2))) cut (d U X DU) (d V X DV))
((d (pow U N) X (times (times DU N) (pow U N1))) cut (integer N) (iminus N 1 N1) (d U X DU))
((d (neg U) X (neg DU)) cut (d U X DU))
((d (exp U) X (times (exp U) DU)) cut (d U X DU))
((d (log U) X (div DU U)) cut (d U X DU))
((d X X 1) cut)
(d _ _ 0)
