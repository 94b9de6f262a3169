((loop) (loop))
