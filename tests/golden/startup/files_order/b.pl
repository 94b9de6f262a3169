(p b1)
