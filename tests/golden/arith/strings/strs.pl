/* strings, one with bytes above 127 */
(hi "éÿ€A")
((codes A B C D E) (hi S) (string_nth 1 S A) (string_nth 2 S B)
  (string_nth 3 S C) (string_nth 4 S D) (string_nth 5 S E))
((fresh S) (string_from V S))
(same X X)
