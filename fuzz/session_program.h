// The program both session targets load: recursion, cut, assert and I/O,
// and predicates that fill the substitution stack (wide: one clause with 40
// variables), the trail (fill) and the temp zone (tmany).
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
((wide X) (eq X (V0 V1 V2 V3 V4 V5 V6 V7 V8 V9 V10 V11 V12 V13 V14 V15 V16 V17 V18 V19 V20 V21 V22 V23 V24 V25 V26 V27 V28 V29 V30 V31 V32 V33 V34 V35 V36 V37 V38 V39)))
((fill X) (wide X) (eq X (1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1)))
((tmany 0))
((tmany N) (temp_assertz (tmp N)) (iminus N 1 M) (tmany M))
)";
