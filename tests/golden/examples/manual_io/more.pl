(colour blue)
((dark X) (colour X))
