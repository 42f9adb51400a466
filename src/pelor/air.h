// The air's density of the standard atmosphere.
#pragma once

#include "fixpp.h"

// The density ratio at a height (m); also sets prop_factor to it and
// vector_constant to vector_constant_o times it.
Fixpoint air_density(Fixpoint altitude);
