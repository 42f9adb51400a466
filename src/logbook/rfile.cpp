/*
 * Does the raw byte transfer beneath the record files, whose template in the header works out
 * offsets and encodes the fields. Reads and writes go by absolute offset, so they neither use nor
 * move the position that safe_seek sets. The template calls ensure to grow the file before it
 * touches an entry, and length_ follows what this object has seen or written. A failed write sets
 * full_, after which nothing more is written through the object.
 */
#include "rfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "exitmsg.h"
#include "pelorglob.h"
#include "qzbytes.h"

void RecordCodec<uint32_t>::put(const uint32_t& v, uint8_t* b) { PutLE32(b, v); }
void RecordCodec<uint32_t>::get(const uint8_t* b, uint32_t& v) { v = GetLE32(b); }

// RecordFile's destructor has normally closed the file already, and this close then finds fd_ at
// -1. It still frees the descriptor when writing the header back throws.
RecordFileBase::~RecordFileBase() { close(); }

void RecordFileBase::create(Datapath* dp, const char* name, const uint8_t* header, size_t size) {
  kind_ = RF_READ_WRITE;
  fd_ = DatapathOpen(dp, name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    char text[DATAPATH_NAME_MAX + 32];
    snprintf(text, sizeof text, "Can't create %s\n", name ? name : "");
    ExitWithMessage(1, text);
    return;
  }
  length_ = 0;
  if (write_at(0, header, size)) length_ = uint32_t(size);
}

void RecordFileBase::open(Datapath* dp, const char* name, int kind) {
  kind_ = kind == RF_READ_ONLY || kind == RF_WRITE_ONLY ? kind : RF_READ_WRITE;
  const int flags = kind_ == RF_READ_ONLY ? O_RDONLY : kind_ == RF_WRITE_ONLY ? O_WRONLY : O_RDWR;
  fd_ = DatapathOpen(dp, name, flags | O_CLOEXEC);
  length_ = 0;
  struct stat st;
  if (fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_size > 0)
    length_ = st.st_size > off_t(UINT32_MAX) ? UINT32_MAX : uint32_t(st.st_size);
}

void RecordFileBase::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  length_ = 0;
}

void RecordFileBase::disk_full() {
  if (full_) return;
  // Set before the message, so a header written back while the program ends fails quietly instead
  // of coming here again.
  full_ = true;
  ExitWithMessage(1, pelor_space_message());
}

bool RecordFileBase::ensure(uint64_t n) {
  if (fd_ < 0) return false;
  if (length_ >= n) return true;
  if (read_only() || full_ || n > UINT32_MAX) return false;
  // Only ever grows: another object may have made the file longer than
  // this one knows.
  struct stat st;
  if (fstat(fd_, &st) != 0 || uint64_t(st.st_size) < n) {
    if (ftruncate(fd_, off_t(n)) != 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) {
      disk_full();
      return false;
    }
  }
  length_ = uint32_t(n);
  return true;
}

bool RecordFileBase::read_at(uint64_t offset, uint8_t* buf, size_t n) {
  size_t got = 0;
  while (fd_ >= 0 && got < n) {
    const ssize_t r = pread(fd_, buf + got, n - got, off_t(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  // With 10 bytes left of a 16-byte record, got ends at 10, the last 6 are cleared and the answer
  // is false.
  if (got < n) memset(buf + got, 0, n - got);
  return got == n;
}

bool RecordFileBase::write_at(uint64_t offset, const uint8_t* buf, size_t n) {
  if (fd_ < 0 || full_) return false;
  size_t put = 0;
  while (put < n) {
    const ssize_t w = pwrite(fd_, buf + put, n - put, off_t(offset + put));
    if (w < 0 && errno == EINTR) continue;
    // Zero counts as failure too, or the loop would never end.
    if (w <= 0) {
      disk_full();
      return false;
    }
    put += size_t(w);
  }
  if (offset + n > length_) length_ = uint32_t(offset + n);
  return true;
}

bool RecordFileBase::safe_seek(uint32_t offset, uint32_t length) {
  // Added in 64 bits, so a sum past UINT32_MAX is refused by ensure instead of wrapping to a small
  // offset.
  return ensure(uint64_t(offset) + length) && lseek(fd_, off_t(offset), SEEK_SET) == off_t(offset);
}
