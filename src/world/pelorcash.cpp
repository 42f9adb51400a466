/*
 * Pages terrain texels in and out of memory for the current land and decides which texture a tile
 * shows at a given level. A refresh reads the usage bits, fetches missing levels into fixed slots
 * and hands the finished textures to the spoofer, which points the land's tiles at them and marks
 * the levels as owned. Eviction runs the other way: the spoofer takes the texture off the tile,
 * then its pixels are freed and its slot is cleared. Both classes rely on the spoofer's state
 * table, so init must come before loading and dump_all before term.
 */
#include "pelorcash.h"

#include <malloc.h>

#include <new>

#include "2d.h"
#include "config.h"
#include "dbg.h"
#include "image.h"
#include "memall.h"
#include "res.h"
#include "resimage.h"
#include "tile.h"
#include "wrldload.h"

Land* PelorCasher::land = nullptr;
long PelorCasher::cash_malloc_limit = PelorCasher::default_malloc_limit;
long PelorCasher::cash_malloc_amount = 0;
int PelorCasher::cash_cap = PelorCasher::default_cap;
int PelorCasher::pager_suspended = 0;
// -1 while no level-0 load is under way.
int PelorCasher::incremental_tile = -1;
int PelorCasher::incremental_slice = 0;
unsigned char* PelorCasher::incremental_pixels = nullptr;

Land* TileSpoofer::land = nullptr;
unsigned char TileSpoofer::spoofing = 0;
unsigned char TileSpoofer::states[PelorCasher::max_tiles][PelorCasher::levels];

namespace {

// The slots: a loaded level's image and texture are built in place here, so
// loading allocates nothing but pixels.
alignas(Texture) unsigned char texture_store[PelorCasher::max_tiles][PelorCasher::levels][sizeof(Texture)];
alignas(ByteImage) unsigned char image_store[PelorCasher::max_tiles][PelorCasher::levels][sizeof(ByteImage)];
// Tells which slots hold constructed objects, so destructors never run on raw bytes.
bool slot_built[PelorCasher::max_tiles][PelorCasher::levels];

// Level 0 is 256 texels a side, 65536 in all; level 8 is a single texel.
int side_of(int level) { return 256 >> level; }
long texels_of(int level) { return long(side_of(level)) * side_of(level); }

bool catalogue_and_land() { return catresfileid != -1 && PelorCasher::land; }

// Where a texture lies in the slots, or false for any other texture.
bool slot_of(const Texture* t, int& tile, int& level) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(t);
  const unsigned char* first = &texture_store[0][0][0];
  if (p < first || p >= first + sizeof texture_store) return false;
  // The slots lie tile by tile, nine levels each: index 20 is tile 2, level 2.
  const size_t i = size_t(p - first) / sizeof(Texture);
  tile = int(i / PelorCasher::levels);
  level = int(i % PelorCasher::levels);
  return true;
}

// The heap's own record of a block's size: the one measure that is the
// same when the block is handed out and when it comes back, so the amount
// returns to 0 when everything is freed. The allocator sets in force hand
// out heap blocks (the resource library frees the pager's with free()).
size_t real_size(void* p) { return p ? malloc_usable_size(p) : 0; }

// Set while the pager evicts; each return after it is set must clear it, or later calls would get
// no more than the library's purge.
bool pager_running = false;

void bad_level(const char* who, int level) {
  DbgStreamSeverity(dbg_stream, DSEV_ERROR, 1) << who << level;
  DbgStreamFlush(dbg_stream, DSEV_ERROR);
}

}  // namespace

// --- slots and memory -----------------------------------------------------------

void PelorCasher::build_slot(int tile, int level, unsigned char* pixels) {
  clear_slot(tile, level);
  const unsigned side = unsigned(side_of(level));
  ByteImage* img = new (image_store[tile][level]) ByteImage(side, side, pixels);
  new (texture_store[tile][level]) Texture(img, 0);
  slot_built[tile][level] = true;
}

