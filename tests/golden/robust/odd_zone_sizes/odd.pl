/* zone sizes that are not multiples of four: temporary clauses, reals and
   strings must still be laid out aligned */
((temp_free F) (space_left A B C D E F))
