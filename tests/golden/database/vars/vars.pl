((second_var N) (var_offset Y N))