// Destroys the pair but must leave the pixels alone: ungrab_texture has already freed them, and
// incremental_load goes on using its buffer after a rebuild.
void PelorCasher::clear_slot(int tile, int level) {
  if (!slot_built[tile][level]) return;
  Texture* t = slot(tile, level);
  ByteImage* img = t->image;
  t->image = nullptr;  // the image lives in its slot, not on the heap
  t->~Texture();
  img->~ByteImage();
  slot_built[tile][level] = false;
}

Texture* PelorCasher::slot(int tile, int level) {
  return std::launder(reinterpret_cast<Texture*>(texture_store[tile][level]));
}

// A borrowed level does not count, nor does a slot that is built but not yet handed to
// use_texture.
bool PelorCasher::loaded(int tile, int level) { return TileSpoofer::states[tile][level] == TileSpoofer::own; }

void PelorCasher::count_loaded(int& l0, int& l1) {
  l0 = l1 = 0;
  for (int t = 0; t < land->num_tiles; t++) {
    if (loaded(t, 0)) l0++;
    if (loaded(t, 1)) l1++;
  }
}

// The limit is tested against the size asked for, but the account takes the heap's real block
// size. Level 0 asks for 65536 bytes, so the default limit has room for at most 240 of them. A
// failed MemAlloc adds 0 and returns null.
void* PelorCasher::cash_malloc(unsigned n) {
  if (static_cast<unsigned long>(cash_malloc_amount) + n > static_cast<unsigned long>(cash_malloc_limit))
    return nullptr;
  void* p = MemAlloc(n);
  cash_malloc_amount += long(real_size(p));
  return p;
}

void PelorCasher::cash_free(void* p) {
  if (!p) return;
  const long n = long(real_size(p));
  // The size has to be read before the block is freed; the subtraction stops at 0.
  cash_malloc_amount -= n < cash_malloc_amount ? n : cash_malloc_amount;
  MemFree(p);
}

// --- start and end --------------------------------------------------------------

void PelorCasher::init(Land& l) {
  if (l.num_tiles > max_tiles) {
    DbgError(1, "PelorCasher::init(): %d data tiles, at most %d\n", l.num_tiles, max_tiles);
    return;
  }
  land = &l;
  pager_suspended = 0;
  CfgValue v;
  // A missing key leaves the current value in place.
  if (CfgGetValue("cashcap", CFG_INT, &v)) cash_cap = v.num;
  if (CfgGetValue("cashlimit", CFG_INT, &v)) cash_malloc_limit = v.num;
  // The state table must be reset before the refresh, which skips levels marked as owned. With the
  // usage bits cleared as well, that refresh loads the keep-loaded set and levels 4 to 8.
  TileSpoofer::init(l, 1);
  clear_stats();
  refresh(0);
  incremental_load_reset();
}

// The reset comes first because it consults the state table, which the spoofer's term wipes.
// Textures still loaded are not freed here, and afterwards no state marks them, so dump_all has to
// run earlier.
void PelorCasher::term() {
  incremental_load_reset();
  TileSpoofer::term();
  land = nullptr;
  pager_suspended = 0;
}

void PelorCasher::clear_stats() {
  if (!land) return;
  for (int t = 0; t < land->num_tiles; t++) land->tiles[t]->clear_usage_stats();
}

// --- loading --------------------------------------------------------------------

Texture* PelorCasher::grab_texture(int tile, int level) {
  const int side = side_of(level);
  unsigned char* pixels = static_cast<unsigned char*>(cash_malloc(unsigned(side * side)));
  if (!pixels) return nullptr;
  build_slot(tile, level, pixels);
  Texture* t = slot(tile, level);
  ResImage::read(*t, DataTile::texture_id(tile, level));
  return t;
}

