(fact one)
