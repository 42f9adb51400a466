// The hotkey registry.
#include "hotkey.h"

#include <cstring>

#include "errtype.h"
#include "hash.h"
#include "memall.h"

// Bindings live in a hash table keyed by key code, where a key's record holds an array of entries
// chained newest first by index. HotkeyAddHelp puts a binding at the head of its key's chain, and
// HotkeyDispatch walks the chain until a live callback answers true. HotkeyDelete unlinks at once,
// but during a dispatch the slots are released when the outermost one ends. HotkeyInit must come
// first: before it, adds are refused and lookups find nothing.
uint32_t HotkeyContext = 0xFFFFFFFFu;

namespace {

Hashtable table;
bool started = false;

// While a dispatch runs, deleted bindings keep their slots, so that the
// walk never lands on a slot handed out again; they are dropped after.
int dispatch_depth = 0;
// Names the slot by key and index rather than by pointer, since the key's record and its array may
// move before the drop is carried out.
struct PendingDrop {
  uint16_t key;
  int index;
};
PendingDrop* pending = nullptr;
int pending_count = 0;
int pending_cap = 0;

int key_hash(const void* key) { return *static_cast<const uint16_t*>(key); }

// Answers 0 for a match, as strcmp does.
int key_equal(const void* key, const void* elem) {
  return *static_cast<const uint16_t*>(key) == static_cast<const HotkeyKey*>(elem)->key ? 0 : 1;
}

HotkeyEntry* entry(HotkeyKey* k, int i) {
  return static_cast<HotkeyEntry*>(array_elem(&k->entries, i));
}

void drop_now(HotkeyKey* k, int i) {
  HotkeyEntry* e = entry(k, i);
  MemFree(e->help);
  *e = HotkeyEntry{0, nullptr, nullptr, nullptr, -1};
  array_dropelem(&k->entries, i);
}

// Leaves next intact: with the chain 2, 1, 0, if the callback of 2 deletes 1, the walk still steps
// onto slot 1, finds no function there and goes on to 0.
void drop_later(HotkeyKey* k, int i) {
  HotkeyEntry* e = entry(k, i);
  MemFree(e->help);
  e->help = nullptr;
  e->context = 0;
  e->func = nullptr;
  if (pending_count == pending_cap) {
    int cap = pending_cap ? pending_cap * 2 : 8;
    PendingDrop* n = static_cast<PendingDrop*>(MemRealloc(pending, sizeof(PendingDrop) * size_t(cap)));
    if (!n) return;  // the slot stays unused rather than risk the walk
    pending = n;
    pending_cap = cap;
  }
  pending[pending_count++] = PendingDrop{k->key, i};
}

void drop_pending() {
  for (int n = 0; n < pending_count; n++) {
    HotkeyKey* k = HotkeyLookup(pending[n].key);
    if (k && array_in_use(&k->entries, pending[n].index)) array_dropelem(&k->entries, pending[n].index);
  }
  pending_count = 0;
}

}  // namespace

HotkeyKey* HotkeyLookup(uint16_t key) {
  if (!started) return nullptr;
  void* e = nullptr;
  hash_lookup(&table, &key, &e);
  return static_cast<HotkeyKey*>(e);
}

int HotkeyInit(int table_size) {
  if (started) HotkeyShutdown();
  int err = hash_init(&table, sizeof(HotkeyKey), table_size, key_hash, key_equal);
  if (err) return err;
  started = true;
  return ERR_NONE;
}

int HotkeyAdd(uint16_t key, uint32_t context, hotkey_callback func, void* data) {
  return HotkeyAddHelp(key, context, func, data, nullptr);
}

