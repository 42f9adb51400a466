#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "2d.h"
#include "draw4x4.h"
#include "movie.h"
#include "moviewrite.h"
#include "pl_clock.h"
#include "res.h"
#include "snd.h"
#include "timer.h"

namespace {

constexpr uint8_t kOld = 0xEE;

// A movie's bytes in a file of its own.
struct TempFile {
  char path[32] = "/tmp/movietestXXXXXX";
  int fd = -1;
  explicit TempFile(const std::vector<uint8_t>& bytes) {
    fd = mkstemp(path);
    if (fd >= 0 && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) abort();
  }
  ~TempFile() {
    if (fd >= 0) close(fd);
    unlink(path);
  }
};

// What the canvas table's bitmap and clear entries were asked to do.
struct Drawn {
  int bitmaps = 0, clears = 0, last_slot = -1, last_clear = -1;
  grs_bitmap last{};
};
Drawn drawn;
grs_canvas_table recording_table;

template <int Slot>
int record_bitmap(grs_bitmap* bm, short x, short y) {
  drawn.bitmaps++;
  drawn.last_slot = Slot;
  drawn.last = *bm;
  // Draw it plainly, pixel value 0 not drawn, inside the canvas.
  for (int j = 0; j < bm->h && y + j < grd_canvas->bm.h; j++)
    for (int i = 0; i < bm->w && x + i < grd_canvas->bm.w; i++) {
      uint8_t p = bm->bits[j * bm->row + i];
      if (p) grd_canvas->bm.bits[(y + j) * grd_canvas->bm.row + x + i] = p;
    }
  return 0;
}
void record_clear(int color) {
  drawn.clears++;
  drawn.last_clear = color;
  memset(grd_canvas->bm.bits, color, size_t(grd_canvas->bm.row) * size_t(grd_canvas->bm.h));
}

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = uint8_t(seed + i * 7 + (i >> 8));
  return v;
}

class MovieTest : public ::testing::Test {
 protected:
  static inline std::vector<uint8_t> staging[2];
  std::vector<uint8_t> buffer, pixels;
  grs_canvas canvas{};
  grs_canvas_table* saved_table = nullptr;
  int cw = 64, ch = 40;

  void SetUp() override {
    plat_clock_set(1000);
    ASSERT_EQ(SndStartup(nullptr), 0);
    SndSetChannelCount(8);
    for (auto& s : staging) s.assign(32768, 0);
    MovieAudioBuffers = MovieAudioStaging{32768, {staging[0].data(), staging[1].data()}};
    saved_table = grd_canvas_table_list[BMT_FLAT8];
    recording_table = flat8_canvas_table;
    recording_table.clear = record_clear;
    recording_table.bitmap[2 * BMT_FLAT8] = record_bitmap<2 * BMT_FLAT8>;
    recording_table.bitmap[2 * BMT_FLAT8 + 1] = record_bitmap<2 * BMT_FLAT8 + 1>;
    grd_canvas_table_list[BMT_FLAT8] = &recording_table;
    drawn = Drawn{};
    use_canvas(BMT_FLAT8, 64, 40);
  }
  void TearDown() override {
    grd_canvas_table_list[BMT_FLAT8] = saved_table;
    SndShutdown();
    MovieAudioBuffers = MovieAudioStaging{};
  }

  void use_canvas(uint8_t type, int w, int h) {
    cw = w;
    ch = h;
    pixels.assign(size_t(w) * size_t(h) * (type == BMT_FLAT16 ? 2 : 1), kOld);
    gr_init_canvas(&canvas, pixels.data(), type, short(w), short(h));
    gr_set_canvas(&canvas);
  }
  Movie* open(const TempFile& f, uint32_t size = 262144, uint32_t block = 8192) {
    buffer.assign(size, 0);
    return MovieOpen(f.fd, buffer.data(), size, block);
  }
  // Plays to the end stepping and servicing, with the clock running.
  static int play_out(Movie* m, int limit = 20000) {
    int i = 0;
    for (; m->playing && i < limit; i++) {
      if (i % 3 == 0) MovieDecodeNext(m);
      MovieService(m);
      plat_clock_advance(5);
      SndService();
    }
    return i;
  }
  static MovieWriter pictures(int w, int h) {
    MovieWriter mw;
    mw.width = int16_t(w);
    mw.height = int16_t(h);
    return mw;
  }
  // A raw flat8 picture chunk: 8 bytes, then the pixels.
  static std::vector<uint8_t> raw_picture(int w, int h, uint8_t colour) {
    std::vector<uint8_t> c(8 + size_t(w) * size_t(h), colour);
    memset(c.data(), 0, 8);
    return c;
  }
};

