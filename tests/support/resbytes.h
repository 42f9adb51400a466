// A resource file's stored bytes, for tests that damage copies of a pile
// file: where a resource's directory entry and body lie, and a compound
// body's item table. Offsets are into the bytes; npos where there is no
// such resource or item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ResBytes {
 public:
  static constexpr size_t npos = size_t(-1);

  explicit ResBytes(std::vector<uint8_t> bytes) : b(std::move(bytes)) {}
  static ResBytes read(const std::string& name);
  void write(const std::string& name) const;

  // The directory: where its header lies, the entries it counts.
  size_t directory() const;
  int count() const;
  // Resource id's directory entry (u16 id, u32 size | flags << 24, u32
  // stored size | type << 24) and its stored body.
  size_t entry(int id) const;
  size_t body(int id) const;
  // Item k of a compound resource: its offset in the item table (u16 count,
  // then count + 1 u32 offsets from the body) and its bytes.
  size_t item_offset(int id, int k) const;
  size_t item(int id, int k) const;

  uint32_t get32(size_t at) const;
  void put16(size_t at, uint32_t v);
  void put32(size_t at, uint32_t v);

  std::vector<uint8_t> b;
};
