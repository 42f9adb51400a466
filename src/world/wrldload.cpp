/*
 * Keeps one world loaded and swaps it on request, and looks after the local copies of world
 * catalogues. A load request goes through wrldload_do_load, which tears the old world down and
 * builds the new one through a table of function pointers, in a fixed order. The last request is
 * remembered, so repeating it costs nothing. The catalogue functions work on files alone and do
 * not touch the loaded world.
 */
#include "wrldload.h"

#include <strings.h>

#include <cstdio>

#include "config.h"
#include "dbg.h"
#include "land.h"
#include "loopserv.h"
#include "pelorcash.h"
#include "physworld.h"
#include "qzpath.h"
#include "world.h"

World* wrldload_world = nullptr;
int wrldload_where = -1, wrldload_smallp = -1;
unsigned char wrldload_in_use = 0;

namespace {

constexpr char local_folder[] = "genpile/";
constexpr int last_location = 10;
constexpr int estimate_last_location = 5;
constexpr int estimate_space = 7500000;

std::string name_buffer = "cat00sm.res";

World* make_world(const char* name) {
  World* w = new World(name, palette_loaded_callback, per_tile_loaded_callback);
  physics_set_land(w->land);
  return w;
}

// Physics must let go of the land before the world that owns it is deleted.
void delete_world(World* w) {
  physics_set_land(nullptr);
  delete w;
}

void cache_init(World* w) { PelorCasher::init(*w->land); }
void make_coarse_levels(World* w) { w->land->make_coarse_levels(); }

// Filled by position, so the order must match the fields of WrldloadLinks.
const WrldloadLinks real_links = {make_world,
                                  delete_world,
                                  PelorCasher::deinstall_pager,
                                  PelorCasher::dump_all,
                                  PelorCasher::term,
                                  cache_init,
                                  PelorCasher::install_pager,
                                  make_coarse_levels};

std::string local_name(const std::string& catalogue) { return local_folder + catalogue; }

// The file's length, or -1 when it does not open.
long local_length(const std::string& path) {
  FILE* f = qz_fopen(path.c_str(), "rb");
  if (!f) return -1;
  long n = -1;
  if (fseek(f, 0, SEEK_END) == 0) n = ftell(f);
  fclose(f);
  return n;
}

}  // namespace

WrldloadLinks wrldload_links = real_links;
const WrldloadLinks& wrldload_real_links() { return real_links; }

void palette_loaded_callback(const unsigned char*) {}
void per_tile_loaded_callback(const void*) {}

World* wrldload_do_load(int where, int smallp) {
  // Tested before the in-use check, so a flight may ask again for the world it is using.
  if (where == wrldload_where && smallp == wrldload_smallp) return wrldload_world;
  if (wrldload_in_use) {
    DbgError(1, "wrldload_do_load(): Trying to delete world while inuse\n");
    return wrldload_world;
  }
  if (wrldload_world) {
    // The pager goes first, so an allocation during the teardown cannot start evicting. Textures
    // are dumped while the cache still knows them, and the world goes last because the cache works
    // on its land.
    wrldload_links.deinstall_pager();
    wrldload_links.dump_all();
    wrldload_links.cache_term();
    World* old = wrldload_world;
    wrldload_world = nullptr;
    wrldload_links.delete_world(old);
  }
  if (where != -1 && smallp != -1) {
    World* w = wrldload_links.make_world(wrldload_catalogue_name(where, smallp));
    wrldload_world = w;
    if (w) {
      wrldload_links.cache_init(w);
      // Installed only once the cache has its land.
      wrldload_links.install_pager();
      wrldload_links.make_coarse_levels(w);
    }
  }
  // Recorded even when no world was made, so repeating a failed request returns null without
  // another try.
  wrldload_where = where;
  wrldload_smallp = smallp;
  return wrldload_world;
}

World* wrldload_load(int where, int smallp) {
  World* w = wrldload_do_load(where, smallp);
  if (!w) DbgError(1, "Can't load world (where=%d smallp=%d\n)", where, smallp);
  return w;
}

// Calls wrldload_do_load directly, because null is the expected answer here and wrldload_load
// would report it as an error.
void wrldload_unload() { wrldload_do_load(-1, -1); }

// The result points into a shared buffer and lasts only until the next call.
const char* wrldload_catalogue_name(int where, int smallp) {
  name_buffer = world_catalogue_name(where, smallp);
  return name_buffer.c_str();
}

bool wrldload_real_catalogues() {
  CfgValue v;
  return CfgKeyExists("real") && CfgGetValue("real", CFG_INT, &v) && v.num == 1;
}

void wrldload_keep_catalogue(int where, int smallp) {
  if (wrldload_real_catalogues()) cdrom_prepare(wrldload_catalogue_name(where, smallp));
}

int wrldload_space_estimate() {
  if (!wrldload_real_catalogues()) return 0;
  long length = 0;
  bool found = false;
  for (int where = 0; where <= estimate_last_location && !found; where++)
    for (int smallp : {0, 1}) {
      const long n = local_length(local_name(world_catalogue_name(where, smallp)));
      if (n < 0) continue;
      length = n;  // the small one, tried second, wins
      found = true;
    }
  // A small catalogue of 2,000,000 bytes gives 5,500,000; with none found the full 7,500,000 is
  // returned.
  return int(estimate_space - length);
}

int cdrom_prepare(const char* name) {
  bool present = false;
  for (int where = 0; where <= last_location; where++)
    for (int smallp : {1, 0}) {
      // Uses world_catalogue_name because name may point into the loader's name buffer, as it does
      // from wrldload_keep_catalogue, and refilling that would change it mid-loop.
      const std::string catalogue = world_catalogue_name(where, smallp);
      const std::string path = local_name(catalogue);
      FILE* f = qz_fopen(path.c_str(), "rb");
      if (!f) continue;
      fclose(f);
      if (name && strcasecmp(name, catalogue.c_str()) == 0) present = true;
      else del_file(path.c_str());
    }
  // 0 also means the catalogue was already there; 1 means it was copied just now.
  if (!name || present) return 0;
  std::string found;
  if (!loop_services().find_data_file(name, found)) return 0;
  return copy_file(found.c_str(), local_name(name).c_str()) ? 1 : 0;
}