TEST_F(MovieTest, RingFollowsTheBuffer) {
  MovieWriter mw = pictures(4, 4);
  for (int i = 0; i < 99; i++) MovieWriterAdd(&mw, MOVIE_CHUNK_DATA, 0, 0, nullptr, 10);
  TempFile f(MovieWriterBuild(mw));
  Movie* m = open(f, 65536, 8192);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->index_size, 800u);
  EXPECT_EQ(m->ring.end - m->ring.start, 24576);
  EXPECT_EQ(m->ring.start, buffer.data() + 1024 + 800);
  EXPECT_EQ(m->entries, 100u);
  MovieClose(m);
}

TEST(CircBuff, RoomAndUse) {
  uint8_t mem[16];
  struct Case {
    int get, put;
    uint32_t room, used;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 15, 0}, {0, 15, 0, 15}, {5, 2, 2, 13}, {2, 5, 12, 3}, {9, 8, 0, 15}}) {
    CircBuff cb;
    CircBuffInit(&cb, mem, 16);
    cb.get = mem + c.get;
    cb.put = mem + c.put;
    EXPECT_EQ(CircBuffRoom(&cb), c.room) << c.get << "," << c.put;
    EXPECT_EQ(CircBuffUsed(&cb), c.used) << c.get << "," << c.put;
  }
  CircBuff cb;
  CircBuffInit(&cb, mem, 16);
  cb.put = mem + 12;
  CircBuffAdvancePut(&cb, 4);
  EXPECT_EQ(cb.put, mem);
  CircBuffAdvancePut(&cb, 20);
  EXPECT_EQ(cb.put, mem + 4);
  EXPECT_TRUE(CircBuffBetween(mem + 3, mem + 2, mem + 5));
  EXPECT_TRUE(CircBuffBetween(mem + 1, mem + 12, mem + 2));
  EXPECT_FALSE(CircBuffBetween(mem + 6, mem + 12, mem + 2));
}

TEST_F(MovieTest, StreamFromTheHeader) {
  struct Case {
    uint32_t rate_field;
    int16_t channels;
    uint32_t rate;
    uint16_t out_channels;
  };
  for (const Case& c : std::vector<Case>{{MOVIE_RATE_11K, 1, 11025, 1},
                                         {0, 1, 22050, 1},
                                         {MOVIE_RATE_11K + 1, 2, 22050, 2},
                                         {MOVIE_RATE_11K, 3, 11025, 2}}) {
    MovieWriter mw;
    mw.audio_channels = c.channels;
    mw.rate_field = c.rate_field;
    MovieWriterAdd(&mw, MOVIE_CHUNK_AUDIO, 0, 0, nullptr, 3000);
    TempFile f(MovieWriterBuild(mw));
    Movie* m = open(f);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->audio_on, 1);
    PlatSndBuffer* b = SndChannelParms(m->channel)->buffer;
    PlatSndFormat fmt{};
    ASSERT_EQ(plat_snd_get_format(b, &fmt), 0);
    EXPECT_EQ(fmt.rate, c.rate) << c.rate_field;
    EXPECT_EQ(fmt.channels, c.out_channels) << c.channels;
    EXPECT_EQ(plat_snd_size(b), 6000u);  // two halves of the first chunk
    EXPECT_EQ(m->half_state, 0);
    MovieClose(m);
    EXPECT_EQ(SndChannelParms(0)->buffer, nullptr);
  }
  // Without staging buffers there is no stream.
  MovieAudioBuffers.size = 0;
  MovieWriter mw;
  mw.audio_channels = 1;
  MovieWriterAdd(&mw, MOVIE_CHUNK_AUDIO, 0, 0, nullptr, 3000);
  TempFile f(MovieWriterBuild(mw));
  Movie* m = open(f);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->audio_on, 0);
  EXPECT_EQ(m->channel, -1);
  MovieStart(m, nullptr);
  EXPECT_LT(play_out(m), 100);  // audio chunks pass as due and do nothing
  MovieClose(m);
}

