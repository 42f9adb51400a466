/*
 * Keeps every setting as text in one hash table, whose entries carry a priority and a counted
 * reference to the file they came from. Program and command-line values go in through cfg_set,
 * file lines through cfg_set_from_file, and the two differ in how they treat an existing priority.
 * Getters find the entry through cfg_find and convert its text on each call. CfgStartup must
 * succeed first; until then lookups find nothing and sets are refused.
 */
#include <cstdio>
#include <cstring>

#include "cfgint.h"
#include "errtype.h"
#include "memall.h"

Hashtable cfg_table;
uint8_t cfg_default_priority = 0;
int cfg_started = 0;

// Plain ASCII: a key's case must not hang on the locale, and bytes above
// 0x7F are taken as they are.
static unsigned char upper(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? u - 'a' + 'A' : u;
}

// The first four characters, upper-cased, one per byte from the top.
static int cfg_hash(const void* key) {
  const char* k = static_cast<const char*>(key);
  uint32_t h = 0;
  // "sound" and "SoundFx" both give 0x534F554E, so keys alike in four characters collide and
  // cfg_equal tells them apart. Folding case here must match cfg_equal, or equal keys would hash
  // differently.
  for (int i = 0; i < 4 && k[i]; i++) h = h * 256 + upper(k[i]);
  return int(h);
}

// Zero means equal, as with strcmp. Keys that agree in their first 50 characters count as the
// same.
static int cfg_equal(const void* key, const void* elem) {
  const char* a = static_cast<const char*>(key);
  const char* b = static_cast<const CfgEntry*>(elem)->key;
  for (int i = 0; i < CFG_KEY_MAX; i++) {
    if (upper(a[i]) != upper(b[i])) return 1;
    if (!a[i]) return 0;
  }
  return 0;
}

bool cfg_is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

CfgKey::CfgKey(const char* key) {
  size_t n = strnlen(key, CFG_KEY_MAX);
  memcpy(text, key, n);
  text[n] = 0;
}

// Returns the live entry, not a copy: callers change the table by writing through it.
CfgEntry* cfg_find(const char* key) {
  if (!key || !cfg_started) return nullptr;
  CfgKey k(key);
  void* e;
  hash_lookup(&cfg_table, k.text, &e);
  return static_cast<CfgEntry*>(e);
}

CfgSource* cfg_source_new(const char* name) {
  size_t n = strlen(name);
  CfgSource* s = static_cast<CfgSource*>(MemAlloc(sizeof(CfgSource) + n + 1));
  if (!s) return nullptr;
  // This first reference belongs to the caller, which must release it once the entries have taken
  // their own.
  s->refs = 1;
  memcpy(const_cast<char*>(s->name()), name, n + 1);
  return s;
}

void cfg_source_take(CfgSource* s) {
  if (s) s->refs++;
}

void cfg_source_release(CfgSource* s) {
  if (s && --s->refs == 0) MemFree(s);
}

void cfg_release_all(Hashtable* t) {
  for (int s = 0; s < t->size; s++)
    if (t->status[s] == HASH_FULL) cfg_source_release(static_cast<CfgEntry*>(hash_elem(t, s))->source);
}

// A line break ends a value: the file holds one setting per line, and a
// value must not write lines of its own into it.
static void copy_value(CfgEntry* e, const char* value) {
  size_t n = strcspn(value, "\r\n");
  if (n > size_t(CFG_VALUE_MAX)) n = CFG_VALUE_MAX;
  memcpy(e->value, value, n);
  e->value[n] = 0;
}

static int add_entry(const char* key, const char* value, uint32_t priority, CfgSource* source) {
  CfgEntry e;
  memset(&e, 0, sizeof e);
  CfgKey k(key);
  memcpy(e.key, k.text, sizeof e.key);
  copy_value(&e, value);
  e.priority = priority;
  e.source = source;
  int err = hash_set(&cfg_table, &e);
  // The reference is taken only once the entry is in the table, so a failed insert leaves the
  // count right.
  if (err == ERR_NONE) cfg_source_take(source);
  return err;
}

int cfg_set(const char* key, const char* value, uint32_t priority) {
  if (!key || !cfg_started) return ERR_NOTSTARTED;
  CfgEntry* e = cfg_find(key);
  if (!e) return add_entry(key, value, priority, nullptr);
  // A program set (3) on a command-line entry (0xFFFFFFFF) replaces the text but leaves the higher
  // priority.
  if (priority > e->priority) e->priority = priority;
  cfg_source_release(e->source);
  e->source = nullptr;
  copy_value(e, value);
  return ERR_NONE;
}

int cfg_set_from_file(const char* key, const char* value, uint32_t priority, CfgSource* source) {
  if (!key || !cfg_started) return ERR_NOTSTARTED;
  CfgEntry* e = cfg_find(key);
  if (!e) return add_entry(key, value, priority, source);
  // Equal priority passes, so of two lines with the same key in a file the later one wins.
  if (e->priority > priority) return ERR_NOTFOUND;
  e->priority = priority;
  // Taking before releasing matters when both are the same source: its count could otherwise reach
  // 0 and free it while still in use.
  cfg_source_take(source);
  cfg_source_release(e->source);
  e->source = source;
  copy_value(e, value);
  return ERR_NONE;
}

int CfgStartup() {
  if (cfg_started) {
    // Nested starts are counted, and each needs its own CfgShutdown; the non-zero result here
    // still means the library is running.
    cfg_started++;
    return ERR_NOTFOUND;
  }
  // A table that cannot be had leaves the library not started.
  int err = hash_init(&cfg_table, sizeof(CfgEntry), 10, cfg_hash, cfg_equal);
  if (err == ERR_NONE) cfg_started = 1;
  return err;
}