Texture* PelorCasher::incremental_load(int tile, int level) {
  if (level != 0) {
    DbgError(1, "PelorCasher::incremental_load(%d,%d)\n", tile, level);
    return nullptr;
  }
  // A change of tile starts again at the first quarter but keeps the buffer, which the new tile's
  // texels overwrite.
  if (tile != incremental_tile) {
    incremental_tile = tile;
    incremental_slice = 0;
  }
  if (!incremental_pixels) {
    void* p = cash_malloc(unsigned(texels_of(0)));
    if (!p) {
      // Evicts one level-0 texture whose usage bit is clear, then tries once more.
      free_a_tile(0);
      p = cash_malloc(unsigned(texels_of(0)));
    }
    if (!p) return nullptr;
    incremental_pixels = static_cast<unsigned char*>(p);
    incremental_slice = 0;
  }
  build_slot(tile, 0, incremental_pixels);
  Texture* t = slot(tile, 0);
  // The quarters start at bytes 0, 16384, 32768 and 49152.
  ResImage::read(*t, DataTile::texture_id(tile, 0), incremental_slice * slice_bytes, slice_bytes);
  if (incremental_slice == slices - 1) {
    // The buffer is the texture's now.
    incremental_tile = -1;
    incremental_slice = 0;
    incremental_pixels = nullptr;
    return t;
  }
  incremental_slice++;
  // Between calls the slot holds no pixels, so the unfinished texture never refers to the shared
  // buffer.
  build_slot(tile, 0, nullptr);
  return nullptr;
}

// Drops an unfinished load. The slot is left alone if its tile has since got a level 0 of its own,
// as the keep-loaded pass of refresh can give it.
void PelorCasher::incremental_load_reset() {
  if (incremental_pixels) {
    // A slot still built over the buffer would point at freed pixels.
    if (incremental_tile >= 0 && !loaded(incremental_tile, 0)) clear_slot(incremental_tile, 0);
    cash_free(incremental_pixels);
  }
  incremental_pixels = nullptr;
  incremental_tile = -1;
  incremental_slice = 0;
}

// Tops up the keep-loaded set, then walks from the coarsest level to the finest, loading what is
// wanted. Only an incremental refresh obeys the texel budget.
void PelorCasher::refresh(unsigned char incremental) {
  if (!catalogue_and_land()) return;
  const int n = land->num_tiles;
  int l0, l1;
  count_loaded(l0, l1);

  // The keep-loaded set, outside the budget.
  bool keep = true;
  // Levels already loaded count towards the 6, whichever tiles they belong to, so this fills gaps
  // left by eviction.
  for (int t = 0; keep && t < n && l0 < 6; t++) {
    if (loaded(t, 0)) continue;
    Texture* tex = grab_texture(t, 0);
    if (!tex) keep = false;
    else {
      TileSpoofer::use_texture(tex, t, 0);
      l0++;
    }
  }
  for (int t = 0; keep && t < n && l1 < 12; t++) {
    if (loaded(t, 1)) continue;
    Texture* tex = grab_texture(t, 1);
    if (!tex) keep = false;
    else {
      TileSpoofer::use_texture(tex, t, 1);
      l1++;
    }
  }

  long spent = 0;
  for (int level = levels - 1; level >= 0; level--) {
    const long size = texels_of(level);
    for (int t = 0; t < n; t++) {
      // With the default cap of 65536, four level-1 textures of 16384 texels fit and a fifth ends
      // the refresh. Level 0 may go ahead when nothing has been spent, so a cap below 65536 cannot
      // block it forever.
      if (incremental && spent + size > cash_cap && !(level == 0 && spent == 0)) goto done;
      // Levels 4 to 8, at most 16 texels a side, are loaded for each tile whether used or not.
      const bool wanted = level > 3 || (land->tiles[t]->get_usage_stats() & (1u << level));
      if (!wanted || loaded(t, level)) continue;
      Texture* tex;
      if (level == 0) {
        // Null here usually means that quarters are still to come; the next refresh resumes if
        // this is still the first wanted tile without its level 0.
        tex = incremental_load(t, 0);
      } else {
        tex = grab_texture(t, level);
        if (!tex) {
          free_a_tile(level);
          tex = grab_texture(t, level);
        }
      }
      if (!tex) break;  // the rest of this level waits for a later refresh
      TileSpoofer::use_texture(tex, t, level);
      spent += size;
    }
  }
done:
  // The bits are cleared last, since both the wanted test and free_a_tile read them; the next
  // refresh then sees only use made after this one.
  clear_stats();
}

