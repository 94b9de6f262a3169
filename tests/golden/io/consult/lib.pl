/* clauses for q and r */
(q 1)
((q X) (r X))
(r "s")
