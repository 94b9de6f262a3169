/* Clean: nothing is shown for it. */
((double X Y) (iplus X X Y))
