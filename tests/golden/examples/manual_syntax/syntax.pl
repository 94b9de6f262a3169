/* Facts: lists whose first element is an atom. */
(likes mary wine)
(likes john wine)
(likes john mary)
(sunny)
((warm))

/* Rules: the head list first, then the goals of the body. */
((happy X) (likes X wine) (sunny))
((grandparent X Z) (parent X Y) (parent Y Z))
(parent tom bob)
(parent bob ann)

/* A fact may hold numbers, strings and nested lists. */
(point 3 -4)
(price milk 1.25)
(motto "do one thing ""well""")
(menu (soup (tomato onion)) (main fish))

/* eq unifies its two arguments: (eq X T) shows how T reads. */
(eq X X)
