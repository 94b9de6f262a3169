(colour red)
(colour green)
