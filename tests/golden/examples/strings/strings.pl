/* String processing with the string builtins. Characters are handled
   by their codes: string_nth gives the code at a position (counted
   from 1), put writes a code as a character.
   Try: (shout "hello"), (palindrome "level"), (count_char 108 "hello" N),
   (ends_with "quarvel.ini" ".ini"), (join ("a" "b" "c") ", " S),
   (label width 80 S). */

/* shout writes a string in capitals: codes 97 to 122 are a to z. */
((shout S) (string_length S L) (shout_from 1 L S) nl)
((shout_from I L S) (iless L I) cut)
((shout_from I L S) (string_nth I S C) (upper C U) (put U)
                    (iplus I 1 J) (shout_from J L S))
((upper C U) (ileq 97 C) (ileq C 122) cut (iminus C 32 U))
((upper C C))

/* palindrome compares the codes at I and L+1-I from both ends. */
((palindrome S) (string_length S L) (pal 1 L S))
((pal I J S) (ileq J I) cut)
((pal I J S) (string_nth I S C) (string_nth J S C)
             (iplus I 1 I1) (iminus J 1 J1) (pal I1 J1 S))

/* count_char counts the occurrences of a character code. */
((count_char C S N) (string_length S L) (count C S 1 L 0 N))
((count C S I L N N) (iless L I) cut)
((count C S I L A N) (string_nth I S C) cut (iplus A 1 A1) (iplus I 1 J)
                     (count C S J L A1 N))
((count C S I L A N) (iplus I 1 J) (count C S J L A N))

/* ends_with takes the suffix of S as long as T with string_suffix. */
((ends_with S T) (string_length S LS) (string_length T LT)
                 (iminus LS LT D) (iplus D 1 P) (string_suffix P S T))

/* join puts a separator between the strings of a list. */
((join () Sep ""))
((join (S) Sep S) cut)
((join (S|Rest) Sep R) (join Rest Sep R1) (string_concat S Sep S1)
                       (string_concat S1 R1 R))

/* label turns an atom and a number into the text "name=value". */
((label Name Value S) (string_from Name N) (string_from Value V)
                      (string_concat N "=" S1) (string_concat S1 V S))
