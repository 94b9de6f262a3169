((draws 0 L H))
((draws N L H) (iless 0 N) (rand X L) (ileq 0 X) (ileq X H) (iminus N 1 M)
  (draws M L H))
