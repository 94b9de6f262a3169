(nl)
