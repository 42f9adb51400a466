// A scratch folder per test, the resource library started in it, and small
// helpers to build and inspect resource files.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "res.h"

using Bytes = std::vector<uint8_t>;

class ResTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Writes a new file holding the given resources (through the writer).
  struct Item {
    Id id;
    Bytes data;
    uint8_t flags = 0;
    uint8_t type = 0;
  };
  void MakeFile(const char* name, const std::vector<Item>& items);
  static Bytes ReadBytes(const char* name);
  static void WriteBytes(const char* name, const Bytes& b);
  // A block from the current allocator set with these bytes (ResMake owns it).
  static void* Block(const Bytes& b);
  static Bytes Pattern(size_t n, uint32_t seed, int letters = 256);
  static Bytes At(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return Bytes(b, b + n);
  }
  static uint32_t LE32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  }
  static uint16_t LE16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
  // Ids on the LRU list, most recently used first.
  static std::vector<Id> LruOrder();

  int warnings = 0;

 private:
  std::string dir_, oldcwd_;
};
