// The terrain texture cache over a catalogue of 4 x 4 data tiles: load order
// and budget, the incremental level 0, the spoofer, the pager and load_all.
#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "2d.h"
#include "config.h"
#include "image.h"
#include "imagecoord.h"
#include "land.h"
#include "landfix.h"
#include "memall.h"
#include "pelorcash.h"
#include "res.h"
#include "resimage.h"
#include "tile.h"
#include "vessafix.h"
#include "wrldload.h"

namespace {

constexpr int kAcross = 4, kTiles = 16;
unsigned char texel(int x, int y, int t) { return static_cast<unsigned char>((x ^ (y * 3)) + 17 * t); }

GreyPalette& grey() {
  static GreyPalette p;
  return p;
}

// The catalogue, written once through the building forms. Every other texel
// makes the coarser levels, so level L holds texel(x << L, y << L).
const Bytes& catalogue_bytes() {
  static Bytes bytes = [] {
    Land b(ImageCoOrd(kAcross, kAcross));
    for (int t = 0; t < kTiles; t++) {
      ByteImage* heights = new ByteImage(64, 64);
      heights->fill(static_cast<unsigned char>(t));
      ByteImage* tex = image_of(256, 256, [t](unsigned x, unsigned y) { return texel(int(x), int(y), t); });
      tex->palette = &grey();
      b.tiles[t] = new DataTile(b, heights, tex, nullptr, 0, 1);
      b.num_tiles++;
    }
    return catalogue_of(b);
  }();
  return bytes;
}

// The run time's allocator as the cache and the pager see it: it records the
// sizes asked for, and fails a request while the cache holds more than
// `room` less the request (a machine of that much memory).
struct Heap {
  std::vector<size_t> sizes;
  long room = -1;  // -1: no limit
  bool while_world = false;  // fails every request while a world is loaded
  int reenter = 0;  // calls the pager from inside the next allocation
  void* inner = reinterpret_cast<void*>(1);
} heap;

void* heap_alloc(size_t n) {
  heap.sizes.push_back(n);
  if (heap.reenter > 0) {
    heap.reenter--;
    heap.inner = PelorCasher::pager(n);
  }
  if (heap.room >= 0 && PelorCasher::cash_malloc_amount + long(n) > heap.room) return nullptr;
  if (heap.while_world && wrldload_world) return nullptr;
  return malloc(n);
}
void* heap_realloc(void* p, size_t n) { return realloc(p, n); }

struct Spy {
  std::vector<std::string> calls;
} spy;

class CacheTest : public ScratchTest {
 public:
  void SetUp() override {
    ScratchTest::SetUp();
    CfgStartup();
    heap = Heap{};
    spy = Spy{};
    const Bytes& b = catalogue_bytes();
    write_file("cat.res", b);
    const int f = ResOpenResFile("cat.res", ROM_READ);
    ASSERT_GE(f, 0);
    ResImage::set_catresfileid(f);
    land = std::make_unique<Land>(f, nullptr);
    PelorCasher::cash_malloc_limit = PelorCasher::default_malloc_limit;
    PelorCasher::cash_cap = PelorCasher::default_cap;
    ASSERT_EQ(MemPushAllocator(heap_alloc, heap_realloc, free), 0);
  }
  void TearDown() override {
    MemPopAllocator();
    PelorCasher::deinstall_pager();
    if (PelorCasher::land) {
      PelorCasher::dump_all();
      PelorCasher::term();
    }
    EXPECT_EQ(PelorCasher::cash_malloc_amount, 0);
    land.reset();
    wrldload_world = nullptr;
    wrldload_where = wrldload_smallp = -1;
    wrldload_in_use = 0;
    wrldload_links = wrldload_real_links();
    ResSetMemoryCap(0);
    catresfileid = -1;
    CfgShutdown();
    ScratchTest::TearDown();
  }

