// Record files: one fixed-size header, then fixed-size entries addressed by
// index, the game's own files (pilot logs, hangars, tapes) all made this
// way. Records are stored field by field, little-endian, through their
// RecordCodec; the header is cached on first use and written back when it
// was marked; entries go to and from the file one at a time.
//
// Reading or writing past the end first extends the file with zeros,
// except in a read-only object, which never changes its file: there a read
// past the end gives a zero record and fails. A full disk, and any write
// that fails, ends the program with the current language's disk-full
// message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "datapath.h"

// How a record is stored: size bytes, put into and got from them.
template <class T>
struct RecordCodec;

template <>
struct RecordCodec<uint32_t> {
  static constexpr size_t size = 4;
  static void put(const uint32_t& v, uint8_t* b);
  static void get(const uint8_t* b, uint32_t& v);
};

// Access kinds of the opening constructor.
enum { RF_READ_WRITE = 0, RF_READ_ONLY = 1, RF_WRITE_ONLY = 2 };

// The file of a record file, whatever its records.
class RecordFileBase {
 public:
  RecordFileBase(const RecordFileBase&) = delete;
  RecordFileBase& operator=(const RecordFileBase&) = delete;

  // The file is open; a failed open leaves a zero header.
  bool ok() const { return fd_ >= 0; }
  bool read_only() const { return kind_ == RF_READ_ONLY; }
  // The length as this object knows it (the file's at open, raised as the
  // object extends it).
  uint32_t length() const { return length_; }
  // Makes sure the file holds offset + length bytes and seeks to offset;
  // false when it cannot.
  bool safe_seek(uint32_t offset, uint32_t length);

 protected:
  RecordFileBase() = default;
  ~RecordFileBase();
  // Creates or truncates the file and writes the header bytes; a file that
  // cannot be made ends the program with a message naming it.
  void create(Datapath* dp, const char* name, const uint8_t* header, size_t size);
  void open(Datapath* dp, const char* name, int kind);
  void close();
  // Makes the file hold n bytes (read-only: only tells whether it does).
  bool ensure(uint64_t n);
  // n bytes at offset; a short read is zero-filled and answers false.
  bool read_at(uint64_t offset, uint8_t* buf, size_t n);
  // A write that fails counts as a full disk.
  bool write_at(uint64_t offset, const uint8_t* buf, size_t n);

 private:
  void disk_full();

  int fd_ = -1;
  uint32_t length_ = 0;
  int kind_ = RF_READ_WRITE;
  bool full_ = false;  // the disk filled: nothing more is written
};

template <class Header, class Entry>
class RecordFile : public RecordFileBase {
 public:
  static constexpr size_t H = RecordCodec<Header>::size;
  static constexpr size_t E = RecordCodec<Entry>::size;

  // Creates (or truncates) the file with the initial header.
  RecordFile(const Header& initial, Datapath* dp, const char* name) {
    std::array<uint8_t, H> b;
    RecordCodec<Header>::put(initial, b.data());
    create(dp, name, b.data(), H);
  }
  // Opens an existing file: kind RF_READ_ONLY, RF_WRITE_ONLY, else read-write.
  RecordFile(Datapath* dp, const char* name, int kind) { open(dp, name, kind); }
  RecordFile(Datapath* dp, const char* name) { open(dp, name, RF_READ_WRITE); }

  // Entry index to or from the file; false when it did not read or write
  // whole (a negative index, or one past 32-bit lengths, does neither).
  virtual bool recread(Entry& e, int index) {
    std::array<uint8_t, E> b{};
    const uint64_t at = offset(index);
    bool whole = false;
    if (at) {
      ensure(at + E);  // a read-only file stays as it is: the read tells
      whole = read_at(at, b.data(), E);
    }
    RecordCodec<Entry>::get(b.data(), e);
    return whole;
  }
  virtual bool recwrite(const Entry& e, int index) {
    const uint64_t at = offset(index);
    if (!at || read_only() || !ensure(at + E)) return false;
    std::array<uint8_t, E> b;
    RecordCodec<Entry>::put(e, b.data());
    return write_at(at, b.data(), E);
  }

  // Written back first when marked; the file is closed either way. A full
  // disk met here ends the program too.
  virtual ~RecordFile() noexcept(false) {
    if (ok() && header_ && dirty_) put_header();
    header_.reset();
    close();
  }

  // The cached header, read first when not cached (zero where the file
  // holds none).
  Header& header() {
    if (!header_) {
      header_ = std::make_unique<Header>();
      std::array<uint8_t, H> b{};
      ensure(H);
      read_at(0, b.data(), H);
      RecordCodec<Header>::get(b.data(), *header_);
    }
    return *header_;
  }
  // Marks the cached header for writing back; nothing when none is cached.
  void write_header() {
    if (header_) dirty_ = true;
  }
  // Writes the cached header now.
  void update_header() {
    if (header_) put_header();
  }
  // Writes the header back when marked and forgets it.
  void flush_header() {
    if (!header_) return;
    if (dirty_) put_header();
    header_.reset();
  }

  // The entries the file holds.
  int entry_count() const { return length() < H ? 0 : int((length() - H) / E); }

 private:
  // Entry index's offset; 0 (never an entry's) when out of reach.
  static uint64_t offset(int index) {
    if (index < 0) return 0;
    const uint64_t at = H + uint64_t(index) * E;
    return at + E <= UINT32_MAX ? at : 0;
  }
  void put_header() {
    std::array<uint8_t, H> b;
    RecordCodec<Header>::put(*header_, b.data());
    if (!read_only() && ensure(H)) write_at(0, b.data(), H);
    dirty_ = false;
  }

  std::unique_ptr<Header> header_;
  bool dirty_ = false;
};
