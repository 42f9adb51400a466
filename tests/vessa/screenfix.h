// A 2D library started on a test display device whose modes all have two
// pages (or one, when asked), with a screen over them, in a scratch folder.
#pragma once

#include <cstring>

#include "../2d/testdev.h"
#include "2d.h"
#include "vessafix.h"

class PagedDevice : public TestDisplayDevice {
 public:
  bool two_pages = true;

 protected:
  cModeOperations* DoSetMode(const sDispModeProperties& p, int flags, grs_drvcap* cap) override {
    cModeOperations* ops = TestDisplayDevice::DoSetMode(p, flags, cap);
    if (ops) {
      page1.assign(two_pages ? page0.size() : 0, 0);
      cap->vbase2 = two_pages ? page1.data() : nullptr;
    }
    return ops;
  }
};

class ScreenTest : public ScratchTest {
 protected:
  PagedDevice* dev = nullptr;
  grs_screen* scr = nullptr;
  Saved2dState saved_2d_;  // as the test found it

  // Mode 20 is 640 x 480, mode 1 320 x 200.
  void Start(int mode, bool two_pages) {
    gr_close();  // a test before may have started the library without a device
    dev = new PagedDevice;
    dev->two_pages = two_pages;
    ASSERT_EQ(gr_com_device_init(dev, 16), 0);
    ASSERT_EQ(gr_set_mode(mode, 0), 0);
    scr = gr_alloc_screen(grd_cap->w, short(two_pages ? 2 * grd_cap->h : grd_cap->h));
    ASSERT_NE(scr, nullptr);
    gr_set_screen(scr);
    dev->Lock();  // drawing goes to page memory only while the device is locked
  }
  void TearDown() override {
    if (dev) dev->Unlock();
    if (scr) gr_free_screen(scr);
    gr_close();
    delete dev;
    gIComDevice = nullptr;
    grd_device_table = nullptr;
    grd_screen = nullptr;
    saved_2d_.restore();
    ScratchTest::TearDown();
  }
  unsigned char* page(int i) { return i ? dev->page1.data() : dev->page0.data(); }
  unsigned char& pixel(int i, int x, int y) { return page(i)[size_t(y) * grd_cap->w + x]; }
  void fill_page(int i, unsigned char c) { memset(page(i), c, dev->page0.size()); }
};
