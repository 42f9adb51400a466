#include "dbg.h"

#include <cstdio>
#include <cstring>

#include "exitmsg.h"
#include "qzsprintf.h"

namespace {
const char* const kPrefix[4] = {"", "WARNING: ", "WARN USER: ", "ERROR: "};

DbgMessageHook message_hook = nullptr;
int recorded_exit_code = 0;
bool exiting = false;
// The text of the fatal error lives here until the end of the program, so a
// later report (from an exit handler) cannot overwrite what is shown at exit.
char fatal_text[DBG_MESSAGE_MAX];

void dispatch(int severity, const char* text) {
  if (message_hook) message_hook(severity, text);
  if (severity == DSEV_ERROR && !exiting) {
    exiting = true;
    snprintf(fatal_text, sizeof fatal_text, "%s", text);
    ExitWithMessage(recorded_exit_code, fatal_text);
  }
}

int default_key() {
  int c = getchar();
  return c == EOF ? 0x1B : c;
}
DbgKeyRoutine key_routine = default_key;
}  // namespace

// Lets the exit hook give each test a fresh start.
void DbgClearExiting() { exiting = false; }

const char* DbgSeverityPrefix(int severity) {
  return severity >= 0 && severity <= 3 ? kPrefix[severity] : nullptr;
}

void DbgVReport(int severity, const char* fmt, va_list ap) {
  const char* prefix = DbgSeverityPrefix(severity);
  if (!prefix) return;
  char text[DBG_MESSAGE_MAX];
  size_t n = strlen(prefix);
  memcpy(text, prefix, n + 1);
  if (fmt) qz_vsnprintf(text + n, sizeof text - n, fmt, ap);
  dispatch(severity, text);
}

void DbgReport(int severity, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  DbgVReport(severity, fmt, ap);
  va_end(ap);
}

void DbgError(int exit_code, const char* fmt, ...) {
  recorded_exit_code = exit_code;
  va_list ap;
  va_start(ap, fmt);
  DbgVReport(DSEV_ERROR, fmt, ap);
  va_end(ap);
}

void DbgWarnUser(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  DbgVReport(DSEV_WARNUSER, fmt, ap);
  va_end(ap);
}

void DbgWarning(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  DbgVReport(DSEV_WARNING, fmt, ap);
  va_end(ap);
}

void DbgSetMessageHook(DbgMessageHook hook) { message_hook = hook; }
DbgMessageHook DbgGetMessageHook() { return message_hook; }
bool DbgExiting() { return exiting; }

// --- debug stream

dbgostrstream dbg_stream;

dbgostrstream::Buf::Buf() { rewind(); }

// Full: the character is dropped and the stream stays good.
dbgostrstream::Buf::int_type dbgostrstream::Buf::overflow(int_type c) { return traits_type::not_eof(c); }

dbgostrstream::dbgostrstream() : std::ostream(nullptr) { rdbuf(&buf_); }

std::ostream& DbgStreamSeverity(dbgostrstream& s, int severity) {
  const char* prefix = DbgSeverityPrefix(severity);
  if (prefix) s << prefix;
  return s;
}

std::ostream& DbgStreamSeverity(dbgostrstream& s, int severity, int exit_code) {
  s.exit_code = exit_code;
  return DbgStreamSeverity(s, severity);
}

void DbgStreamFlush(dbgostrstream& s, int severity) { DbgStreamFlush(s, severity, s.exit_code); }

void DbgStreamFlush(dbgostrstream& s, int severity, int exit_code, int) {
  if (!DbgSeverityPrefix(severity)) return;
  if (severity == DSEV_ERROR) recorded_exit_code = exit_code;
  s.flush();
  char text[DBG_MESSAGE_MAX];
  memcpy(text, s.terminate(), s.length() + 1);
  s.rewind();
  s.clear();
  // The text is passed as it stands: it is never read as a format.
  dispatch(severity, text);
}

// --- debug prompt key

void DbgSetKeyRoutine(DbgKeyRoutine r) { key_routine = r ? r : default_key; }

int DbgGetKey() {
  int c = key_routine();
  if (c != 0) return c;
  c = key_routine();
  if (c == 0x48 || c == 0x4B || c == 0x4D || c == 0x50) return c | 0x2800;
  return c | 0x0800;
}
