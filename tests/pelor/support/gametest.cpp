/*
 * Puts the game and its libraries into a known state for each test and undoes that afterwards. The
 * message, exit and sound hooks are plain functions, so the message and sound hooks reach the live
 * fixture through file-level pointers, while the exit hook reports by throwing. Resource piles are
 * written through the resource library and then reopened for reading, and the byte builders make
 * items for them. The clock, screen, canvas and sound helpers take over library globals in their
 * constructors and give them up in their destructors, so a test holds them as locals.
 */
#include "gametest.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "2d.h"
#include "dbg.h"
#include "memall.h"
#include "exitmsg.h"
#include "onscreen.h"
#include "palfx.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "pl_clock.h"
#include "qzbytes.h"
#include "qzsprintf.h"

namespace {

std::vector<std::string>* collected = nullptr;

int collect(int severity, const char* text) {
  const char* prefix = DbgSeverityPrefix(severity);
  if (collected) collected->push_back(std::string(prefix ? prefix : "") + text);
  return 0;
}

// The throw unwinds out of the code that met the fatal error, up to the catch in fatal_message.
// The text is copied into the exception because fatal_message clears the exit message afterwards.
void throwing_hook(int code) {
  const char* m = GetExitMessage();
  throw GameFatal{code, m ? m : ""};
}

SoundRecorder* recording = nullptr;

// The record is copied, so a play keeps the values it started with even if the caller changes its
// own later.
void watch(int channel, const SndParms* p) {
  if (recording) recording->plays.push_back({channel, *p});
}

}  // namespace

void GameTest::SetUp() {
  char tmpl[] = "/tmp/velivar-game-XXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  dir_ = tmpl;
  oldcwd_ = std::filesystem::current_path().string();
  // From here on relative names, those of read_file, write_file and ResPile::open included, land
  // in the scratch folder.
  std::filesystem::current_path(dir_);
  ResStartup();
  collected = &messages;
  DbgSetMessageHook(collect);
  which_lang = 0;
  in_fbo = 0;
  cur_vid_mode = 0;
  curPelorMode = 6;
  game_paused = 0;
  onscreen_clear();
  last_s[0] = 0;
  onscreen_draw_count = 0;
  palfx_gamma = Fixpoint::from_int(1);
  gray_out_enabled = 1;
  palfx_reset();
}

void GameTest::TearDown() {
  text_term();
  shutdown_strings();
  qz_set_string_hook(nullptr);
  DatapathFree(&pelorDatapath);
  // Assigning an empty path also resets flags such as noplain, which a test may have set.
  pelorDatapath = Datapath{};
  ResShutdown();
  DbgSetMessageHook(nullptr);
  collected = nullptr;
  // Leave the scratch folder before deleting it, or the process would stand in a folder that no
  // longer exists.
  std::filesystem::current_path(oldcwd_);
  std::filesystem::remove_all(dir_);
}

std::string GameTest::fatal_message(const std::function<void()>& fn) {
  std::string message;
  SetExitHook(throwing_hook);
  try {
    fn();
  } catch (const GameFatal& e) {
    message = e.message;
    EXPECT_EQ(e.code, 1);
  }
  SetExitHook(nullptr);  // also ends the "exiting" state for the next one
  SetExitMessage(nullptr);
  return message;
}

bool GameTest::reported(const std::string& part) const {
  for (const std::string& m : messages)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

// A missing file gives "<missing>", which keeps it apart from an empty one, read as "".
std::string GameTest::read_file(const char* name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void GameTest::write_file(const char* name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

ResPile& ResPile::plain(Id id, Bytes data, uint8_t flags) {
  entries_.push_back({id, false, {std::move(data)}, flags});
  return *this;
}

ResPile& ResPile::compound(Id id, std::vector<Bytes> items, uint8_t flags) {
  entries_.push_back({id, true, std::move(items), flags});
  return *this;
}

// The terminating zero counts in the item's size: "one" is stored as 4 bytes.
ResPile& ResPile::strings(Id id, const std::vector<std::string>& texts) {
  std::vector<Bytes> items;
  for (const std::string& t : texts) {
    Bytes b(t.begin(), t.end());
    b.push_back(0);
    items.push_back(std::move(b));
  }
  return compound(id, std::move(items));
}

// The first failure clears ok, which skips the later library calls but not the close, and the
// result is then -1.
int ResPile::open(const char* name) {
  const ResFileNum f = ResOpenResFile(name, ROM_CREATE);
  if (f < 0) return f;
  bool ok = true;
  for (Entry& e : entries_) {
    if (e.compound) {
      ok = ok && ResMakeCompound(e.id, 0, f, e.flags);
      for (size_t i = 0; ok && i < e.items.size(); i++)
        ok = ResAddRef(MKREF(e.id, unsigned(i)), e.items[i].data(), uint32_t(e.items[i].size()));
    } else {
      // An empty item still gets a block of one byte, while ResMake is told the true size, 0.
      void* block = MemAlloc(e.items[0].size() ? e.items[0].size() : 1);
      std::copy(e.items[0].begin(), e.items[0].end(), static_cast<uint8_t*>(block));
      ok = ok && ResMake(e.id, block, uint32_t(e.items[0].size()), 0, f, e.flags);
    }
    ok = ok && ResWrite(e.id) >= 0;
  }
  // The close stands first in the condition so that it runs even when ok is already false.
  if (ResCloseResFile(f) != 0 || !ok) return -1;
  // Opened along the path, so a folder in the name is taken as given.
  return ResOpenResFile(name, ROM_READ);
}

Bytes bitmap_bytes(int w, int h, const Bytes& pixels, uint16_t flags) {
  Bytes b(16, 0);
  b[4] = BMT_FLAT8;
  PutLE16(&b[6], flags);
  PutLE16(&b[8], uint16_t(w));
  PutLE16(&b[10], uint16_t(h));
  PutLE16(&b[12], uint16_t(w));
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// The header is built without pixels so that it can grow from 16 to 28 bytes before they follow.
// For a 4 x 2 picture the pixels fill bytes 28 to 35 and the extra bytes begin at 36.
Bytes frame_item(int w, int h, const Bytes& pixels, int x, int y, uint32_t palette, const Bytes& after) {
  Bytes b = bitmap_bytes(w, h, {});
  b.resize(28, 0);
  PutLE16(&b[16], uint16_t(x));
  PutLE16(&b[18], uint16_t(y));
  PutLE32(&b[24], palette);
  b.insert(b.end(), pixels.begin(), pixels.end());
  b.insert(b.end(), after.begin(), after.end());
  return b;
}

// The count is in colours, not bytes: 6 bytes of rgb give a count of 2 and a record of 10 bytes.
Bytes palette_record(int first, const Bytes& rgb) {
  Bytes b(4, 0);
  PutLE16(&b[0], uint16_t(first));
  PutLE16(&b[2], uint16_t(rgb.size() / 3));
  b.insert(b.end(), rgb.begin(), rgb.end());
  return b;
}

// Only the soft limit is lowered, since a process may raise that again up to its hard limit. With
// SIGXFSZ ignored, a write past the limit fails with an error instead of ending the process.
FileSizeLimit::FileSizeLimit(rlim_t max) {
  EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &was_), 0);
  signal_ = signal(SIGXFSZ, SIG_IGN);
  rlimit small = was_;
  small.rlim_cur = max;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
}

// The limit goes back before the signal handler, so the old handler is never in force under the
// small limit.
FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &was_);
  signal(SIGXFSZ, signal_);
}

