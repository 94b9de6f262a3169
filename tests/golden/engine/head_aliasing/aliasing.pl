/* A goal that passes one unbound variable G in two places binds it to the
   head's first list; the second list then meets the head's own variables
   through G. Those are bound as two variables of one environment are
   bound anywhere: the second to the first, and a variable met with itself
   not at all. */
(same_head (X|Z) (X|W))
(other_heads (X|Z) (W|Y))
(eq X X)
