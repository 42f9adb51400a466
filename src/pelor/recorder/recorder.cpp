/*
 * Keeps one replaceable recorder pointer that falls back to a built-in default, so it is never
 * null.
 */
#include "recorder.h"

namespace {
RecorderSeam no_recorder;
RecorderSeam* current = &no_recorder;
}  // namespace

RecorderSeam& recorder_seam() { return *current; }

RecorderSeam* set_recorder_seam(RecorderSeam* s) {
  RecorderSeam* was = current == &no_recorder ? nullptr : current;
  current = s ? s : &no_recorder;
  return was;
}
