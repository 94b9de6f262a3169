/* A ) is missing at the end of line 4: the checker points at the list
   that stays open, then reads on from line 5. */
(parent tom bob)
((grandparent X Z) (parent X Y) (parent Y Z)
(parent bob ann)
((sibling X Y) (parent P X) (parent P Y) (different X Y))
((different X X) cut fail)
((different _X _Y))
