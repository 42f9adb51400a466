// Processor fault handling. Divisions saturate where they are computed, so
// nothing is installed; these keep the start-up calls of the game and the 3D
// library meaningful.
#pragma once
#include <cstdint>

// Mask of fault vectors to handle; installs nothing, answers 1.
int ex_startup(uint32_t vector_mask);
// Code range whose divide faults would be recovered; records nothing, 1.
int ex_push_div_call(const void* start, const void* end);
void ex_divide_error();
void ex_divide_handler();
void ex_divide_saturate();

// State recorded by the last fault (nothing ever records one here).
struct ExFaultState {
  int32_t fault;  // -1: none recorded
  uint32_t eax, ebx, ecx, edx, txt, esi, edi, ebp, esp, dta, eip, err, efl, exc;
  uint16_t cs, ds, es, fs, gs, ss;
};
extern ExFaultState ex_fault_state;
// Prints the recorded state through qz_printf; nothing when none is recorded.
void ex_print_state();
