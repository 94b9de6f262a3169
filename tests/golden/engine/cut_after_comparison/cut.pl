/* a comparison and the cut written after it run in one step while the
   control stack has room for both frames. The query's calls of p and q
   leave the comparison in c2 exactly the room for two frames, which is not
   enough: the comparison's frame is pushed and the cut's overflows, before
   display runs */
((c2) (iless 1 2) cut)
(p)
(q)
(q)
