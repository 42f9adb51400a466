/*
 * Holds the one global fault record and prints it as a heading followed by the registers in hex.
 * The record starts with fault at -1, and ex_print_state prints nothing while that field is
 * negative.
 */
#include "fault.h"
#include "qzsprintf.h"

ExFaultState ex_fault_state = {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {
const char* fault_name(int n) {
  switch (n) {
    case 0: return "Integer divide error";
    case 6: return "Invalid opcode";
    case 8: return "Double fault";
    case 12: return "Stack fault";
    case 13: return "General protection fault";
    case 14: return "Page fault";
    // Null sends the caller to the numeric heading: fault 3 prints as Exception 03.
    default: return nullptr;
  }
}
}  // namespace

void ex_print_state() {
  const ExFaultState& s = ex_fault_state;
  // Zero is a real fault, the divide error, so only negative values mean none.
  if (s.fault < 0) return;
  if (const char* name = fault_name(s.fault))
    qz_printf("\n%s\n", name);
  else
    qz_printf("\nException %02x\n", s.fault);
  qz_printf("EAX: %08x EBX: %08x ECX: %08x EDX: %08x TXT: %08x\n", s.eax, s.ebx, s.ecx, s.edx, s.txt);
  qz_printf("ESI: %08x EDI: %08x EBP: %08x ESP: %08x DTA: %08x\n", s.esi, s.edi, s.ebp, s.esp, s.dta);
  // The record has no field for EMN, so it prints as zero.
  qz_printf("EIP: %08x ERR: %08x EFL: %08x EXC: %08x EMN: %08x\n", s.eip, s.err, s.efl, s.exc, 0u);
  qz_printf("CS: %04x DS: %04x ES: %04x FS: %04x GS: %04x SS: %04x\n", int(s.cs), int(s.ds), int(s.es), int(s.fs),
            int(s.gs), int(s.ss));
}
