// The program both session targets load: recursion, cut, assert and I/O.
#pragma once

inline constexpr char SessionProgram[] = R"(/* recursion, cut, assert and I/O */
(append () L L)
((append (H | T) L (H | R)) (append T L R))
((member X (X | _)))
((member X (_ | T)) (member X T))
((len () 0))
((len (_ | T) N) (len T M) (iplus M 1 N))
((max X Y X) (iless Y X) cut)
(max X Y Y)
((nat 0))
((nat N) (nat M) (iplus M 1 N))
((count N) (gennum I N) (display I) (nl) fail)
(count N)
((remember X) (assertz (seen_item X)) (asserta ((seen_first X))))
((scratch X) (temp_assertz (tmp X)) (tmp Y) (display Y) (clean_temp))
((save F X) (tell F) (display X) (nl) (told))
((load F X) (see F) (read X) (seen))
((word W) (read_word W))
((show X) (string_from X S) (writes S) (nl))
((loop N) (iless 0 N) cut (iminus N 1 M) (loop M))
(loop 0)
((cyc X) (eq X (f X)))
(eq X X)
((body P L) (first_clause P C) (body_clause C L))
)";
