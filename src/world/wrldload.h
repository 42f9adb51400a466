// World loading: at most one World, kept while flights ask for the same
// location and catalogue size and replaced (the texture cache shut down
// around the change) when they ask for another; and, under the key "real",
// the one local copy of a world catalogue in the folder "genpile".
#pragma once

#include <string>

class World;

extern World* wrldload_world;
// The last request; -1, -1 at start and after an unload.
extern int wrldload_where, wrldload_smallp;
// Set by the flight loop while a flight uses the world: the world is then
// never replaced, and the texture pager never unloads it.
extern unsigned char wrldload_in_use;

// Marks the loaded world in use for as long as it lives. Whoever draws the
// world holds one, so that running out of memory between frames costs
// textures, never the world the drawing goes on with.
class WrldloadInUse {
 public:
  WrldloadInUse() : was_(wrldload_in_use) { wrldload_in_use = 1; }
  ~WrldloadInUse() { wrldload_in_use = was_; }
  WrldloadInUse(const WrldloadInUse&) = delete;
  WrldloadInUse& operator=(const WrldloadInUse&) = delete;

 private:
  unsigned char was_;
};

// A null result is fatal.
World* wrldload_load(int where, int smallp);
void wrldload_unload();
World* wrldload_do_load(int where, int smallp);

void palette_loaded_callback(const unsigned char* rgb);
void per_tile_loaded_callback(const void* tile);

// "cat" + the location's tens and units digits + "sm" or the large size
// code + ".res", in the loader's name buffer.
const char* wrldload_catalogue_name(int where, int smallp);
// The key "real" holds the integer 1.
bool wrldload_real_catalogues();
void wrldload_keep_catalogue(int where, int smallp);
// 7,500,000 less the size of the first local catalogue of locations 0..5;
// 0 without "real".
int wrldload_space_estimate();
// Leaves "genpile" holding name's catalogue only (copied from the data path
// when it is not there yet); with no name, none. The copy's result, or 0.
int cdrom_prepare(const char* name);

// The loader's calls to build and free a world and to start and stop its
// texture cache, in the order it makes them. Tests put their own to watch
// the order; the defaults are the real ones.
struct WrldloadLinks {
  World* (*make_world)(const char* name);
  void (*delete_world)(World* w);
  void (*deinstall_pager)();
  void (*dump_all)();
  void (*cache_term)();
  void (*cache_init)(World* w);  // on the world's land
  void (*install_pager)();
  void (*make_coarse_levels)(World* w);
};
extern WrldloadLinks wrldload_links;
const WrldloadLinks& wrldload_real_links();