TEST_F(MovieTest, ServiceByTheClockAndStepping) {
  MovieWriter mw = pictures(8, 4);
  std::vector<uint8_t> a = raw_picture(8, 4, 3), b = raw_picture(8, 4, 4);
  MovieWriterAdd(&mw, MOVIE_CHUNK_PICTURE, BMT_FLAT8, 0, a.data(), a.size());
  MovieWriterAdd(&mw, MOVIE_CHUNK_DATA, 0, 0x10000, nullptr, 20000);  // not due: passed over
  MovieWriterAdd(&mw, MOVIE_CHUNK_PICTURE, BMT_FLAT8, 0x10000, b.data(), b.size());
  MovieWriterAdd(&mw, MOVIE_CHUNK_DATA, 0, 0, nullptr, 30000);
  TempFile f(MovieWriterBuild(mw));
  Movie* m = open(f);
  ASSERT_NE(m, nullptr);
  m->frame_callback = [](Movie* mv, int phase) { mv->user_byte = uint8_t(mv->user_byte * 2 + phase + 1); };
  MovieStart(m, &canvas);
  EXPECT_EQ(m->clip, 0);
  MovieService(m);  // not ready: one block read
  EXPECT_EQ(m->still_to_read, 20000u + 30000 + 2 * 40 - 8192 + 0);
  MovieService(m);  // the first picture is stamped 0
  EXPECT_EQ(drawn.bitmaps, 1);
  EXPECT_EQ(drawn.last_slot, 2 * BMT_FLAT8);
  EXPECT_EQ(drawn.last.flags, BMF_TRANS);
  EXPECT_EQ(drawn.last.row, 8);
  EXPECT_EQ(m->user_byte, 1 * 2 + 2);  // phase 0, then phase 1
  EXPECT_EQ(pixels[0], 3);
  EXPECT_EQ(m->current, 1u);
  // The later picture stops the scan: one block per call, nothing drawn.
  for (int i = 0; i < 6; i++) {
    uint32_t before = m->still_to_read;
    MovieService(m);
    EXPECT_EQ(before - m->still_to_read, std::min<uint32_t>(before, 8192)) << i;
  }
  EXPECT_EQ(drawn.bitmaps, 1);
  // Stepping decodes whatever its time: the data chunk, then the picture.
  MovieDecodeNext(m);
  EXPECT_EQ(drawn.bitmaps, 1);
  MovieDecodeNext(m);
  EXPECT_EQ(drawn.bitmaps, 2);
  EXPECT_EQ(pixels[0], 4);
  MovieClose(m);
}

TEST_F(MovieTest, ClippedPictures) {
  MovieWriter mw = pictures(80, 8);
  std::vector<uint8_t> a = raw_picture(80, 8, 6);
  MovieWriterAdd(&mw, MOVIE_CHUNK_PICTURE, BMT_FLAT8, 0, a.data(), a.size());
  std::vector<uint8_t> short_pic = raw_picture(80, 7, 7);  // fewer pixels than the picture
  MovieWriterAdd(&mw, MOVIE_CHUNK_PICTURE, BMT_FLAT8, 0, short_pic.data(), short_pic.size());
  TempFile f(MovieWriterBuild(mw));
  Movie* m = open(f);
  ASSERT_NE(m, nullptr);
  MovieStart(m, &canvas);
  EXPECT_EQ(m->clip, 1);  // the canvas is narrower
  MovieDecodeNext(m);
  EXPECT_EQ(drawn.last_slot, 2 * BMT_FLAT8 + 1);
  MovieDecodeNext(m);
  EXPECT_EQ(drawn.bitmaps, 1);
  EXPECT_EQ(pixels[0], 6);
  MovieClose(m);
}

// A packed picture is drawn from its chunk and no further: the chunk after
// it would paint 9s where it was read.
TEST_F(MovieTest, PackedPicturesEndWithTheirChunk) {
  grs_function_table* saved = grd_function_table_list[BMT_FLAT8];
  grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_set_canvas(&canvas);
  MovieWriter mw = pictures(8, 4);
  std::vector<uint8_t> packed = {0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 4};  // a run of 5 and no end code
  MovieWriterAdd(&mw, MOVIE_CHUNK_PICTURE, BMT_RSD8, 0, packed.data(), packed.size());
  std::vector<uint8_t> after = {0, 32, 9, 0x80, 0, 0};
  MovieWriterAdd(&mw, MOVIE_CHUNK_DATA, 0, 0, after.data(), after.size());
  TempFile f(MovieWriterBuild(mw));
  Movie* m = open(f);
  ASSERT_NE(m, nullptr);
  MovieStart(m, &canvas);
  MovieDecodeNext(m);
  for (int i = 0; i < 8; i++) EXPECT_EQ(pixels[size_t(i)], i < 5 ? 4 : kOld) << i;
  EXPECT_EQ(pixels[size_t(cw)], kOld);
  MovieClose(m);
  grd_function_table_list[BMT_FLAT8] = saved;
  gr_set_canvas(&canvas);
}

TEST_F(MovieTest, AudioLengthsSent) {
  struct Case {
    uint32_t size, sent;
  };
  for (const Case& c : std::vector<Case>{{10000, 9998}, {8192, 8192}, {1, 1}}) {
    MovieWriter mw;
    mw.audio_channels = 1;
    std::vector<uint8_t> s(c.size, 0x90);
    MovieWriterAdd(&mw, MOVIE_CHUNK_AUDIO, 0, 0, s.data(), s.size());
    TempFile f(MovieWriterBuild(mw));
    Movie* m = open(f);
    ASSERT_NE(m, nullptr);
    MovieStart(m, nullptr);
    MovieDecodeNext(m);
    PlatSndBuffer* b = SndChannelParms(m->channel)->buffer;
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(plat_snd_lock(b, 0, c.size, &p1, &n1, &p2, &n2), 0);
    const uint8_t* q = static_cast<const uint8_t*>(p1);
    uint32_t run = 0;
    while (run < n1 && q[run] == 0x90) run++;
    EXPECT_EQ(run, c.size == 1 ? 0 : c.sent) << c.size;  // a lone byte less 2 leaves nothing to send
    plat_snd_unlock(b, p1, n1, p2, n2);
    EXPECT_EQ(m->half_state, c.size == 1 ? 0 : -1);
    MovieClose(m);
  }
}

