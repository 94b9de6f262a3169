(likes ann (tea
  coffee))
((drinks X Y) (likes X Y))
