// prlsp_none: the language server's place in a build without the JSON
// library.
#include <cstdio>

#include "checker/prlsp.h"

int lsp_main() {
  fputs("quarvel: built without the language server (nlohmann-json3-dev)\n",
        stderr);
  return 2;
}
