/* The reverse step into the call of (t2) reads its goal again from a body
   cell of the temporary clause ((t1) (t2)), which clean_temp has dropped
   and the next temporary clause has reused: the goal is now (gennum X 3).
   That builtin is called afresh, as on any first call, and not with the
   state the call of (gennum Y 5) left just before: it answers 0. */
((t2) clean_temp (temp_assertz ((t1) (gennum X 3) (display X) nl))
  (gennum Y 5) (display Y) nl)
