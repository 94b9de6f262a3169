/* argument shapes the loop's own arithmetic reads as the routines do */
(same X X)
((chain A D) (same A B) (same B C) (same C D))
