/*
 * Looks up built-in functions by module and name. A caller gets a handle from plat_load_module,
 * finds functions through plat_get_proc and gives the handle back to plat_free_module. The handle
 * points into the static gModules table, so freeing only lowers a count.
 */
#include "pl_modules.h"

#include <strings.h>

#include <cstring>
#include <set>
#include <string>

#include "pl_display.h"
#include "pl_window.h"

struct PlatModule {
  const char* name;
  int loads;
};

namespace {

int dd_create() { return plat_init() ? DD_OK : DDERR_NODIRECTDRAWHW; }
PlatSurface* wing_create_bitmap(int w, int h) { return plat_surface_create(w, h); }
int wing_create_dc() { return plat_init() ? 1 : 0; }
// The colour table and the stretch are the display's own work (pl_display.h);
// the module has to offer the entries all the same.
int wing_offered() { return 1; }

struct Func {
  const char* module;
  const char* name;
  // Type-erased; the caller must cast back to the function's exact type, such as
  // PlatDirectDrawCreateFn, before calling.
  void* fn;
};

const Func kFuncs[] = {
    {"ddraw.dll", "DirectDrawCreate", (void*)&dd_create},
    {"wing32.dll", "WinGCreateBitmap", (void*)&wing_create_bitmap},
    {"wing32.dll", "WinGCreateDC", (void*)&wing_create_dc},
    {"wing32.dll", "WinGSetDIBColorTable", (void*)&wing_offered},
    {"wing32.dll", "WinGStretchBlt", (void*)&wing_offered},
};

PlatModule gModules[] = {{"ddraw.dll", 0}, {"wing32.dll", 0}};
std::set<std::string> gMissing;

// Module case is folded and function case kept: DDRAW.DLL with DirectDrawCreate gives
// "ddraw.dll!DirectDrawCreate", and a null func gives "ddraw.dll!" for the module itself.
std::string key(const char* module, const char* func) {
  std::string k = module;
  for (char& c : k) c = (char)tolower((unsigned char)c);
  return k + "!" + (func ? func : "");
}

}  // namespace

PlatModuleHandle plat_load_module(const char* name) {
  if (!name) return nullptr;
  for (PlatModule& m : gModules)
    if (strcasecmp(m.name, name) == 0 && !gMissing.count(key(m.name, nullptr))) {
      m.loads++;
      return &m;
    }
  return nullptr;
}

// Checks only the function's own missing entry, so a handle taken before its module went missing
// still finds functions.
void* plat_get_proc(PlatModuleHandle module, const char* name) {
  if (!module || !name) return nullptr;
  for (const Func& f : kFuncs)
    if (strcmp(f.module, module->name) == 0 && strcmp(f.name, name) == 0 && !gMissing.count(key(f.module, f.name)))
      return f.fn;
  return nullptr;
}

void plat_free_module(PlatModuleHandle module) {
  if (module && module->loads > 0) module->loads--;
}

int plat_module_load_count(const char* name) {
  for (PlatModule& m : gModules)
    if (strcasecmp(m.name, name) == 0) return m.loads;
  return 0;
}

void plat_module_set_missing(const char* module, const char* func, bool missing) {
  if (!module) return;
  if (missing)
    gMissing.insert(key(module, func));
  else
    gMissing.erase(key(module, func));
}