int CfgShutdown() {
  if (!cfg_started) return ERR_NOTSTARTED;
  if (--cfg_started > 0) return ERR_NOTFOUND;
  // The entries hold the table's only pointers to their sources, so these are released before the
  // table goes.
  cfg_release_all(&cfg_table);
  return hash_destroy(&cfg_table);
}

int CfgSetValues(const char* key, int kind, const CfgValue* values, int count) {
  std::string joined;
  for (int i = 0; i < count; i++) {
    if (i > 0) joined += ' ';
    // A null text adds nothing, though its separating blank stays. The integers 1, 2 and 3 become
    // "1 2 3", which copy_value later cuts to CFG_VALUE_MAX.
    if (kind == CFG_TEXT && values[i].text) {
      joined += values[i].text;
    } else if (kind == CFG_INT) {
      char num[16];
      snprintf(num, sizeof num, "%d", int(values[i].num));
      joined += num;
    }
  }
  if (joined.size() > 255) joined.resize(255);
  return cfg_set(key, joined.c_str(), CFG_PRI_PROGRAM);
}

int CfgSetValue(const char* key, int kind, CfgValue value) { return CfgSetValues(key, kind, &value, 1); }

bool CfgGetString(const char* key, char* buf, int len) {
  CfgEntry* e = cfg_find(key);
  if (!e) return false;
  if (len > 0) {
    size_t n = strnlen(e->value, size_t(len) - 1);
    memcpy(buf, e->value, n);
    buf[n] = 0;
  }
  return true;
}

static bool is_value_end(char c) { return !c || c == ',' || cfg_is_space(c); }

// The decimal integer at the start of [s, end): optional sign, 0 without
// digits; wraps like the 32-bit arithmetic it stands for.
static int32_t parse_int(const char* s, const char* end) {
  bool neg = false;
  if (s < end && (*s == '-' || *s == '+')) neg = *s++ == '-';
  // Unsigned arithmetic makes overflow wrap: "4294967295" gives -1. Parsing stops at the first
  // non-digit, so "12ab" gives 12.
  uint32_t v = 0;
  for (; s < end && *s >= '0' && *s <= '9'; s++) v = v * 10 + uint32_t(*s - '0');
  return int32_t(neg ? 0u - v : v);
}

bool CfgGetValues(const char* key, int kind, CfgValue* out, int* count) {
  CfgEntry* e = cfg_find(key);
  if (!e) return false;
  int limit = *count;
  int n = 0;
  const char* p = e->value;
  while (cfg_is_space(*p)) p++;
  // With a limit of 2, "10, 20 30" yields 10 and 20. Runs of separators count as one, but a comma
  // at the very start yields an empty first value, read as 0 for integers.
  while (*p && (limit <= 0 || n < limit)) {
    const char* start = p;
    while (!is_value_end(*p)) p++;
    if (kind == CFG_TEXT) {
      char* t = static_cast<char*>(MemAlloc(size_t(p - start) + 1));
      // Running out of memory ends the list early; the result is still true and *count covers just
      // the texts already allocated.
      if (!t) break;
      memcpy(t, start, size_t(p - start));
      t[p - start] = 0;
      out[n].text = t;
    } else if (kind == CFG_INT) {
      out[n].num = parse_int(start, p);
    }
    n++;
    while (*p && (*p == ',' || cfg_is_space(*p))) p++;
  }
  *count = n;
  return true;
}

bool CfgGetValue(const char* key, int kind, CfgValue* out) {
  int n = 1;
  // A blank value yields no items, so the result is false and *out is left untouched.
  return CfgGetValues(key, kind, out, &n) && n == 1;
}

int CfgDeleteKey(const char* key) {
  CfgEntry* e = cfg_find(key);
  if (!e) return -1;
  // The table knows nothing of source references, so the entry gives up its own before it is
  // deleted.
  cfg_source_release(e->source);
  e->source = nullptr;
  return hash_delete(&cfg_table, e->key);
}

bool CfgKeyExists(const char* key) { return cfg_find(key) != nullptr; }

int CfgSetPriority(const char* key, uint32_t priority) {
  CfgEntry* e = cfg_find(key);
  if (!e) return ERR_NOTFOUND;
  // Assigned directly, so unlike cfg_set this can also lower a priority.
  e->priority = priority;
  return ERR_NONE;
}

uint32_t CfgGetPriority(const char* key) {
  CfgEntry* e = cfg_find(key);
  return e ? e->priority : 0;
}

int CfgGetSource(const char* key, char* buf, int len) {
  CfgEntry* e = cfg_find(key);
  if (!e) return ERR_NOTFOUND;
  if (len > 0) {
    const char* name = e->source ? e->source->name() : "";
    size_t n = strnlen(name, size_t(len) - 1);
    memcpy(buf, name, n);
    buf[n] = 0;
  }
  return ERR_NONE;
}

bool CfgSourceIs(const char* file, const char* key) {
  CfgEntry* e = cfg_find(key);
  if (!e || !e->source || !file) return false;
  const char* a = e->source->name();
  for (; *a && upper(*a) == upper(*file); a++, file++) {
  }
  // The loop stops at the first difference or at the end of the source name; only two terminators
  // match here, so "a.cfg" does not equal "a.cfg2".
  return upper(*a) == upper(*file);
}
