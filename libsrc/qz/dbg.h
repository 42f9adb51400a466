// Library messages: a severity, a printf-style text (qz_vsprintf), an
// installable hook, and the first fatal error ending the program.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <ostream>
#include <streambuf>

enum DbgSeverity {
  DSEV_MESSAGE = 0,   // ""
  DSEV_WARNING = 1,   // "WARNING: "
  DSEV_WARNUSER = 2,  // "WARN USER: "
  DSEV_ERROR = 3,     // "ERROR: ", fatal
};

// Composed messages are cut to fit this buffer (prefix and zero included).
constexpr size_t DBG_MESSAGE_MAX = 1024;

typedef int (*DbgMessageHook)(int severity, const char* text);

// Prefix text of a severity 0..3, null for any other value.
const char* DbgSeverityPrefix(int severity);

// Records the exit code and reports with severity 3: the first one ends the
// program; one raised while the program is already ending returns.
void DbgError(int exit_code, const char* fmt, ...);
void DbgWarnUser(const char* fmt, ...);
void DbgWarning(const char* fmt, ...);
// The shared route of all of the above (severity 0..3).
void DbgReport(int severity, const char* fmt, ...);
void DbgVReport(int severity, const char* fmt, va_list ap);

void DbgSetMessageHook(DbgMessageHook hook);
DbgMessageHook DbgGetMessageHook();
// True once a fatal error has started the end of the program.
bool DbgExiting();

// Debug stream: an output stream over a fixed 1,024-byte buffer; text past
// the end is dropped.
class dbgostrstream : public std::ostream {
 public:
  static constexpr size_t BUFSIZE = 1024;
  dbgostrstream();
  // Text written since the last rewind (not terminated).
  const char* data() const { return buf_.data(); }
  size_t length() const { return buf_.length(); }
  void rewind() { buf_.rewind(); }
  int exit_code = 1;  // noted by DbgStreamSeverity for a two-argument flush
  // Terminates the text in place (the zero takes the last slot when full).
  const char* terminate() { return buf_.terminate(); }

 private:
  class Buf : public std::streambuf {
   public:
    Buf();
    const char* data() const { return store_; }
    size_t length() const { return size_t(pptr() - pbase()); }
    void rewind() { setp(store_, store_ + BUFSIZE - 1); }
    const char* terminate() {
      *pptr() = 0;
      return store_;
    }

   protected:
    int_type overflow(int_type c) override;

   private:
    char store_[BUFSIZE];
  };
  Buf buf_;
};

extern dbgostrstream dbg_stream;

// Writes the severity's prefix (nothing for a severity outside 0..3).
std::ostream& DbgStreamSeverity(dbgostrstream& s, int severity);
// The same, also noting the exit code that a later two-argument flush uses.
std::ostream& DbgStreamSeverity(dbgostrstream& s, int severity, int exit_code);
// Severity 0..3: (3 records the exit code) dispatches the text written since
// the last flush with that severity and rewinds; other severities do nothing.
void DbgStreamFlush(dbgostrstream& s, int severity, int exit_code, int unused = 0);
// The same with the exit code noted on the stream (1 unless noted).
void DbgStreamFlush(dbgostrstream& s, int severity);

// Debug prompt key: first non-zero answer of the key routine, or the
// extended code with 0x0800 (0x2800 for the arrow keys).
typedef int (*DbgKeyRoutine)();
void DbgSetKeyRoutine(DbgKeyRoutine r);
int DbgGetKey();
