/*
 * Formats text from a printf-like format into a bounded buffer. format does the work: it copies
 * plain characters, has scan_spec parse each conversion, builds the digits or text, pads it and
 * stores it through Out, which drops what does not fit. qz_format_kinds runs the same scanner
 * without arguments, so the checked forms can compare a format with the arguments at hand before
 * one is read. The other printf forms end in qz_vsnprintf, and %S reads the process-wide
 * string_hook.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dbg.h"
#include "qzsprintf.h"
#include "tmpalloc.h"

namespace {
QzStringHook string_hook = nullptr;

// Bounded output: n stays at or below cap, so buf[n] is free for the zero that format writes last.
// Characters past cap are dropped without being counted.
struct Out {
  char* buf;
  size_t cap;  // characters that fit before the terminating zero
  size_t n;
  void put(char c) {
    if (n < cap) buf[n++] = c;
  }
  void put(const char* s, size_t len) {
    for (size_t i = 0; i < len && n < cap; ++i) buf[n++] = s[i];
  }
  void pad(char c, long count) {
    for (; count > 0 && n < cap; --count) buf[n++] = c;
  }
  bool full() const { return n >= cap; }
};

// Digits of v in base, written backwards ending at end; answers the start.
char* digits(uint64_t v, unsigned base, bool upper, char* end) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char* p = end;
  do {
    *--p = set[v % base];
    v /= base;
  } while (v);
  return p;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Digits stop counting once a number reaches this, which keeps it below 10,000,000 and clear of
// overflow.
constexpr long kMaxWidth = 1000000;

// One conversion after its '%': flags, width, precision, size and the
// letter (0 when the format ends first).
struct Spec {
  bool left = false, alt = false, zero = false, half = false;
  long width = 0, prec = -1;
  char conv = 0;
};

// Returns the position after the conversion letter. h, l and L are size marks and are tested
// before is_letter, which would otherwise take them as conversions. A 0 is a flag only before the
// first other character: "%-08d" gives left, zero and width 8, "%10d" width 10.
const char* scan_spec(const char* f, Spec& s) {
  bool in_prec = false, flags = true;
  while (*f) {
    char c = *f++;
    if (flags && (c == '-' || c == '#' || c == '0')) {
      if (c == '-') s.left = true;
      if (c == '#') s.alt = true;
      if (c == '0') s.zero = true;
      continue;
    }
    flags = false;
    if (c >= '0' && c <= '9') {
      long& v = in_prec ? s.prec : s.width;
      if (v < kMaxWidth) v = v * 10 + (c - '0');
    } else if (c == '.') {
      in_prec = true;
      // -1 means no precision given; a bare "." means 0.
      s.prec = 0;
    } else if (c == 'h') {
      s.half = true;
    } else if (c == 'l' || c == 'L') {
      s.half = false;
    } else if (is_letter(c)) {
      s.conv = c;
      break;
    }
    // any other character is skipped
  }
  return f;
}

// The argument a conversion letter takes: 'd' a 32-bit int, 's' a text,
// 'S' a text id, 'p' a pointer; 0 none.
char kind_of(char conv) {
  switch (conv) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'B': case 'b': case 'c':
    case 'f': case 'q': case 'F': case 'Q':
      return 'd';
    case 's':
      return 's';
    case 'S':
      return 'S';
    case 'p':
    case 'n':
      return 'p';
    default:
      return 0;
  }
}

// Reads ap as it goes and returns the characters stored, or -1 for %S without a hook. The output
// is terminated on each path past the first check.
int format(char* buf, size_t size, const char* fmt, va_list ap) {
  if (!buf || size == 0) return 0;
  Out o{buf, size - 1, 0};
  int result = 0;
  const char* f = fmt ? fmt : "";
  while (*f) {
    if (*f != '%') {
      o.put(*f++);
      continue;
    }
    ++f;
    if (*f == '%') {
      o.put('%');
      ++f;
      continue;
    }
    Spec spec;
    f = scan_spec(f, spec);
    const bool left = spec.left, alt = spec.alt, zero = spec.zero, half = spec.half;
    const long width = spec.width, prec = spec.prec;
    const char conv = spec.conv;
    if (!conv) break;

    // The longest number is %B with 32 digits and its two-character prefix, 34 in all.
    char num[80];
    char* end = num + sizeof num;
    const char* body = nullptr;
    size_t len = SIZE_MAX;  // numbers: measured from body to end
    const char* pre = "";
    bool blanks_only = false;

    switch (conv) {
      case 'd':
      case 'i': {
        int32_t v = va_arg(ap, int32_t);
        // Negating as unsigned also covers the lowest value: -2147483648 gives 2147483648, which
        // an int32_t cannot hold.
        uint32_t mag = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
        body = digits(mag, 10, false, end);
        if (v < 0) pre = "-";
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        uint32_t v = va_arg(ap, uint32_t);
        if (half) v &= 0xFFFF;
        unsigned base = conv == 'u' ? 10 : conv == 'o' ? 8 : 16;
        body = digits(v, base, conv == 'X', end);
        if (alt && conv == 'o') pre = "0";
        if (alt && v != 0 && conv == 'x') pre = "0x";
        if (alt && v != 0 && conv == 'X') pre = "0X";
        break;
      }
      case 'p': {
        // Pointers are 64-bit here: the whole value, as "X".
        uintptr_t v = uintptr_t(va_arg(ap, void*));
        body = digits(v, 16, true, end);
        if (alt && v != 0) pre = "0X";
        break;
      }
      case 'B': {
        uint32_t v = va_arg(ap, uint32_t);
        char* p = digits(v, 2, false, end);
        *--p = 'b';
        *--p = '0';
        body = p;
        break;
      }
      case 'b': {
        int v = va_arg(ap, int);
        // Only the low byte decides, so 256 prints as FALSE.
        bool t = (v & 0xFF) != 0;
        body = alt ? (t ? "T" : "F") : (t ? "TRUE" : "FALSE");
        len = strlen(body);
        blanks_only = true;
        break;
      }
      case 'c': {
        num[0] = char(va_arg(ap, int) & 0xFF);
        body = num;
        len = 1;
        blanks_only = true;
        break;
      }
      case 'S':
      case 's': {
        const char* s;
        if (conv == 'S') {
          int id = va_arg(ap, int);
          if (!string_hook) {
            // Ends the whole format; the text stored so far stays and is terminated.
            result = -1;
            goto done;
          }
          s = string_hook(id);
        } else {
          s = va_arg(ap, const char*);
        }
        if (!s) s = "";
        body = s;
        // With a precision, strnlen looks at no more than prec bytes, so s may then lack a zero.
        len = prec >= 0 ? strnlen(s, size_t(prec)) : strlen(s);
        blanks_only = true;
        break;
      }
      case 'f':
      case 'q':
      case 'F':
      case 'Q': {
        int32_t v = va_arg(ap, int32_t);
        int shift = (conv == 'f' || conv == 'q') ? 16 : 8;
        // A missing precision or one above 4 gives four decimals.
        int d = (prec >= 0 && prec <= 4) ? int(prec) : 4;
        static const int32_t kScale[5] = {1, 10, 100, 1000, 10000};
        int32_t scale = kScale[d];
        // The shift rounds down, so ip plus the fraction is the value for negatives too: -1.5 in
        // 16.16 is -98304, giving ip -2 and frac 32768.
        int32_t ip = v >> shift;
        uint32_t frac = uint32_t(v) & ((1u << shift) - 1);
        int32_t fp = int32_t((uint64_t(frac) * uint32_t(scale) + (1u << (shift - 1))) >> shift);
        // Rounding can reach a whole unit: 65535 in 16.16 gives fp 10000 at four decimals and
        // prints as 1.0000.
        if (fp >= scale) {
          ++ip;
          fp = 0;
        }
        bool neg_zero = false;
        // Back to sign and magnitude: ip -2 with fp 5000 becomes -1 and 5000, printed -1.5000. For
        // -0.25, ip ends at 0 and would lose its sign, hence neg_zero.
        if (v < 0 && fp != 0) {
          fp = scale - fp;
          ++ip;
          if (ip == 0) neg_zero = true;
        }
        char* p = end;
        if (d > 0) {
          for (int k = 0; k < d; ++k) {
            *--p = char('0' + fp % 10);
            fp /= 10;
          }
          *--p = '.';
        } else if (alt) {
          *--p = '.';
        }
        uint32_t mag = ip < 0 ? 0u - uint32_t(ip) : uint32_t(ip);
        body = digits(mag, 10, false, p);
        if (ip < 0 || neg_zero) pre = "-";
        break;
      }
      case 'n':
        // Takes its argument and writes nothing: formats may come from data.
        (void)va_arg(ap, int*);
        continue;
      default:
        continue;  // unknown letter: nothing printed, nothing taken
    }
    if (len == SIZE_MAX) len = size_t(end - body);
    {
      size_t plen = strlen(pre);
      long padn = width - long(plen + len);
      if (left) {
        o.put(pre, plen);
        o.put(body, len);
        o.pad(' ', padn);
      } else if (zero && !blanks_only) {
        // Zeros go between sign and digits: %05d of -42 gives -0042.
        o.put(pre, plen);
        o.pad('0', padn);
        o.put(body, len);
      } else {
        o.pad(' ', padn);
        o.put(pre, plen);
        o.put(body, len);
      }
    }
    // Nothing more fits, so the rest of the format and its arguments are left unread.
    if (o.full()) break;
  }
done:
  buf[o.n] = 0;
  return result < 0 ? result : int(o.n);
}
}  // namespace

void qz_set_string_hook(QzStringHook hook) { string_hook = hook; }

int qz_format_kinds(const char* fmt, char* kinds, size_t size) {
  size_t n = 0;
  const char* f = fmt ? fmt : "";
  while (*f) {
    if (*f++ != '%') continue;
    if (*f == '%') {
      ++f;
      continue;
    }
    Spec spec;
    f = scan_spec(f, spec);
    if (!spec.conv) break;
    const char k = kind_of(spec.conv);
    // Unknown letters take no argument in format either, so the two stay in step.
    if (!k) continue;
    // Keeps one place for the zero. On -1 kinds is left without one, which qz_format_takes allows
    // for by testing n first.
    if (n + 1 >= size) return -1;
    kinds[n++] = k;
  }
  if (size > 0) kinds[n] = 0;
  return int(n);
}

bool qz_format_takes(const char* fmt, const char* kinds) {
  char found[64];
  const int n = qz_format_kinds(fmt, found, sizeof found);
  return n >= 0 && strcmp(found, kinds ? kinds : "") == 0;
}

// On a mismatch ap is left unread, since reading it by the wrong types would be undefined.
int qz_checked_vsnprintf(char* buf, size_t size, const char* fmt, const char* kinds, va_list ap) {
  if (qz_format_takes(fmt, kinds)) return qz_vsnprintf(buf, size, fmt, ap);
  DbgWarning("the text \"%s\" is no format of %s\n", fmt ? fmt : "", kinds && *kinds ? kinds : "no arguments");
  if (!buf || size == 0) return 0;
  const size_t n = strnlen(fmt ? fmt : "", size - 1);
  memcpy(buf, fmt ? fmt : "", n);
  buf[n] = 0;
  return int(n);
}

int qz_checked_snprintf(char* buf, size_t size, const char* fmt, const char* kinds, ...) {
  va_list ap;
  va_start(ap, kinds);
  int r = qz_checked_vsnprintf(buf, size, fmt, kinds, ap);
  va_end(ap);
  return r;
}

int qz_vsnprintf(char* buf, size_t size, const char* fmt, va_list ap) {
  // format consumes the list, so it gets a copy and the caller's ap stays where it was.
  va_list cp;
  va_copy(cp, ap);
  int r = format(buf, size, fmt, cp);
  va_end(cp);
  return r;
}

int qz_snprintf(char* buf, size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = qz_vsnprintf(buf, size, fmt, ap);
  va_end(ap);
  return r;
}

int qz_vsprintf(char* buf, const char* fmt, va_list ap) { return qz_vsnprintf(buf, SIZE_MAX, fmt, ap); }

int qz_sprintf(char* buf, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = qz_vsnprintf(buf, SIZE_MAX, fmt, ap);
  va_end(ap);
  return r;
}

int qz_printf(const char* fmt, ...) {
  constexpr uint32_t kBlock = 2048;
  char* block = static_cast<char*>(TempMalloc(kBlock));
  if (!block) return 0;
  va_list ap;
  va_start(ap, fmt);
  // Text beyond 2,047 characters is cut.
  int n = qz_vsnprintf(block, kBlock, fmt, ap);
  va_end(ap);
  if (n > 0 && fwrite(block, 1, size_t(n), stdout) != size_t(n)) n = -1;
  TempFree(block);
  return n;
}
