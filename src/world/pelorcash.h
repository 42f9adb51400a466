// The terrain texture cache: texture levels of the open catalogue's data
// tiles come and go under a byte limit and a per-refresh texel budget, and
// the tile spoofer shows the nearest coarser loaded level where a level is
// missing. Texture level L of data tile t is catalogue resource
// 2320 + 19 t + L, side 256 >> L. One Land at a time; all static.
#pragma once

#include <cstddef>

#include "grs.h"
#include "land.h"

class ByteImage;
class Texture;

class PelorCasher {
 public:
  static constexpr int max_tiles = Land::max_tiles;  // the slots' tiles
  static constexpr int levels = 9;
  static constexpr long default_malloc_limit = 15728640;
  static constexpr int default_cap = 65536;
  static constexpr int slice_bytes = 16384;  // a quarter of level 0
  static constexpr int slices = 4;

  static Land* land;
  static long cash_malloc_limit;
  static long cash_malloc_amount;
  static int cash_cap;  // texels
  static int pager_suspended;

  // Starts on the land: keys "cashcap" and "cashlimit", the spoofer, a full
  // refresh. A land of more tiles than the slots hold is fatal.
  static void init(Land& l);
  static void term();
  static void refresh(unsigned char incremental);
  static void preload_permanents() { refresh(0); }
  static void clear_stats();

  static Texture* grab_texture(int tile, int level);
  // Level 0 only, a quarter a call: the texture once the fourth is in.
  static Texture* incremental_load(int tile, int level);
  static void incremental_load_reset();
  // Levels 0..3: frees the first loaded level the last frame did not use.
  // Only whether the answer is null means anything: the block is gone.
  static void* free_a_tile(int level);
  static void ungrab_texture(Texture* t);
  static void dump_all();
  typedef void (*TileCallback)(int across, int down, int tile, grs_bitmap* bitmap);
  static void load_all(TileCallback callback);

  static void* cash_malloc(unsigned n);
  static void cash_free(void* p);
  static void cash_malloc_init() {}
  static void cash_malloc_term() {}

  static void install_pager();
  static void deinstall_pager();
  // Around the drawing of the world: suspended, the pager frees neither a
  // texture nor the world.
  static void suspend_pager() { pager_suspended = 1; }
  static void desuspend_pager() { pager_suspended = 0; }
  // The resource library's out-of-memory handler: the library's own purge,
  // then textures, then (no flight using it) the whole world.
  static void* pager(size_t n);

  // Whether level of tile holds its own texture (the spoofer's state 2).
  static bool loaded(int tile, int level);
  // The slot's texture of level of tile (built or not).
  static Texture* slot(int tile, int level);
  static int incremental_tile_now() { return incremental_tile; }
  static int incremental_slice_now() { return incremental_slice; }
  static const unsigned char* incremental_buffer() { return incremental_pixels; }

 private:
  static void build_slot(int tile, int level, unsigned char* pixels);
  static void clear_slot(int tile, int level);
  static void count_loaded(int& l0, int& l1);

  static int incremental_tile;
  static int incremental_slice;
  static unsigned char* incremental_pixels;
};

class TileSpoofer {
 public:
  enum : unsigned char { shows_default = 0, borrowed = 1, own = 2 };

  static Land* land;
  static unsigned char spoofing;
  static unsigned char states[PelorCasher::max_tiles][PelorCasher::levels];

  static void init(Land& l, unsigned char spoof);
  static void term();
  static void use_texture(Texture* t, int tile, int level);
  static Texture* punt_texture(int tile, int level);
  static void do_spoofing(int tile);
  static void a_round_of_defawlt_tiles_for_everyone();
};

// The load_all progress display: the tile's bitmap scaled into the middle
// ninth of the screen canvas.
void tiledisp_display_tile(int across, int down, int tile, grs_bitmap* bitmap);
