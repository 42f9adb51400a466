// Fixtures of the game's tests: a scratch game folder with the resource
// library started, resource files made from bytes in code, the game clock
// set by the test, the 2D library on a test display, fatal errors caught,
// and the sounds the game starts written down. Drawing calls are watched
// with the recording canvas table of canvasspy.h.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../../2d/testdev.h"
#include "canvasspy.h"
#include "res.h"
#include "snd.h"
#include "wsshell.h"

using Bytes = std::vector<uint8_t>;

// A fatal error, caught by the exit hook.
struct GameFatal {
  int code;
  std::string message;
};

// Each test runs in a fresh folder with the resource library started, the
// game's state as at start-up and the library messages written down.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs fn with an exit hook that throws; the fatal message ("" when fn
  // returned without one).
  std::string fatal_message(const std::function<void()>& fn);
  // The messages reported since the test began, each with its prefix
  // ("WARNING: ...").
  std::vector<std::string> messages;
  bool reported(const std::string& part) const;
  static std::string read_file(const char* name);
  static void write_file(const char* name, const std::string& bytes);

 private:
  std::string dir_, oldcwd_;
};

// Resources made in code, written into a file of the current folder and
// opened read-only, as the game opens its files.
class ResPile {
 public:
  ResPile& plain(Id id, Bytes data, uint8_t flags = 0);
  ResPile& compound(Id id, std::vector<Bytes> items, uint8_t flags = 0);
  // A string resource: each text an item, terminated.
  ResPile& strings(Id id, const std::vector<std::string>& texts);
  // Writes the file (name may hold a folder) and opens it along the
  // resource path: the file number, negative when either failed.
  int open(const char* name);

 private:
  struct Entry {
    Id id;
    bool compound;
    std::vector<Bytes> items;
    uint8_t flags;
  };
  std::vector<Entry> entries_;
};

// Stored records: a 16-byte bitmap header and its pixels; a compound
// picture item (28-byte frame header, anchor and palette offset, then the
// pixels, then extra bytes such as a palette record); a palette record.
Bytes bitmap_bytes(int w, int h, const Bytes& pixels, uint16_t flags = 0);
Bytes frame_item(int w, int h, const Bytes& pixels, int x = 0, int y = 0, uint32_t palette = 0,
                 const Bytes& after = {});
Bytes palette_record(int first, const Bytes& rgb);
// The offset of item 0's bytes in a compound resource of n items.
inline uint32_t first_item_offset(unsigned n) { return RefTableSize(n); }

// Files stop growing past max bytes while it lives, as on a full disk
// (the signal that would end the process is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t max);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit was_;
  void (*signal_)(int);
};

// The game clock: a shell without window or display as gpGameShell, at
// 280 ticks per second, on the platform's clock that only the test moves.
class TestClock {
 public:
  TestClock();
  ~TestClock();
  TestClock(const TestClock&) = delete;
  TestClock& operator=(const TestClock&) = delete;
  // The shell clock answers t from now on (t up to 15 million).
  void set_ticks(uint32_t t);

 private:
  cWinShell shell_;
};

// The 2D library on a test display device in a mode of one page (20 is
// 640 x 480) with a screen over it, locked for drawing; afterwards the
// library's screen then (the test may have switched modes, and screen, w
// and h are the first mode's) is freed, the library closed and its state
// put back.
class TestScreen {
 public:
  explicit TestScreen(int mode = 20);
  ~TestScreen();
  TestScreen(const TestScreen&) = delete;
  TestScreen& operator=(const TestScreen&) = delete;

  TestDisplayDevice* device = nullptr;
  grs_screen* screen = nullptr;
  int w = 0, h = 0;
  uint8_t& pixel(int x, int y) { return device->page0[size_t(y) * size_t(w) + size_t(x)]; }

 private:
  Saved2dState saved_;
};

// A canvas over pixels of its own (all 0 at first), current while it
// lives; 8-bit bitmaps draw on it whether or not the library was started.
class MemCanvas {
 public:
  MemCanvas(int w, int h);
  ~MemCanvas();
  MemCanvas(const MemCanvas&) = delete;
  MemCanvas& operator=(const MemCanvas&) = delete;

  int w, h;
  Bytes pixels;
  grs_canvas canvas;
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
  // Pixels other than 0.
  int inked() const;

 private:
  grs_canvas* before_;
  grs_function_table* flat8_;
};

// The sound library started on the platform's silent mixer with 8
// channels; every sample that starts is written down with its record.
class SoundRecorder {
 public:
  SoundRecorder();
  ~SoundRecorder();
  SoundRecorder(const SoundRecorder&) = delete;
  SoundRecorder& operator=(const SoundRecorder&) = delete;

  struct Play {
    int channel;
    SndParms parms;
  };
  std::vector<Play> plays;
  bool started = false;
  // User ids of the plays, in order.
  std::vector<uint32_t> ids() const;
};
