/* terms that contain themselves come from unification without occurs check */
(eq X X)
((self X) (eq X (f X)))
((ring X) (eq X (a b | X)))