TEST_F(MovieTest, WrappedChunksAreJoined) {
  // A ring of 98,304 bytes: the second chunk starts 60,000 bytes in and wraps.
  struct Case {
    uint32_t second;  // bytes past the ring's end
    bool in_wrap_area;
  };
  for (const Case& c : std::vector<Case>{{100, true}, {40000, false}}) {
    MovieWriter mw;
    std::vector<uint8_t> a = pattern(60000, 1), b = pattern(98304 - 60000 + c.second, 2);
    MovieWriterAdd(&mw, MOVIE_CHUNK_DATA, 0, 0, a.data(), a.size());
    MovieWriterAdd(&mw, MOVIE_CHUNK_DATA, 0, 0, b.data(), b.size());
    TempFile f(MovieWriterBuild(mw));
    const uint32_t size = 1024 + 24 + 32768 + 98304;
    Movie* m = open(f, size, 4096);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->ring.end - m->ring.start, 98304);
    static std::vector<std::vector<uint8_t>> got;
    static std::vector<const uint8_t*> where;
    got.clear();
    where.clear();
    m->data_callback = [](Movie*, const uint8_t* d, uint32_t n) {
      got.emplace_back(d, d + n);
      where.push_back(d);
    };
    MovieStart(m, nullptr);
    for (int i = 0; i < 200 && got.size() < 2; i++) MovieService(m);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], a);
    EXPECT_EQ(got[1], b) << c.second;
    const bool wrap = where[1] >= m->ring.start && where[1] < m->ring.end + 32768;
    EXPECT_EQ(wrap, c.in_wrap_area) << c.second;
    MovieClose(m);
  }
}

TEST_F(MovieTest, Palettes) {
  MovieWriter mw = pictures(4, 4);
  mw.has_palette = true;
  for (int i = 0; i < 768; i++) mw.palette[i] = uint8_t(i);
  std::vector<uint8_t> pal = pattern(768, 9);
  MovieWriterAdd(&mw, MOVIE_CHUNK_PALETTE, 9, 0, nullptr, 0);  // clear, then black
  MovieWriterAdd(&mw, MOVIE_CHUNK_PALETTE, 0, 0, pal.data(), pal.size());
  MovieWriterAdd(&mw, MOVIE_CHUNK_PALETTE, 0, 0, pal.data(), 700);  // too short: ignored
  TempFile f(MovieWriterBuild(mw));
  Movie* m = open(f);
  ASSERT_NE(m, nullptr);
  MovieStart(m, &canvas);
  uint8_t now[768];
  gr_get_pal(0, 256, now);
  EXPECT_EQ(memcmp(now, mw.palette, 768), 0);
  MovieDecodeNext(m);
  EXPECT_EQ(drawn.clears, 1);
  EXPECT_EQ(drawn.last_clear, 0);
  EXPECT_EQ(pixels[0], 0);
  gr_get_pal(0, 256, now);
  EXPECT_EQ(std::vector<uint8_t>(now, now + 768), std::vector<uint8_t>(768, 0));
  MovieDecodeNext(m);
  MovieDecodeNext(m);
  gr_get_pal(0, 256, now);
  EXPECT_EQ(std::vector<uint8_t>(now, now + 768), pal);
  MovieClose(m);
}

TEST_F(MovieTest, RewindMakesEveryChunkUnplayed) {
  MovieWriter mw = pictures(8, 4);
  std::vector<uint8_t> a = raw_picture(8, 4, 3);
  for (int i = 0; i < 4; i++) MovieWriterAdd(&mw, MOVIE_CHUNK_PICTURE, BMT_FLAT8, 0, a.data(), a.size());
  TempFile f(MovieWriterBuild(mw));
  Movie* m = open(f);
  ASSERT_NE(m, nullptr);
  MovieStart(m, &canvas);
  play_out(m);
  EXPECT_EQ(m->playing, 0);
  EXPECT_EQ(drawn.bitmaps, 4);
  EXPECT_EQ(m->chunks_remain, 0);
  m->user_byte = 7;
  MovieRewind(m);
  for (uint32_t e = 0; e < m->entries; e++) EXPECT_EQ(MovieEntryWord(m, e) & MOVIE_ENTRY_PLAYED, 0u) << e;
  EXPECT_EQ(m->user_byte, 0);
  EXPECT_EQ(m->current, 0u);
  for (int i = 0; i < 5; i++) MovieService(m);
  EXPECT_EQ(drawn.bitmaps, 4);
  EXPECT_EQ(CircBuffUsed(&m->ring), 0u);
  MovieStart(m, &canvas);
  play_out(m);
  EXPECT_EQ(drawn.bitmaps, 8);
  MovieClose(m);
}

