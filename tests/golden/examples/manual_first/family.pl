/* Family relations: facts about parents and sexes, and rules that
   derive grandparents, siblings, mothers and ancestors from them.
   Try: (grandparent tom W), (sibling ann S), (ancestor A pat),
   ((mother M bob) (parent M C)). */

(parent tom bob)
(parent pam bob)
(parent tom liz)
(parent bob ann)
(parent bob pat)
(parent pat jim)

(male tom)
(male bob)
(male jim)
(female pam)
(female liz)
(female ann)
(female pat)

((mother M C) (parent M C) (female M))
((father F C) (parent F C) (male F))

((grandparent X Z) (parent X Y) (parent Y Z))

/* Two people are siblings when they share a parent and are not the
   same person; different succeeds only for two different terms. */
((sibling X Y) (parent P X) (parent P Y) (different X Y))
((sister X Y) (sibling X Y) (female X))

((different X X) cut fail)
(different X Y)

/* ancestor is recursive: a parent, or a parent of an ancestor. */
((ancestor A D) (parent A D))
((ancestor A D) (parent A P) (ancestor P D))