namespace {
constexpr uint32_t clock_base = 1000;
}

TestClock::TestClock() : shell_(2, nullptr) {
  plat_clock_set(clock_base);
  shell_.SetTimerRate(280);
  gpGameShell = &shell_;
}

TestClock::~TestClock() { gpGameShell = nullptr; }

// Adding 27 rounds the milliseconds up, so that the shell's rounding down gives t again. For t =
// 1, 127 / 28 is 4 ms and 4 x 28 / 100 is 1; 3 ms would answer 0.
void TestClock::set_ticks(uint32_t t) {
  // The shell answers (milliseconds x 28) / 100.
  const uint64_t ms = (uint64_t(t) * 100 + 27) / 28;
  plat_clock_set(clock_base + uint32_t(ms));
  EXPECT_EQ(shell_.GetTime(), t);
}

TestScreen::TestScreen(int mode) {
  gr_close();  // a test before may have started the library without a device
  device = new TestDisplayDevice;
  if (gr_com_device_init(device, 16) != 0 || gr_set_mode(mode, 0) != 0) {
    ADD_FAILURE() << "no 2D library on the test device";
    return;
  }
  w = grd_cap->w;
  h = grd_cap->h;
  screen = gr_alloc_screen(short(w), short(h));
  gr_set_screen(screen);
  device->Lock();  // page memory is there only while the device is locked
}

// The screen is freed while the library is still open, and the device is deleted only after the
// library has closed. The globals are then cleared so that none points at freed memory.
TestScreen::~TestScreen() {
  if (device) device->Unlock();
  // The screen in use now: a mode switch may have replaced the first.
  if (grd_screen) gr_free_screen(grd_screen);
  gr_close();
  delete device;
  gIComDevice = nullptr;
  grd_device_table = nullptr;
  grd_screen = nullptr;
  saved_.restore();
}

// The canvas points straight into pixels, so that vector must not be resized while the canvas
// lives. The flat 8-bit table is filled in only when its slot is empty.
MemCanvas::MemCanvas(int width, int height)
    : w(width), h(height), pixels(size_t(width) * size_t(height), 0), before_(grd_canvas),
      flat8_(grd_function_table_list[BMT_FLAT8]) {
  if (!flat8_) grd_function_table_list[BMT_FLAT8] = &pelor_aligned_flat8_function_table;
  gr_init_canvas(&canvas, pixels.data(), BMT_FLAT8, short(w), short(h));
  gr_set_canvas(&canvas);
}

MemCanvas::~MemCanvas() {
  if (before_)
    gr_set_canvas(before_);
  else
    grd_canvas = nullptr;
  gr_close_canvas(&canvas);
  grd_function_table_list[BMT_FLAT8] = flat8_;
}

int MemCanvas::inked() const {
  return int(pixels.size()) - int(std::count(pixels.begin(), pixels.end(), uint8_t(0)));
}

SoundRecorder::SoundRecorder() {
  started = SndStartup(nullptr) == 0;
  if (started) SndSetChannelCount(8);
  recording = this;
  snd_play_watch = watch;
}

// Only a start that succeeded is shut down.
SoundRecorder::~SoundRecorder() {
  snd_play_watch = nullptr;
  recording = nullptr;
  if (started) SndShutdown();
}

std::vector<uint32_t> SoundRecorder::ids() const {
  std::vector<uint32_t> v;
  for (const Play& p : plays) v.push_back(p.parms.user_id);
  return v;
}
