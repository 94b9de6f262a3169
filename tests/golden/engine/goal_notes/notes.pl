/* One clause body, called again and again: a goal that is a variable, or
   whose predicate is a variable, is read afresh at every call, and a goal
   written out keeps its predicate and arguments whatever its variables
   are bound to. */
((run G) G)
((apply F X) (F X))
((twice F) (apply F A) (display A) (apply F B) (display B) nl)
((each ()))
((each (G|Gs)) (run G) (each Gs))
(one 1)
(two 2)
(three 3)
(same X X)