// Plays pictures made by the encoder and checks each against its source as
// it is drawn.
struct RoundTrip {
  static inline const std::vector<std::vector<uint8_t>>* pics;
  static inline grs_canvas* canvas;
  static inline int shown, wrong;
  static inline bool wide;
  static void check(Movie* m, int phase) {
    if (phase != 1) return;
    const std::vector<uint8_t>& want = (*pics)[size_t(shown++)];
    const int w = le(m->header + 24), h = le(m->header + 26);
    for (int y = 0; y < h / 4 * 4; y++)
      for (int x = 0; x < w / 4 * 4; x++) {
        uint8_t p = want[size_t(y) * size_t(w) + size_t(x)];
        bool ok;
        if (wide) {
          uint16_t v;
          memcpy(&v, canvas->bm.bits + y * canvas->bm.row + 2 * x, 2);
          ok = v == draw4x4_state.clut16[p];
        } else {
          ok = canvas->bm.bits[y * canvas->bm.row + x] == p;
        }
        wrong += !ok;
      }
  }
  static int le(const uint8_t* p) { return p[0] | (p[1] << 8); }
};

std::vector<std::vector<uint8_t>> test_pictures(int w, int h, int count, int colours_per_block, unsigned seed) {
  std::vector<std::vector<uint8_t>> pics;
  srand(seed);
  std::vector<uint8_t> p(size_t(w) * size_t(h));
  for (int f = 0; f < count; f++) {
    for (int by = 0; by < h / 4; by++)
      for (int bx = 0; bx < w / 4; bx++) {
        // Some blocks stay as they were, the rest get 1 to 16 colours.
        if (f > 0 && rand() % 3 == 0) continue;
        int n = colours_per_block ? colours_per_block : 1 + rand() % 16;
        uint8_t cols[16];
        for (int k = 0; k < n; k++) cols[k] = uint8_t(rand() % 256);
        for (int i = 0; i < 16; i++) p[size_t(4 * by + i / 4) * size_t(w) + size_t(4 * bx + i % 4)] = cols[rand() % n];
      }
    pics.push_back(p);
  }
  return pics;
}

TEST_F(MovieTest, EncodedPicturesPlayBackFrameForFrame) {
  struct Case {
    const char* name;
    int w, h, frames, colours;
    uint8_t canvas_type;
  };
  const std::vector<Case> cases = {
      {"every kind of block", 64, 40, 6, 0, BMT_FLAT8},
      {"more codes than the first level holds", 640, 200, 2, 2, BMT_FLAT8},
      {"16-bit canvas", 64, 40, 3, 0, BMT_FLAT16},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<uint8_t>> pics = test_pictures(c.w, c.h, c.frames, c.colours, 7);
    Enc4x4Movie e;
    ASSERT_TRUE(Enc4x4Encode(pics, c.w, c.h, &e)) << c.name;
    MovieWriter mw = pictures(c.w, c.h);
    mw.has_palette = true;
    for (int i = 0; i < 768; i++) mw.palette[i] = uint8_t(i * 5);
    Enc4x4AddToMovie(e, &mw, 0, 0x8000);
    TempFile f(MovieWriterBuild(mw));
    use_canvas(c.canvas_type, c.w, c.h);
    Movie* m = open(f);
    ASSERT_NE(m, nullptr) << c.name;
    RoundTrip::pics = &pics;
    RoundTrip::canvas = &canvas;
    RoundTrip::shown = RoundTrip::wrong = 0;
    RoundTrip::wide = c.canvas_type == BMT_FLAT16;
    m->frame_callback = RoundTrip::check;
    MovieStart(m, &canvas);
    for (int i = 0; i < 1000 && m->chunks_remain; i++) MovieDecodeNext(m);
    EXPECT_EQ(RoundTrip::shown, c.frames) << c.name;
    EXPECT_EQ(RoundTrip::wrong, 0) << c.name;
    if (c.colours == 2) {
      EXPECT_GT(draw4x4_state.table_entries, B4_TOP_ENTRIES) << c.name;
    }
    MovieClose(m);
    EXPECT_EQ(draw4x4_state.tables, nullptr);  // the closed movie's tables are not kept
  }
}

