(shape circle)
(shape square)
(shape ] triangle)
(shape hexagon)