void* PelorCasher::free_a_tile(int level) {
  if (level < 0 || level > 3 || !land) return nullptr;
  for (int t = 0; t < land->num_tiles; t++) {
    if (!loaded(t, level) || (land->tiles[t]->get_usage_stats() & (1u << level))) continue;
    Texture* tex = TileSpoofer::punt_texture(t, level);
    if (!tex) {
      DbgError(1, "PelorCasher::free_a_tile(): bad\n");
      return nullptr;
    }
    // The address must be taken now, because ungrab_texture destroys the image that holds it.
    void* block = tex->image->data;
    ungrab_texture(tex);
    return block;
  }
  return nullptr;
}

// The texture must already be off its tile through punt_texture, or the land would go on showing
// freed pixels. The pixels go first, as clearing the slot destroys the image that points to them.
void PelorCasher::ungrab_texture(Texture* t) {
  cash_free(t->image->data);
  int tile, level;
  if (slot_of(t, tile, level)) clear_slot(tile, level);
}

// Leaves the incremental buffer alone; term frees that.
void PelorCasher::dump_all() {
  if (!catalogue_and_land()) return;
  for (int level = 0; level < levels; level++)
    for (int t = 0; t < land->num_tiles; t++) {
      if (!loaded(t, level)) continue;
      Texture* tex = TileSpoofer::punt_texture(t, level);
      if (!tex) {
        DbgError(1, "PelorCasher::dump_all(): bad\n");
        return;
      }
      ungrab_texture(tex);
    }
}

// Loads coarse levels first, with no texel budget and level 0 in one piece, and stops at the first
// texture that gets no memory.
void PelorCasher::load_all(TileCallback callback) {
  if (!catalogue_and_land()) return;
  for (int level = levels - 1; level >= 0; level--)
    for (int t = 0; t < land->num_tiles; t++) {
      if (loaded(t, level)) continue;
      Texture* tex = grab_texture(t, level);
      if (!tex) return;
      if (callback) callback(land->across, land->down, t, &tex->bitmap);
      TileSpoofer::use_texture(tex, t, level);
    }
}

// --- the pager ------------------------------------------------------------------

void PelorCasher::install_pager() { ResSetOutOfMemoryHandler(pager); }
void PelorCasher::deinstall_pager() { ResSetOutOfMemoryHandler(nullptr); }

void* PelorCasher::pager(size_t n) {
  // An allocation made while the pager frees (closing the catalogue as the
  // world goes, say) gets only the library's own purge: the pager never
  // frees from under itself.
  if (pager_running) return ResFreeLruMemory(n);
  if (!land) return nullptr;
  if (void* p = ResFreeLruMemory(n)) return p;
  pager_running = true;
  void* block = nullptr;
  if (!pager_suspended) {
    int l0, l1;
    count_loaded(l0, l1);
    // The second pass drops the floors: with 7 level-0 textures the first pass frees at most 2,
    // the second may take the rest.
    for (int pass = 0; pass < 2 && !block; pass++)
      for (int k = 0; k < levels && !block; k++)
        for (int t = 0; t < land->num_tiles; t++) {
          // The first pass leaves 5 level-0 and 8 level-1 textures.
          if (pass == 0 && ((k == 0 && l0 <= 5) || (k == 1 && l1 <= 8))) break;
          // Trying before each eviction stops the freeing as soon as the request fits.
          if ((block = MemAlloc(n))) break;
          if (!loaded(t, k)) continue;
          Texture* tex = TileSpoofer::punt_texture(t, k);
          if (!tex) {
            pager_running = false;
            DbgError(1, "PelorCasher::pager(): bad\n");
            return nullptr;
          }
          ungrab_texture(tex);
          if (k == 0) l0--;
          if (k == 1) l1--;
        }
  }
  // Suspended, the world is being drawn: its textures stay, and so does it.
  if (!block && !pager_suspended && !wrldload_in_use) {
    // Through the default links this ends in term, so land is null afterwards and the tiles must
    // not be touched.
    wrldload_unload();
    block = MemAlloc(n);
  }
  pager_running = false;
  return block;
}