  // Starts the cache with nothing loaded: a limit of 0 for init's refresh.
  void start_empty() {
    PelorCasher::cash_malloc_limit = 0;
    PelorCasher::init(*land);
    PelorCasher::cash_malloc_limit = PelorCasher::default_malloc_limit;
    heap.sizes.clear();
  }
  DataTile* tile(int t) { return land->tiles[t]; }
  Texture* shown(int t, int level) { return tile(t)->texture_levels[level]; }
  // Loaded levels as a bit set per tile.
  std::vector<int> loaded_sets() {
    std::vector<int> out;
    for (int t = 0; t < kTiles; t++) {
      int bits = 0;
      for (int level = 0; level < 9; level++)
        if (PelorCasher::loaded(t, level)) bits |= 1 << level;
      out.push_back(bits);
    }
    return out;
  }
  // The level's pixels are the tile's own level.
  void expect_level(int t, int level) {
    Texture* tex = shown(t, level);
    ASSERT_EQ(tex->image->width, 256u >> level);
    const int side = 256 >> level;
    for (int y = 0; y < side; y++)
      for (int x = 0; x < side; x++)
        ASSERT_EQ(tex->image->at(unsigned(x), unsigned(y)), texel(x << level, y << level, t))
            << "tile " << t << " level " << level << " at " << x << "," << y;
  }

