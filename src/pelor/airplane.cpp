/*
 * Runs the aerodynamic table compilation and answers a constant 0.
 */
#include "airplane.h"

#include "aerotab.h"

int make_airplane(Fixpoint (*)[3], Fixpoint*) {
  compile_airplane();
  return 0;
}