TEST_F(MovieTest, SpeechReachesTheMixerAndEnds) {
  MovieWriter mw;
  mw.audio_channels = 1;
  mw.rate_field = MOVIE_RATE_11K;
  for (uint8_t v : {0x10, 0x20, 0x30}) {
    std::vector<uint8_t> s(2205, v);  // 0.2 s each
    MovieWriterAdd(&mw, MOVIE_CHUNK_AUDIO, 0, 0, s.data(), s.size());
  }
  TempFile f(MovieWriterBuild(mw));
  Movie* m = open(f, 65536, 8192);
  ASSERT_NE(m, nullptr);
  MovieStart(m, nullptr);
  std::vector<uint8_t> heard;
  const int channel = m->channel;
  PlatSndBuffer* b = SndChannelParms(channel)->buffer;
  int i = 0;
  for (; m->playing && i < 2000; i++) {
    MovieService(m);
    if (SndChannelParms(channel)->buffer == b) {
      uint32_t pos = 0;
      plat_snd_get_position(b, &pos);
      void *p1, *p2;
      uint32_t n1, n2;
      if (plat_snd_lock(b, pos, 1, &p1, &n1, &p2, &n2) == 0) {
        uint8_t v = *static_cast<uint8_t*>(p1);
        // Silence (unwritten buffer, padding) is not what the movie sent.
        if (v != 0x7F && v != 0x80 && (heard.empty() || heard.back() != v)) heard.push_back(v);
        plat_snd_unlock(b, p1, n1, p2, n2);
      }
    }
    plat_clock_advance(10);
    SndService();
  }
  EXPECT_EQ(m->playing, 0);
  EXPECT_LT(i, 200);  // 0.6 s of sound and its end
  EXPECT_EQ(heard, (std::vector<uint8_t>{0x10, 0x20, 0x30}));
  EXPECT_EQ(SndIsPlaying(channel), 1);
  EXPECT_EQ(m->channel, -1);
  MovieClose(m);
}

TEST_F(MovieTest, PicturesRunAheadOfAudioWaitingForTheStream) {
  MovieWriter mw = pictures(8, 4);
  mw.audio_channels = 1;
  mw.rate_field = MOVIE_RATE_11K;
  for (uint8_t v : {0x10, 0x20, 0x30}) {
    std::vector<uint8_t> s(2205, v);
    MovieWriterAdd(&mw, MOVIE_CHUNK_AUDIO, 0, 0, s.data(), s.size());
  }
  std::vector<uint8_t> a = raw_picture(8, 4, 3);
  MovieWriterAdd(&mw, MOVIE_CHUNK_PICTURE, BMT_FLAT8, 0, a.data(), a.size());
  TempFile f(MovieWriterBuild(mw));
  Movie* m = open(f, 65536, 8192);
  ASSERT_NE(m, nullptr);
  MovieStart(m, &canvas);
  auto played = [m](uint32_t e) { return (MovieEntryWord(m, e) & MOVIE_ENTRY_PLAYED) != 0; };
  for (int i = 0; i < 4; i++) MovieService(m);  // a read, both halves filled, then the picture
  EXPECT_TRUE(played(0) && played(1));
  EXPECT_FALSE(played(2));  // no half free for it yet
  EXPECT_TRUE(played(3));
  EXPECT_EQ(drawn.bitmaps, 1);
  EXPECT_EQ(m->current, 2u);
  // The end waits behind the held audio.
  for (int i = 0; i < 5; i++) MovieService(m);
  EXPECT_EQ(m->chunks_remain, 1);
  int i = 0;
  for (; !played(2) && i < 100; i++) {
    plat_clock_advance(10);
    MovieService(m);
  }
  EXPECT_GT(i, 10);  // it went in once the first half had played
  EXPECT_EQ(m->chunks_remain, 1);
  EXPECT_LT(play_out(m), 200);
  EXPECT_EQ(m->playing, 0);
  MovieClose(m);
}

// A sample that takes the movie's channel keeps it: the movie neither writes
// into it nor ends it, draws the rest of its pictures and ends as usual.
TEST_F(MovieTest, AStreamTakenByASampleLeavesThePicturesGoing) {
  SndSetChannelCount(1);
  MovieWriter mw = pictures(8, 4);
  mw.audio_channels = 1;
  mw.rate_field = MOVIE_RATE_11K;
  for (uint8_t v : {0x10, 0x20, 0x30}) {
    std::vector<uint8_t> s(2205, v);
    MovieWriterAdd(&mw, MOVIE_CHUNK_AUDIO, 0, 0, s.data(), s.size());
    std::vector<uint8_t> a = raw_picture(8, 4, uint8_t(v >> 4));
    MovieWriterAdd(&mw, MOVIE_CHUNK_PICTURE, BMT_FLAT8, 0, a.data(), a.size());
  }
  TempFile f(MovieWriterBuild(mw));
  Movie* m = open(f, 65536, 8192);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->channel, 0);
  MovieStart(m, &canvas);
  for (int i = 0; i < 3; i++) MovieService(m);  // a read and both halves filled
  ASSERT_TRUE(MovieEntryWord(m, 0) & MOVIE_ENTRY_PLAYED);
  std::vector<uint8_t> tone(4410, 0x33);
  std::vector<uint8_t> voc = SndBuildVoc(tone.data(), uint32_t(tone.size()), 22050, 0);
  SndParms loud{};
  SndParmsDefault(&loud);
  loud.priority = 200;
  loud.loops = 0;
  ASSERT_EQ(SndPlaySample(9, uint32_t(voc.size()), voc.data(), &loud), 0);
  PlatSndBuffer* b = SndChannelParms(0)->buffer;
  EXPECT_LT(play_out(m), 20000);
  EXPECT_EQ(m->playing, 0);
  EXPECT_EQ(m->damaged, 0);
  EXPECT_EQ(drawn.bitmaps, 3);
  EXPECT_EQ(pixels[0], 3);
  EXPECT_EQ(m->channel, -1);
  MovieClose(m);
  plat_clock_advance(1000);
  SndService();
  EXPECT_EQ(SndIsPlaying(0), 2);  // still looping
  ASSERT_EQ(SndChannelParms(0)->buffer, b);
  EXPECT_EQ(SndChannelParms(0)->user_id, 9u);
  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_EQ(plat_snd_lock(b, 0, 4410, &p1, &n1, &p2, &n2), 0);
  const uint8_t* q = static_cast<const uint8_t*>(p1);
  EXPECT_EQ(std::count(q, q + n1, 0x33), 4410);
  plat_snd_unlock(b, p1, n1, p2, n2);
}

