/* builtins the loop runs itself, with what they leave on the stacks */
((count N N))
((count I N) (iless I N) (iplus I 1 J) (count J N))
((room I J) (iplus I 1 J) (space_left _ _ C T _ _) (display (C T)) nl)
((room2 I J) (iplus I 1 3) (space_left _ _ C T _ _) (display (C T)) nl)
((cut_room) (space_left _ _ C _ _ _) (display C) nl cut
  (space_left _ _ D _ _ _) (display D) nl)
