#include "loopmode.h"

#include "event.h"
#include "shellframe.h"

namespace {

_loopmode* loopmode_stack[LOOPMODE_STACK];
int loopmode_stackptr = 0;
int loopmode_stack_bottom = 0;  // where the innermost running loopmode_go began
_loopmode* next_loopmode = nullptr;
_loopmode* last_loopmode = nullptr;
uint8_t loop_status = 0;  // LS_*
int32_t loopmode_retval = 0;
constexpr int16_t loopmode_error = LOOPMODE_NOTHING;

enum : uint8_t { LS_RUNNING = 0, LS_LEAVING = 1, LS_ENTER = 2 };

bool takes_ui(const _loopmode* m) { return (m->flags & LOOPMODE_UI) != 0; }

// Enter and exit handlers run in a frame of their own, with input that
// came before them dropped.
int16_t framed(_loopmode* m, loopmode_func f) {
  shell_begin_frame();
  if (takes_ui(m)) uiFlushEvents();
  int16_t r = f(m);
  shell_end_frame();
  return r;
}

// One loopmode_go from step 3 on; answers its result.
int16_t run_passes() {
  for (;;) {
    _loopmode* m = next_loopmode;
    last_loopmode = m;
    const uint8_t was = loop_status;
    loop_status = LS_RUNNING;

    if (was == LS_ENTER && m->enter) {
      if (int16_t r = framed(m, m->enter)) return r;
      loopmode_retval = LOOPMODE_NOTHING;
    }

    shell_begin_frame();
    if (m->loop && loop_status == LS_RUNNING) {
      if (int16_t r = m->loop(m)) {
        shell_end_frame();  // the display is not left locked on the way out
        return r;
      }
    }
    // Idle only in a pass that changed nothing.
    if (loop_status == LS_RUNNING) {
      if (takes_ui(m)) uiPumpEvents();
      if (!shell_pump_messages()) loopmode_unwind(fbocode_pack(FBO_LEAVE_GAME));
    }
    shell_end_frame();

    if (loop_status != LS_RUNNING && m->exit)
      if (int16_t r = framed(m, m->exit)) return r;
    if (!next_loopmode) return loopmode_error;
  }
}

}  // namespace

int loopmode_push(_loopmode* mode) {
  if (mode && last_loopmode) {
    if (loopmode_stackptr >= LOOPMODE_STACK) return LOOPMODE_FULL;
    loopmode_stack[loopmode_stackptr++] = last_loopmode;
  }
  if (!mode) loopmode_retval = LOOPMODE_NOTHING;
  next_loopmode = mode;
  loop_status = LS_ENTER;
  return 0;
}

int loopmode_switch(_loopmode* mode) {
  if (!mode) loopmode_retval = LOOPMODE_NOTHING;
  next_loopmode = mode;
  loop_status = LS_ENTER;
  return 0;
}

void loopmode_pop() {
  next_loopmode = loopmode_stackptr > loopmode_stack_bottom ? loopmode_stack[--loopmode_stackptr] : nullptr;
}

int loopmode_exit(int32_t value) {
  if (!last_loopmode) return LOOPMODE_NOT_RUNNING;
  if (loopmode_stackptr > loopmode_stack_bottom) {
    // Back to the mode below, entered again; the value is not kept.
    next_loopmode = loopmode_stack[--loopmode_stackptr];
    loop_status = LS_ENTER;
  } else {
    next_loopmode = nullptr;
    loopmode_retval = value;
    loop_status = LS_LEAVING;
  }
  return 0;
}

int loopmode_unwind(int32_t value) {
  loop_status = LS_LEAVING;
  loopmode_retval = value;
  next_loopmode = nullptr;
  loopmode_stackptr = loopmode_stack_bottom;
  return 0;
}

int loopmode_unwind_to(_loopmode* mode, int32_t value) {
  if (next_loopmode) {
    if (next_loopmode == mode) {
      loop_status = LS_ENTER;
      return 0;
    }
    for (int i = loopmode_stackptr - 1; i >= loopmode_stack_bottom; i--)
      if (loopmode_stack[i] == mode) {
        loopmode_stackptr = i;
        next_loopmode = mode;
        loop_status = LS_ENTER;
        return 0;
      }
  }
  loopmode_unwind(value);
  return LOOPMODE_NOT_FOUND;
}

_loopmode* loopmode_current() { return last_loopmode; }

int16_t loopmode_go(int32_t* out) {
  const int outer_bottom = loopmode_stack_bottom;
  loopmode_stack_bottom = loopmode_stackptr;
  loop_status = LS_ENTER;
  const int16_t result = next_loopmode ? run_passes() : loopmode_error;

  if (out) *out = loopmode_retval;
  loopmode_stack_bottom = outer_bottom;
  last_loopmode = nullptr;
  // The mode that was running when this run began runs on without a new
  // enter; it also stays on the stack (callers rely on it).
  if (loopmode_stackptr > loopmode_stack_bottom) {
    last_loopmode = next_loopmode = loopmode_stack[loopmode_stackptr - 1];
    loop_status = LS_RUNNING;
  }
  return result;
}

void standard_loop_stuff(_loopmode* mode) {
  if (mode && takes_ui(mode)) uiPumpEvents();
  shell_pump_messages();
}

int loopmode_depth() { return loopmode_stackptr; }
