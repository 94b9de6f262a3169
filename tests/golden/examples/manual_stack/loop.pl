/* Counts up for ever: every call leaves a frame on the control stack. */
((loop N) (iplus N 1 M) (loop M))
