(colour red)
(colour green)
((bright X) (colour X) (likes me X))
(likes me red)
