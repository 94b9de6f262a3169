// The interpreter's entry: everything happens in run_program.
#include "host/prstart.h"

int main(int argc, char** argv) {
  run_program(argc, argv);
}
