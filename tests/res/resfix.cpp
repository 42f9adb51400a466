/*
 * Gives each resource test a fresh temporary directory and a started resource system, and counts
 * warnings through the message hook. SetUp and TearDown mirror each other; the helpers in between
 * build resource files, read and write raw bytes and list the LRU chain.
 */
#include "resfix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "dbg.h"
#include "memall.h"

namespace {
// The hook is a plain function without an object, so it finds the running test here.
ResTest* current = nullptr;
int CountWarnings(int severity, const char*) {
  if (current && severity > 0) ++current->warnings;
  return 0;
}
}  // namespace

void ResTest::SetUp() {
  // Must be a writable array, as mkdtemp replaces the X letters in place.
  char tmpl[] = "/tmp/restestXXXXXX";
  ASSERT_TRUE(mkdtemp(tmpl));
  dir_ = tmpl;
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  oldcwd_ = cwd;
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  unsetenv("RES");
  current = this;
  // Set before ResStartup so that warnings from the start count too.
  DbgSetMessageHook(CountWarnings);
  ResStartup();
}

void ResTest::TearDown() {
  ResShutdown();
  EXPECT_EQ(MemAllocatorDepth(), 0);
  DbgSetMessageHook(nullptr);
  current = nullptr;
  // Leaves the directory before it is removed.
  EXPECT_EQ(chdir(oldcwd_.c_str()), 0);
  std::filesystem::remove_all(dir_);
}

void ResTest::MakeFile(const char* name, const std::vector<Item>& items) {
  ResFileNum f = ResOpenResFile(name, ROM_CREATE);
  ASSERT_GE(f, 0);
  for (const auto& it : items) {
    ASSERT_TRUE(ResMake(it.id, Block(it.data), uint32_t(it.data.size()), it.type, f, it.flags));
    ASSERT_GE(ResWrite(it.id), 0);
  }
  ASSERT_EQ(ResCloseResFile(f), 0);
}

Bytes ResTest::ReadBytes(const char* name) {
  Bytes b;
  FILE* fp = fopen(name, "rb");
  if (!fp) return b;
  int c;
  while ((c = fgetc(fp)) != EOF) b.push_back(uint8_t(c));
  fclose(fp);
  return b;
}

void ResTest::WriteBytes(const char* name, const Bytes& b) {
  FILE* fp = fopen(name, "wb");
  ASSERT_TRUE(fp);
  if (!b.empty()) {
    ASSERT_EQ(fwrite(b.data(), 1, b.size(), fp), b.size());
  }
  fclose(fp);
}

void* ResTest::Block(const Bytes& b) {
  // An empty item still gets a block, of one byte.
  void* p = MemAlloc(b.size() ? b.size() : 1);
  if (!b.empty()) memcpy(p, b.data(), b.size());
  return p;
}

Bytes ResTest::Pattern(size_t n, uint32_t seed, int letters) {
  Bytes v(n);
  for (auto& x : v) {
    seed = seed * 1103515245u + 12345u;
    // With 256 any byte may come; otherwise letters counts from 'a', so 4 gives a to d. It must
    // not be 0.
    x = uint8_t(letters == 256 ? seed >> 24 : 'a' + (seed >> 16) % unsigned(letters));
  }
  return v;
}

std::vector<Id> ResTest::LruOrder() {
  std::vector<Id> ids;
  // The limit ends the walk if a damaged chain runs in a circle.
  for (Id id = gResDesc[ID_MRU_END].next; id != ID_LRU_END && ids.size() < 70000; id = gResDesc[id].next)
    ids.push_back(id);
  return ids;
}