  std::unique_ptr<Land> land;
};

TEST_F(CacheTest, LoadOrderFromAnEmptyCacheStopsAtTheFirstTileOverTheCap) {
  start_empty();
  EXPECT_EQ(loaded_sets(), std::vector<int>(kTiles, 0));
  for (int t = 0; t < kTiles; t++)
    for (int level : {0, 1, 2}) tile(t)->touch(level);
  PelorCasher::refresh(1);

  // Level 0 of tiles 0..5 and level 1 of tiles 0..11 outside the budget; then
  // levels 8..4 of every tile (5,456 texels), then level 2 until tile 14
  // would pass 65,536; levels 1 and 0 are never reached.
  std::vector<size_t> want(6, 65536);
  want.insert(want.end(), 12, 16384);
  for (size_t side : {1, 2, 4, 8, 16}) want.insert(want.end(), kTiles, side * side);
  want.insert(want.end(), 14, 4096);
  EXPECT_EQ(heap.sizes, want);
  for (int t = 0; t < kTiles; t++) {
    const int bits = 0x1F0 | (t < 14 ? 4 : 0) | (t < 12 ? 2 : 0) | (t < 6 ? 1 : 0);
    EXPECT_EQ(loaded_sets()[size_t(t)], bits) << "tile " << t;
    EXPECT_EQ(tile(t)->get_usage_stats(), 0) << "usage cleared";
  }
  expect_level(3, 0);
  expect_level(9, 1);
  expect_level(13, 2);
  expect_level(15, 5);
  expect_level(15, 8);

  // The keep-loaded set is made up again after a loss; nothing else that
  // is unused comes in.
  Texture* punted = TileSpoofer::punt_texture(2, 0);
  PelorCasher::ungrab_texture(punted);
  heap.sizes.clear();
  PelorCasher::refresh(1);
  EXPECT_EQ(heap.sizes, std::vector<size_t>{65536});
  EXPECT_TRUE(PelorCasher::loaded(2, 0));
}

TEST_F(CacheTest, TheKeysSetCapAndLimitAtInit) {
  ASSERT_EQ(CfgSetValue("cashcap", CFG_INT, CfgInt(300)), 0);
  ASSERT_EQ(CfgSetValue("cashlimit", CFG_INT, CfgInt(0)), 0);
  PelorCasher::init(*land);
  EXPECT_EQ(PelorCasher::cash_cap, 300);
  EXPECT_EQ(PelorCasher::cash_malloc_limit, 0);
  EXPECT_EQ(loaded_sets(), std::vector<int>(kTiles, 0));  // nothing fits a limit of 0

  // Under a cap of 300 texels: levels 8 and 7 (80 texels), then level 6 of
  // 13 tiles (208 more).
  PelorCasher::cash_malloc_limit = PelorCasher::default_malloc_limit;
  PelorCasher::refresh(1);
  for (int t = 0; t < kTiles; t++) EXPECT_EQ(loaded_sets()[size_t(t)] & 0x1F0, 0x180 | (t < 13 ? 0x40 : 0)) << t;
}

TEST_F(CacheTest, LevelZeroArrivesAfterFourRefreshesShowingTheCoarserLevelMeanwhile) {
  PelorCasher::init(*land);
  ASSERT_EQ(loaded_sets()[14], 0x1F0);  // tile 14 is outside the keep-loaded set
  // Level 0 is over the cap, but comes while nothing else was spent.
  PelorCasher::cash_cap = 16384;
  for (int frame = 1; frame <= 4; frame++) {
    tile(14)->touch(0);
    PelorCasher::refresh(1);
    if (frame < 4) {
      EXPECT_FALSE(PelorCasher::loaded(14, 0)) << frame;
      EXPECT_EQ(PelorCasher::incremental_tile_now(), 14);
      EXPECT_EQ(PelorCasher::incremental_slice_now(), frame);
      EXPECT_EQ(shown(14, 0), shown(14, 4)) << "the nearest loaded level";
      EXPECT_EQ(TileSpoofer::states[14][0], TileSpoofer::borrowed);
    }
  }
  EXPECT_TRUE(PelorCasher::loaded(14, 0));
  EXPECT_EQ(PelorCasher::incremental_tile_now(), -1);
  EXPECT_EQ(PelorCasher::incremental_buffer(), nullptr);
  expect_level(14, 0);
  EXPECT_EQ(shown(14, 1), shown(14, 4)) << "level 1 still borrows";
}

TEST_F(CacheTest, AnotherTileRestartsTheIncrementalLoadAtSliceZeroInTheSameBuffer) {
  PelorCasher::init(*land);
  for (int frame = 0; frame < 2; frame++) {
    tile(14)->touch(0);
    PelorCasher::refresh(1);
  }
  const unsigned char* buffer = PelorCasher::incremental_buffer();
  ASSERT_NE(buffer, nullptr);
  heap.sizes.clear();
  for (int frame = 1; frame <= 4; frame++) {
    tile(15)->touch(0);
    PelorCasher::refresh(1);
    if (frame == 1) {
      EXPECT_EQ(PelorCasher::incremental_tile_now(), 15);
      EXPECT_EQ(PelorCasher::incremental_slice_now(), 1);
      EXPECT_EQ(PelorCasher::incremental_buffer(), buffer);
    }
  }
  EXPECT_TRUE(heap.sizes.empty()) << "no second buffer";
  ASSERT_TRUE(PelorCasher::loaded(15, 0));
  EXPECT_EQ(shown(15, 0)->image->data, buffer);
  expect_level(15, 0);  // all four quarters are tile 15's
  EXPECT_FALSE(PelorCasher::loaded(14, 0));
}

TEST_F(CacheTest, AFailedGrabFreesAnUnusedTextureOfTheLevelAndTriesAgain) {
  PelorCasher::init(*land);
  ASSERT_FALSE(PelorCasher::loaded(12, 1));
  // No room for another level 1 until one goes.
  PelorCasher::cash_malloc_limit = PelorCasher::cash_malloc_amount + 100;
  tile(0)->touch(1);  // used: stays
  tile(12)->touch(1);
  PelorCasher::refresh(1);
  EXPECT_TRUE(PelorCasher::loaded(0, 1));
  EXPECT_FALSE(PelorCasher::loaded(1, 1)) << "the first unused one went";
  EXPECT_TRUE(PelorCasher::loaded(12, 1));
  expect_level(12, 1);
  // Levels above 3 free nothing.
  EXPECT_EQ(PelorCasher::free_a_tile(4), nullptr);
  EXPECT_TRUE(PelorCasher::loaded(0, 4));
}

TEST_F(CacheTest, PuntingALevelMakesTheFinerOnesBorrowTheNextLoadedCoarserOne) {
  TileSpoofer::init(*land, 1);
  struct Case {
    std::vector<int> loaded;
    int punt;
    int borrow[9];  // the level each level shows; -1 the default texture
  } cases[] = {
      {{6, 7}, 6, {7, 7, 7, 7, 7, 7, 7, 7, -1}},
      {{6}, 6, {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {{3, 6, 8}, 6, {3, 3, 3, 3, 8, 8, 8, 8, 8}},
      {{0, 6}, 0, {6, 6, 6, 6, 6, 6, 6, -1, -1}},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<Texture>> own(9);
    for (int level : c.loaded) {
      own[size_t(level)] = std::make_unique<Texture>(new ByteImage(2, 2), 0);
      TileSpoofer::use_texture(own[size_t(level)].get(), 5, level);
    }
    EXPECT_EQ(TileSpoofer::punt_texture(5, c.punt), own[size_t(c.punt)].get());
    EXPECT_EQ(TileSpoofer::punt_texture(5, c.punt), nullptr) << "not loaded any more";
    for (int level = 0; level < 9; level++) {
      const int b = c.borrow[level];
      Texture* want = level != c.punt && own[size_t(level)] ? own[size_t(level)].get()
                      : b < 0                               ? &default_texture()
                                                            : own[size_t(b)].get();
      EXPECT_EQ(shown(5, level), want) << "punt " << c.punt << " level " << level;
    }
    EXPECT_EQ(shown(4, 0), &default_texture()) << "other tiles untouched";
    TileSpoofer::a_round_of_defawlt_tiles_for_everyone();
  }
  EXPECT_EQ(fatal_message([] { TileSpoofer::use_texture(&default_texture(), 0, 9); }),
            "ERROR: TileSpoofer::use_texture(): bad level 9");
  EXPECT_EQ(fatal_message([] { TileSpoofer::punt_texture(0, -1); }),
            "ERROR: TileSpoofer::punt_texture(): bad level -1");
  EXPECT_EQ(fatal_message([] { PelorCasher::incremental_load(3, 1); }),
            "ERROR: PelorCasher::incremental_load(3,1)\n");
  TileSpoofer::term();
}

TEST(CacheSlots, ALandOfMoreDataTilesThanTheSlotsIsRefused) {
  // The catalogue's land refuses such a header itself; the cache does not
  // take one either.
  Land big(ImageCoOrd(101, 1));
  big.num_tiles = 101;
  EXPECT_EQ(fatal_message([&] { PelorCasher::init(big); }), "ERROR: PelorCasher::init(): 101 data tiles, at most 100\n");
  EXPECT_EQ(PelorCasher::land, nullptr);
  big.num_tiles = 0;
}

// The loaded levels the pager leaves; the cache starts with levels 0 of
// tiles 0..5, 1 of 0..11 and 4..8 of all.
class PagerTest : public CacheTest {
 public:
  void SetUp() override {
    CacheTest::SetUp();
    PelorCasher::init(*land);
    PelorCasher::install_pager();
    // The resource library's own purge finds nothing.
    ResSetMemoryCap(ResMemoryInUse() + 1);
    wrldload_world = reinterpret_cast<World*>(&spy);
    wrldload_where = 3;
    wrldload_smallp = 0;
    wrldload_links.delete_world = [](World*) { spy.calls.push_back("delete"); };
    heap.sizes.clear();
  }
  static constexpr size_t kAsk = 200000;
};

TEST_F(PagerTest, FreesNothingWhileSuspendedAndKeepsTheWorldInUse) {
  wrldload_in_use = 1;
  heap.room = 0;
  const std::vector<int> before = loaded_sets();
  PelorCasher::suspend_pager();
  EXPECT_EQ(ResRunOutOfMemoryHandler(kAsk), nullptr);
  EXPECT_EQ(loaded_sets(), before);
  EXPECT_TRUE(heap.sizes.empty());

  // Not suspended: everything goes, but the world stays.
  PelorCasher::desuspend_pager();
  EXPECT_EQ(PelorCasher::pager(kAsk), nullptr);
  EXPECT_EQ(loaded_sets(), std::vector<int>(kTiles, 0));
  EXPECT_TRUE(spy.calls.empty());
  EXPECT_EQ(PelorCasher::land, land.get());
}

// A frame draws with the pager suspended; an allocation that fails inside
// it frees nothing the frame holds, not even with no flight using the
// world. Allowed again, the pager lets the world go.
TEST_F(PagerTest, WhileSuspendedNeverUnloadsTheWorld) {
  wrldload_in_use = 0;
  heap.while_world = true;  // only the world's going would make room
  const std::vector<int> before = loaded_sets();
  const unsigned char* drawing = shown(2, 0)->image->data;  // a texture the frame holds
  PelorCasher::suspend_pager();
  EXPECT_EQ(ResRunOutOfMemoryHandler(kAsk), nullptr);
  EXPECT_TRUE(spy.calls.empty());
  EXPECT_EQ(wrldload_world, reinterpret_cast<World*>(&spy));
  EXPECT_EQ(PelorCasher::land, land.get());
  EXPECT_EQ(loaded_sets(), before);
  int differ = 0;
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) differ += drawing[y * 256 + x] != texel(x, y, 2);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(shown(2, 0)->image->data, drawing);

  PelorCasher::desuspend_pager();
  void* block = ResRunOutOfMemoryHandler(kAsk);
  ASSERT_NE(block, nullptr);
  free(block);
  EXPECT_EQ(spy.calls, std::vector<std::string>{"delete"});
  EXPECT_EQ(PelorCasher::land, nullptr);
}

// Whoever draws the world marks it in use while drawing it: out of memory
// between frames, the pager takes every texture but leaves the world.
TEST_F(PagerTest, AWorldMarkedInUseStaysWhileTheMarkLasts) {
  heap.while_world = true;
  {
    const WrldloadInUse drawing;
    EXPECT_EQ(wrldload_in_use, 1);
    EXPECT_EQ(PelorCasher::pager(kAsk), nullptr);
    EXPECT_TRUE(spy.calls.empty());
    EXPECT_EQ(PelorCasher::land, land.get());
    EXPECT_EQ(loaded_sets(), std::vector<int>(kTiles, 0));
  }
  EXPECT_EQ(wrldload_in_use, 0);
  void* block = PelorCasher::pager(kAsk);
  ASSERT_NE(block, nullptr);
  free(block);
  EXPECT_EQ(spy.calls, std::vector<std::string>{"delete"});
}

TEST_F(PagerTest, TheFirstPassLeavesFiveLevelZeroAndEightLevelOneTextures) {
  wrldload_in_use = 1;
  // Room for the request once the cache is down to those 13 textures.
  long floors = 0;
  for (int t = 1; t < 6; t++) floors += long(malloc_usable_size(shown(t, 0)->image->data));
  for (int t = 4; t < 12; t++) floors += long(malloc_usable_size(shown(t, 1)->image->data));
  heap.room = floors + long(kAsk);
  void* block = PelorCasher::pager(kAsk);
  ASSERT_NE(block, nullptr);
  free(block);
  std::vector<int> want(kTiles, 0);
  for (int t = 1; t < 6; t++) want[size_t(t)] |= 1;
  for (int t = 4; t < 12; t++) want[size_t(t)] |= 2;
  EXPECT_EQ(loaded_sets(), want);
  EXPECT_EQ(PelorCasher::cash_malloc_amount, floors);
  EXPECT_TRUE(spy.calls.empty());
}

TEST_F(PagerTest, UnloadsTheWorldWhenNoFlightUsesItAndCannotReenterItself) {
  wrldload_in_use = 0;
  heap.while_world = true;  // only the world's going makes room
  heap.reenter = 1;
  void* block = PelorCasher::pager(kAsk);
  EXPECT_EQ(heap.inner, nullptr) << "the inner call got only the library's purge";
  ASSERT_NE(block, nullptr);
  free(block);
  EXPECT_EQ(spy.calls, std::vector<std::string>{"delete"});
  EXPECT_EQ(wrldload_world, nullptr);
  EXPECT_EQ(wrldload_where, -1);
  EXPECT_EQ(PelorCasher::land, nullptr) << "the cache was shut down";
  EXPECT_EQ(PelorCasher::cash_malloc_amount, 0);
  // No land: the pager does nothing more.
  EXPECT_EQ(PelorCasher::pager(kAsk), nullptr);
}

TEST_F(CacheTest, LoadAllLoadsEveryLevelCoarsestFirstWithoutBudget) {
  start_empty();
  static std::vector<int> seen;
  seen.clear();
  PelorCasher::cash_cap = 1;
  PelorCasher::load_all([](int across, int down, int t, grs_bitmap* bm) {
    EXPECT_EQ(across, kAcross);
    EXPECT_EQ(down, kAcross);
    seen.push_back(t * 1000 + bm->w);
  });
  ASSERT_EQ(seen.size(), size_t(9 * kTiles));
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[kTiles], 2);
  EXPECT_EQ(seen.back(), 15 * 1000 + 256);
  EXPECT_EQ(loaded_sets(), std::vector<int>(kTiles, 0x1FF));
  expect_level(7, 0);

  // It stops altogether at the first texture that does not fit.
  PelorCasher::dump_all();
  EXPECT_EQ(PelorCasher::cash_malloc_amount, 0);
  EXPECT_EQ(shown(0, 0), &default_texture());
  PelorCasher::cash_malloc_limit = 20 * 1024;
  seen.clear();
  PelorCasher::load_all(nullptr);
  // Levels 8..4 fit, then level 3 of the first tiles (how many depends on
  // the heap's block sizes), and nothing after the first that did not.
  const std::vector<int> sets = loaded_sets();
  int k = 0;
  while (k < kTiles && sets[size_t(k)] == 0x1F8) k++;
  EXPECT_GT(k, 0);
  EXPECT_LT(k, kTiles);
  for (int t = k; t < kTiles; t++) EXPECT_EQ(sets[size_t(t)], 0x1F0) << t;
}

TEST_F(CacheTest, TheProgressDisplayScalesTheTileIntoTheMiddleNinthOfTheScreen) {
  ASSERT_EQ(gri_init(), 0);
  static unsigned char screen_bits[30 * 30], other_bits[4];
  grs_canvas screen, other;
  gr_init_canvas(&screen, screen_bits, BMT_FLAT8, 30, 30);
  gr_init_canvas(&other, other_bits, BMT_FLAT8, 2, 2);
  grs_canvas* old_screen = grd_screen_canvas;
  grd_screen_canvas = &screen;
  gr_set_canvas(&other);
  unsigned char pixels[4] = {9, 9, 9, 9};
  Texture t(new ByteImage(2, 2, pixels), 0);
  for (int i = 0; i < 20; i++) tiledisp_display_tile(1, 1, 0, &t.bitmap);
  EXPECT_EQ(grd_canvas, &other) << "the caller's canvas is current again";
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 30; x++)
      ASSERT_EQ(screen_bits[y * 30 + x], x >= 10 && x < 20 && y >= 10 && y < 20 ? 9 : 0) << x << "," << y;
  grd_screen_canvas = old_screen;
}

}  // namespace