// --- the spoofer ----------------------------------------------------------------

void TileSpoofer::init(Land& l, unsigned char spoof) {
  land = &l;
  a_round_of_defawlt_tiles_for_everyone();
  spoofing = spoof;
}

void TileSpoofer::term() {
  // Must run while land is still set, so that the tiles stop pointing into the slots.
  a_round_of_defawlt_tiles_for_everyone();
  land = nullptr;
  spoofing = 0;
}

// Frees nothing: textures still owned are merely forgotten.
void TileSpoofer::a_round_of_defawlt_tiles_for_everyone() {
  for (auto& tile : states)
    for (unsigned char& s : tile) s = shows_default;
  if (!land) return;
  for (int t = 0; t < land->num_tiles; t++)
    for (Texture*& level : land->tiles[t]->texture_levels) level = &default_texture();
}

void TileSpoofer::use_texture(Texture* t, int tile, int level) {
  if (level < 0 || level >= PelorCasher::levels) {
    bad_level("TileSpoofer::use_texture(): bad level ", level);
    return;
  }
  if (!land) return;
  land->tiles[tile]->texture_levels[level] = t;
  states[tile][level] = own;
  if (spoofing) do_spoofing(tile);
}

// Hands the texture back without freeing it; the caller does that.
Texture* TileSpoofer::punt_texture(int tile, int level) {
  if (level < 0 || level >= PelorCasher::levels) {
    bad_level("TileSpoofer::punt_texture(): bad level ", level);
    return nullptr;
  }
  if (!land || states[tile][level] != own) return nullptr;
  Texture*& shown = land->tiles[tile]->texture_levels[level];
  Texture* t = shown;
  shown = &default_texture();
  states[tile][level] = shows_default;
  // Moves finer levels that borrowed this texture to another before the caller frees it.
  if (spoofing) do_spoofing(tile);
  return t;
}

// Walks from coarse to fine, carrying the last owned texture. If a tile owns levels 5 and 3, level
// 4 borrows 5, levels 2 to 0 borrow 3, and levels 8 to 6 show the default.
void TileSpoofer::do_spoofing(int tile) {
  if (!land) return;
  Texture** shown = land->tiles[tile]->texture_levels;
  Texture* coarser = nullptr;
  for (int level = PelorCasher::levels - 1; level >= 0; level--) {
    if (states[tile][level] == own) {
      coarser = shown[level];
    } else if (coarser) {
      shown[level] = coarser;
      states[tile][level] = borrowed;
    } else {
      shown[level] = &default_texture();
      states[tile][level] = shows_default;
    }
  }
}

// --- progress display -----------------------------------------------------------

void tiledisp_display_tile(int /*across*/, int /*down*/, int /*tile*/, grs_bitmap* bitmap) {
  if (gr_push_canvas(grd_screen_canvas) != 0) return;
  const short w = grd_canvas->bm.w, h = grd_canvas->bm.h;
  // On a 640 by 480 canvas the tile lands at (213, 160), 213 wide and 160 high.
  grd_canvas_table->scale_bitmap[2 * bitmap->type + 1](bitmap, short(w / 3), short(h / 3), short(w / 3),
                                                        short(h / 3));
  // Each tile pops what it pushed, so the caller's canvas comes back.
  gr_pop_canvas();
}
