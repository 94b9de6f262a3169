(colour red)
(colour green)
(colour blue)

/* fail after a goal goes through all its solutions. */
((all_colours) (colour X) (display X) nl fail)
((all_colours))

/* cut commits to the first clause once its test has succeeded. */
((max X Y X) (ileq Y X) cut)
((max X Y Y))

/* repeat with a test that ends the loop: newint counts 0, 1, 2, ... */
((count_three) repeat (newint N) (display N) nl (ileq 2 N) cut)

((careful) (writes "before") nl abort (writes "after") nl)
(eq X X)