TEST_F(MovieTest, SkippingAChunk) {
  MovieWriter mw;
  MovieWriterAdd(&mw, MOVIE_CHUNK_DATA, 0, 0, nullptr, 100);
  MovieWriterAdd(&mw, MOVIE_CHUNK_DATA, 0, 0, nullptr, 200);
  TempFile f(MovieWriterBuild(mw));
  Movie* m = open(f);
  ASSERT_NE(m, nullptr);
  static int calls;
  calls = 0;
  m->data_callback = [](Movie*, const uint8_t*, uint32_t n) { calls += n == 200; };
  MovieStart(m, nullptr);
  EXPECT_FALSE(MovieChunkReady(m, 0));
  MovieSkipChunk(m);  // not in the ring yet: stays
  EXPECT_EQ(m->current, 0u);
  MovieService(m);  // one block read
  EXPECT_TRUE(MovieChunkReady(m, 1));
  MovieSkipChunk(m);
  EXPECT_EQ(m->current, 1u);
  EXPECT_FALSE(MovieChunkReady(m, 0));  // gone from the ring
  MovieDecodeNext(m);
  EXPECT_EQ(calls, 1);
  MovieClose(m);
}

TEST_F(MovieTest, SavedMoviesOpen) {
  MovieWriter mw = pictures(8, 4);
  std::vector<uint8_t> a = raw_picture(8, 4, 3);
  MovieWriterAdd(&mw, MOVIE_CHUNK_PICTURE, BMT_FLAT8, 0, a.data(), a.size());
  char path[] = "/tmp/moviesaveXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(MovieWriterSave(mw, path));
  fd = ::open(path, O_RDONLY);
  ASSERT_GE(fd, 0);
  buffer.assign(65536, 0);
  Movie* m = MovieOpen(fd, buffer.data(), 65536, 8192);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->entries, 2u);
  EXPECT_EQ(m->still_to_read, a.size());
  MovieClose(m);
  close(fd);
  unlink(path);
}

TEST_F(MovieTest, MoviesFromResources) {
  MovieWriter mw = pictures(8, 4);
  std::vector<uint8_t> a = raw_picture(8, 4, 3);
  MovieWriterAdd(&mw, MOVIE_CHUNK_PICTURE, BMT_FLAT8, 0, a.data(), a.size());
  std::vector<uint8_t> bytes = MovieWriterBuild(mw);
  ResStartup();
  char path[] = "/tmp/movieresXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ResFileNum fn = ResOpenResFile(path, ROM_CREATE);
  ASSERT_GE(fn, 0);
  auto put = [&](Id id, uint8_t flags) {
    void* p = ResMalloc(bytes.size());
    memcpy(p, bytes.data(), bytes.size());
    ASSERT_TRUE(ResMake(id, p, uint32_t(bytes.size()), 0, fn, flags));
    ASSERT_GT(ResWrite(id), 0);
  };
  put(1600, 0);
  put(1601, RDF_LZW);
  ASSERT_EQ(ResCloseResFile(fn), 0);
  fn = ResOpenResFile(path, ROM_READ);
  ASSERT_GE(fn, 0);
  buffer.assign(65536, 0);
  Movie* m = MovieOpenRes(1600, buffer.data(), 65536, 8192);
  ASSERT_NE(m, nullptr);
  MovieStart(m, &canvas);
  play_out(m);
  EXPECT_EQ(drawn.bitmaps, 1);
  EXPECT_EQ(pixels[0], 3);
  MovieClose(m);
  EXPECT_EQ(MovieOpenRes(1601, buffer.data(), 65536, 8192), nullptr);  // compressed
  EXPECT_EQ(MovieOpenRes(1602, buffer.data(), 65536, 8192), nullptr);  // in no file
  ResCloseResFile(fn);
  ResShutdown();
  unlink(path);
}