int HotkeyAddHelp(uint16_t key, uint32_t context, hotkey_callback func, void* data,
                  const char* help) {
  if (!started) return ERR_NOTSTARTED;
  HotkeyKey* k = HotkeyLookup(key);
  if (!k) {
    HotkeyKey nk;
    nk.key = key;
    nk.newest = -1;
    int err = array_init(&nk.entries, sizeof(HotkeyEntry), 2);
    if (err) return err;
    err = hash_insert(&table, &nk);
    if (err) {
      array_destroy(&nk.entries);
      return err;
    }
    // nk ends with the block, so the binding must go into the record the table hands back.
    k = HotkeyLookup(key);
    if (!k) return ERR_NOMEM;
  }
  // Copied before a slot is taken, so a failed allocation leaves no half-filled entry. A new key's
  // record may stay behind with newest at -1, which the walks treat as an empty chain.
  char* copy = nullptr;
  if (help) {
    size_t n = strlen(help) + 1;
    copy = static_cast<char*>(MemAlloc(n));
    if (!copy) return ERR_NOMEM;
    memcpy(copy, help, n);
  }
  int i;
  int err = array_newelem(&k->entries, &i);
  if (err) {
    MemFree(copy);
    return err;
  }
  *entry(k, i) = HotkeyEntry{context, func, data, copy, k->newest};
  k->newest = i;
  return ERR_NONE;
}

int HotkeyDispatch(uint16_t key) {
  HotkeyKey* k = HotkeyLookup(key);
  if (!k) return ERR_NOTFOUND;
  int answer = ERR_NOTFOUND;
  dispatch_depth++;
  for (int i = k->newest; i >= 0;) {
    // A copy, and the key looked up again after each call: a callback may
    // add bindings, which can move the key's record and its array.
    HotkeyEntry e = *entry(k, i);
    // HotkeyContext is read afresh for each binding, so a callback that changes it affects the
    // older ones still to come. One shared bit is enough: 0x2 is live under 0x6.
    if ((e.context & HotkeyContext) && e.func && e.func(key, HotkeyContext, e.data)) {
      answer = ERR_NONE;
      break;
    }
    k = HotkeyLookup(key);
    if (!k) break;
    i = e.next;
  }
  // Callbacks may dispatch again, so an inner dispatch leaves the drops to the outermost.
  if (--dispatch_depth == 0) drop_pending();
  return answer;
}

// The binding stays linked and keeps its slot, so the returned text remains the registry's until
// HotkeyDelete or HotkeyShutdown frees it. Removing 0x1 from 0x3 leaves 0x2 and the walk goes on;
// at 0 it stops, and older bindings are untouched.
const char* HotkeyRemove(uint16_t key, uint32_t context, hotkey_callback func) {
  HotkeyKey* k = HotkeyLookup(key);
  if (!k) return nullptr;
  for (int i = k->newest; i >= 0; i = entry(k, i)->next) {
    HotkeyEntry* e = entry(k, i);
    if (e->func != func) continue;
    e->context &= ~context;
    if (e->context == 0) return e->help;
  }
  return nullptr;
}

// Answers ERR_NONE once the key has a linked binding, even if none matched func.
int HotkeyDelete(uint16_t key, uint32_t context, hotkey_callback func) {
  HotkeyKey* k = HotkeyLookup(key);
  if (!k || k->newest < 0) return ERR_NOTFOUND;
  // at points to the link that names the entry, so head and middle unlink alike; after an unlink
  // it already holds the next index.
  for (int* at = &k->newest; *at >= 0;) {
    int i = *at;
    HotkeyEntry* e = entry(k, i);
    if (e->func != func) {
      at = &e->next;
      continue;
    }
    e->context &= ~context;
    if (e->context != 0) {
      at = &e->next;
      continue;
    }
    *at = e->next;
    if (dispatch_depth > 0)
      drop_later(k, i);
    else
      drop_now(k, i);
  }
  return ERR_NONE;
}

void HotkeyShutdown() {
  if (!started) return;
  void* elem;
  for (int pos = 0;;) {
    hash_step(&table, &elem, &pos);
    if (!elem) break;
    HotkeyKey* k = static_cast<HotkeyKey*>(elem);
    for (int i = 0; i < k->entries.count; i++)
      if (array_in_use(&k->entries, i)) MemFree(entry(k, i)->help);
    array_destroy(&k->entries);
  }
  hash_destroy(&table);
  MemFree(pending);
  pending = nullptr;
  pending_count = pending_cap = 0;
  started = false;
}
