// prbind: the dereference registers (prbind.h).
#include "core/prbind.h"

NODEPTR DerefNode;
subst_cell* DerefEnv;