// Damaged movies open as null or end by themselves, never reading or
// writing outside what they own.
TEST_F(MovieTest, DamagedMoviesEndCleanly) {
  std::vector<std::vector<uint8_t>> pics = test_pictures(64, 40, 3, 0, 11);
  Enc4x4Movie e;
  ASSERT_TRUE(Enc4x4Encode(pics, 64, 40, &e));
  MovieWriter base = pictures(64, 40);
  base.audio_channels = 1;
  std::vector<uint8_t> s(4000, 0x60);
  MovieWriterAdd(&base, MOVIE_CHUNK_AUDIO, 0, 0, s.data(), s.size());
  MovieWriterAdd(&base, MOVIE_CHUNK_PALETTE, 0, 0, base.palette, 768);
  Enc4x4AddToMovie(e, &base, 0, 0);
  std::vector<uint8_t> a = raw_picture(64, 40, 5);
  MovieWriterAdd(&base, MOVIE_CHUNK_PICTURE, BMT_FLAT8, 0, a.data(), a.size());
  MovieWriterAdd(&base, MOVIE_CHUNK_AUDIO, 0, 0, s.data(), s.size());
  const std::vector<uint8_t> good = MovieWriterBuild(base);
  const size_t index = 1024, data = index + 8 * (base.chunks.size() + 1);
  auto set32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool opens;
    bool damaged = true;  // the end says so
  };
  const std::vector<Case> cases = {
      {"as made", [](std::vector<uint8_t>&) {}, true, false},
      {"wrong magic", [](std::vector<uint8_t>& b) { b[3] = 'X'; }, false},
      {"index larger than the buffer", [&](std::vector<uint8_t>& b) { set32(b, 8, 0x7FFFFFF0); }, false},
      {"index leaves no ring", [&](std::vector<uint8_t>& b) { set32(b, 8, 262144 - 1024 - 32768 - 8); }, false},
      {"no end marker", [&](std::vector<uint8_t>& b) { b[data - 8 + 3] = 3; }, false},
      {"offsets going back", [&](std::vector<uint8_t>& b) { set32(b, index + 8 * 3 + 4, 1); }, false},
      {"codec frames too wide", [](std::vector<uint8_t>& b) { b[24] = 0xC4, b[25] = 2; }, false},
      {"file ends early", [](std::vector<uint8_t>& b) { b.erase(b.end() - 1000, b.end()); }, true},
      {"data length past the file", [&](std::vector<uint8_t>& b) { set32(b, 12, 0x00FFFFFF); }, true},
      {"data length short", [&](std::vector<uint8_t>& b) { set32(b, 12, 100); }, true},
      {"a chunk larger than the ring", [&](std::vector<uint8_t>& b) {
         for (size_t k = 3; k < base.chunks.size() + 1; k++) set32(b, index + 8 * k + 4, 0x00800000 + uint32_t(k));
       }, true},
      {"huge expanded tables", [&](std::vector<uint8_t>& b) {
         size_t at = data + 4000 + 768 + e.block_map.size();
         set32(b, at, 0xFFFFFFF0);
       }, true},
      {"tables that name sub-tables past their end", [&](std::vector<uint8_t>& b) {
         size_t at = data + 4000 + 768 + e.block_map.size() + 4;
         for (size_t k = at; k + 4 <= at + e.tables.size() - 4; k += 4) set32(b, k, 0xFF0FFFF0);
       }, true, false},  // they expand; the frames are refused
      {"frames of noise", [&](std::vector<uint8_t>& b) {
         size_t at = data + 4000 + 768 + e.block_map.size() + e.tables.size();
         for (size_t k = at; k < b.size() - 8 - 2560 - 4000; k++) b[k] = uint8_t(k * 37 + 11);
       }, true, false},  // frames the codec refuses, in a stream that holds together
      {"an empty first chunk", [&](std::vector<uint8_t>& b) {
         set32(b, index + 8 * 1 + 4, 0);              // the first chunk empty
         set32(b, index + 4, 0);
       }, true, false},  // no stream, and nothing else amiss
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    TempFile f(bytes);
    Movie* m = open(f);
    EXPECT_EQ(m != nullptr, c.opens) << c.name;
    if (!m) continue;
    MovieStart(m, &canvas);
    play_out(m);
    EXPECT_EQ(m->playing, 0) << c.name;
    EXPECT_EQ(m->damaged, c.damaged ? 1 : 0) << c.name;
    MovieRewind(m);
    EXPECT_EQ(m->damaged, 0) << c.name;
    MovieClose(m);
  }
  // Audio chunks larger than the staging buffers are cut to them.
  MovieWriter big;
  big.audio_channels = 1;
  std::vector<uint8_t> loud(40000, 0x70);
  MovieWriterAdd(&big, MOVIE_CHUNK_AUDIO, 0, 0, loud.data(), loud.size());
  MovieWriterAdd(&big, MOVIE_CHUNK_AUDIO, 0, 0, loud.data(), loud.size());
  TempFile f(MovieWriterBuild(big));
  Movie* m = open(f);
  ASSERT_NE(m, nullptr);
  MovieStart(m, nullptr);
  play_out(m);
  EXPECT_EQ(m->playing, 0);
  MovieClose(m);
}

}  // namespace
