/* clauses whose first argument is a list opening with an atom, among
   others: a goal's list passes over those opening with another atom */
((op (plus A B) R) (iplus A B R))
((op (times A B) R) (imult A B R))
((op (F A B) R) (display (other F)) nl (iplus A B R))
((op X R) (display (any X)) nl (iplus 0 0 R))
((shape (a|T) a))
((shape (b|T) b))
((shape (1|T) one))
((shape (T) single))
/* clauses whose first argument is a variable and whose second is a key */
(key X a atom)
(key X 5 five)
(key X (f Y) eff)
(key X Y other)
