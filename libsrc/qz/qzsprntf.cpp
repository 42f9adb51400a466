#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qzsprintf.h"
#include "tmpalloc.h"

namespace {
QzStringHook string_hook = nullptr;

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

constexpr long kMaxWidth = 1000000;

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
    bool left = false, alt = false, zero = false, in_prec = false, half = false;
    long width = 0, prec = -1;
    bool flags = true;
    char conv = 0;
    while (*f) {
      char c = *f++;
      if (flags && (c == '-' || c == '#' || c == '0')) {
        if (c == '-') left = true;
        if (c == '#') alt = true;
        if (c == '0') zero = true;
        continue;
      }
      flags = false;
      if (c >= '0' && c <= '9') {
        long& v = in_prec ? prec : width;
        if (v < kMaxWidth) v = v * 10 + (c - '0');
      } else if (c == '.') {
        in_prec = true;
        prec = 0;
      } else if (c == 'h') {
        half = true;
      } else if (c == 'l' || c == 'L') {
        half = false;
      } else if (is_letter(c)) {
        conv = c;
        break;
      }
      // any other character is skipped
    }
    if (!conv) break;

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
            result = -1;
            goto done;
          }
          s = string_hook(id);
        } else {
          s = va_arg(ap, const char*);
        }
        if (!s) s = "";
        body = s;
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
        int d = (prec >= 0 && prec <= 4) ? int(prec) : 4;
        static const int32_t kScale[5] = {1, 10, 100, 1000, 10000};
        int32_t scale = kScale[d];
        int32_t ip = v >> shift;
        uint32_t frac = uint32_t(v) & ((1u << shift) - 1);
        int32_t fp = int32_t((uint64_t(frac) * uint32_t(scale) + (1u << (shift - 1))) >> shift);
        if (fp >= scale) {
          ++ip;
          fp = 0;
        }
        bool neg_zero = false;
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
        o.put(pre, plen);
        o.pad('0', padn);
        o.put(body, len);
      } else {
        o.pad(' ', padn);
        o.put(pre, plen);
        o.put(body, len);
      }
    }
    if (o.full()) break;
  }
done:
  buf[o.n] = 0;
  return result < 0 ? result : int(o.n);
}
}  // namespace

void qz_set_string_hook(QzStringHook hook) { string_hook = hook; }

int qz_vsnprintf(char* buf, size_t size, const char* fmt, va_list ap) {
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
  int n = qz_vsnprintf(block, kBlock, fmt, ap);
  va_end(ap);
  if (n > 0 && fwrite(block, 1, size_t(n), stdout) != size_t(n)) n = -1;
  TempFree(block);
  return n;
}
