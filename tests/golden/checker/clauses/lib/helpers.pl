((helper X) (display X) (helpr X))
