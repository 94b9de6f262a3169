/* A small expert system that identifies an animal by asking questions.
   Start it with the query (identify). Answer each question with yes or
   no and Enter; the answer is read as a term with read.
   Answers are remembered as temporary facts (temp_assertz), so no
   question is asked twice in one consultation; clean_temp forgets them
   before the next one. Every animal found is recorded for good with
   assertz: (identified A) lists them. */

((identify) clean_temp (animal A) cut
            (writes "It is a ") (display A) (writes ".") nl
            (assertz (identified A)))
((identify) (writes "I do not know this animal.") nl)

((animal cheetah) (mammal) (carnivore)
                  (verify "has a tawny colour") (verify "has dark spots"))
((animal tiger) (mammal) (carnivore)
                (verify "has a tawny colour") (verify "has black stripes"))
((animal zebra) (mammal) (verify "has hooves") (verify "has black stripes"))
((animal penguin) (bird) (verify "can swim") (refute "can fly"))
((animal eagle) (bird) (verify "can fly") (verify "has a hooked beak"))

((mammal) (verify "has hair") cut)
((mammal) (verify "gives milk"))
((bird) (verify "has feathers"))
((carnivore) (verify "eats meat"))

/* verify succeeds when the answer to the question is yes, refute when
   it is no; ask puts the question only once. */
((verify Q) (ask Q A) (same A yes))
((refute Q) (ask Q A) (same A no))

((ask Q A) (known Q B) cut (same A B))
((ask Q A) (writes Q) (writes "? ") (read B) (temp_assertz (known Q B))
           (same A B))

((same X X))
