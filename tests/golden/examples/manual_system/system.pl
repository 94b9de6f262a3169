(parent tom bob)
(parent bob ann)
((grandparent X Z) (parent X Y) (parent Y Z))

/* clock: two readings, the second never smaller than the first. */
((clock_runs) (clock A) (clock B) (ileq A B))

/* How many clause heads a goal unifies: n_unifications before and after. */
((cost G N) (n_unifications A) G (n_unifications B) (iminus B A N))
