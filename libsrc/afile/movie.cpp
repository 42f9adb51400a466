/*
 * Plays a movie made of an index of timed chunks, streaming the chunk data from a file through a
 * ring buffer. open_at checks header and index and divides the caller's buffer into header, index,
 * ring and wrap area. After MovieStart the owner calls MovieService again and again; each call
 * reads, decodes one chunk at most, or waits. ring.get stands at the data of entry current, and
 * the two move together as played chunks are dropped. Sound goes to a two-half stream that can be
 * lost to other sounds, so stream_ours is asked before the channel is used.
 */
#include "movie.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "draw4x4.h"
#include "memall.h"
#include "qzbytes.h"
#include "snd.h"
#include "timer.h"

MovieAudioStaging MovieAudioBuffers = {};

// --- ring ----------------------------------------------------------------------

void CircBuffInit(CircBuff* cb, uint8_t* start, uint32_t size) {
  cb->start = cb->put = cb->get = start;
  cb->end = start + size;
}

void CircBuffReset(CircBuff* cb) { cb->put = cb->get = cb->start; }

// One byte is kept free so that put == get can only mean empty: an empty ring of 100 bytes has
// room for 99.
uint32_t CircBuffRoom(const CircBuff* cb) {
  if (cb->put < cb->get) return uint32_t(cb->get - cb->put - 1);
  return uint32_t((cb->end - cb->put) + (cb->get - cb->start) - 1);
}

uint32_t CircBuffUsed(const CircBuff* cb) {
  if (cb->get > cb->put) return uint32_t((cb->end - cb->get) + (cb->put - cb->start));
  return uint32_t(cb->put - cb->get);
}

// The remainder puts a pointer that reaches end back at start, so put and get stay below end. The
// test on size avoids a division by zero for an empty ring.
static void advance(const CircBuff* cb, uint8_t** p, uint32_t n) {
  const size_t size = size_t(cb->end - cb->start);
  size_t at = size_t(*p - cb->start) + n;
  if (size) at %= size;
  *p = cb->start + at;
}

void CircBuffAdvancePut(CircBuff* cb, uint32_t n) { advance(cb, &cb->put, n); }
void CircBuffAdvanceGet(CircBuff* cb, uint32_t n) { advance(cb, &cb->get, n); }

bool CircBuffBetween(const uint8_t* p, const uint8_t* a, const uint8_t* b) {
  if (a <= b) return a <= p && p <= b;
  return p >= a || p <= b;
}

// --- index -----------------------------------------------------------------------

namespace {

constexpr uint32_t kMaxCodecTables = 16u << 20;  // far above any real table set
constexpr int kMaxCodecWidth = 4 * B4_MAX_ROW_BLOCKS;


inline int16_t pic_width(const Movie* m) { return GetLE16s(m->header + 24); }
inline int16_t pic_height(const Movie* m) { return GetLE16s(m->header + 26); }
inline uint32_t data_length(const Movie* m) { return GetLE32(m->header + 12); }

inline void set_word(Movie* m, uint32_t e, uint32_t w) { PutLE32(m->index + 8 * size_t(e), w); }
inline bool is_end(const Movie* m, uint32_t e) { return e + 1 >= m->entries; }
// An entry's size is the gap to the next entry's offset, so it must not be asked for the last
// entry.
inline uint32_t chunk_size(const Movie* m, uint32_t e) {
  return MovieEntryOffset(m, e + 1) - MovieEntryOffset(m, e);
}

// Goes on after short reads and interrupts; reaching the end of the file before n bytes is a
// failure. pread leaves the descriptor's own position alone.
bool read_at(int fd, uint8_t* buf, size_t n, uint64_t at) {
  while (n > 0) {
    ssize_t r = pread(fd, buf, n, off_t(at));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    buf += r;
    n -= size_t(r);
    at += uint64_t(r);
  }
  return true;
}

// Whether the movie still has its stream. A channel that a sample or another
// stream took, or whose stream has ended, is not the movie's any more: it
// lets go without touching it and plays on silent.
bool stream_ours(Movie* m) {
  if (!m->audio_on) return false;
  if (m->channel != -1 && SndStreamSerial(m->channel) == m->stream) return true;
  m->audio_on = 0;
  m->channel = -1;
  m->half_state = -1;
  return false;
}

// A movie that cannot go on stops, and gives its stream back.
void movie_fail(Movie* m) {
  m->playing = 0;
  m->chunks_remain = 0;
  m->damaged = 1;
  // stream_ours looks at audio_on and channel, so this has to come before they are cleared.
  if (stream_ours(m)) SndStopChannel(m->channel);
  m->audio_on = 0;
  m->channel = -1;
  m->half_state = -1;
}

// One block into the ring: 1 read, 0 no room for it, -1 nothing left to read
// or the file ended early.
int read_block(Movie* m) {
  if (m->still_to_read == 0) return -1;
  // The last block may be short: 10000 bytes in blocks of 4096 are read as 4096, 4096 and 1808.
  const uint32_t n = m->still_to_read < m->block_size ? m->still_to_read : m->block_size;
  if (CircBuffRoom(&m->ring) < n) return 0;
  if (m->read_pos > m->read_limit || m->read_limit - m->read_pos < n) return -1;
  const uint32_t to_end = uint32_t(m->ring.end - m->ring.put);
  // A block that passes the ring's end is read in two parts. Ring and counters move only after
  // both succeed, so a failed read leaves them unchanged.
  const uint32_t n1 = n < to_end ? n : to_end;
  if (!read_at(m->file, m->ring.put, n1, m->read_pos)) return -1;
  if (n > n1 && !read_at(m->file, m->ring.start, n - n1, m->read_pos + n1)) return -1;
  CircBuffAdvancePut(&m->ring, n);
  m->still_to_read -= n;
  m->read_pos += n;
  return 1;
}

// Up to count blocks; answers how the last try went (as read_block).
int MovieReadBlocks(Movie* m, int count) {
  int r = 0;
  while (count-- > 0 && (r = read_block(m)) > 0) {
  }
  return r;
}

bool ready(const Movie* m, uint32_t e) {
  if (is_end(m, e)) return true;
  // Data up to the end of e must be present, counted from the start of current. With current at
  // offset 1000 and the entry after e at 5000, 4000 bytes are needed.
  return CircBuffUsed(&m->ring) >= MovieEntryOffset(m, e + 1) - MovieEntryOffset(m, m->current);
}

// Entry e is not in the ring yet: read for it, and stop the movie when it
// can never get there.
void read_for(Movie* m, uint32_t e) {
  int r = MovieReadBlocks(m, 1);
  // A full ring (r == 0) is fatal only for the current entry, because nothing ahead of it can be
  // dropped to make room. For a later entry, playing the earlier ones frees space.
  if (r < 0 || (r == 0 && e == m->current)) movie_fail(m);
}

struct Parts {
  uint8_t* p[2];
  uint32_t n[2];
};

Parts MovieChunkSpans(const Movie* m, uint32_t e) {
  const size_t size = size_t(m->ring.end - m->ring.start);
  size_t at = size_t(m->ring.get - m->ring.start) + (MovieEntryOffset(m, e) - MovieEntryOffset(m, m->current));
  if (size) at %= size;
  const uint32_t n = chunk_size(m, e);
  const uint32_t to_end = uint32_t(size - at);
  Parts parts{{m->ring.start + at, m->ring.start}, {n, 0}};
  if (to_end < n) {
    parts.n[0] = to_end;
    parts.n[1] = n - to_end;
  }
  return parts;
}

bool half_waiting(Movie* m) {
  if (!stream_ours(m)) return false;
  // half_state is -1 while the answer is unknown, 0 or 1 for the half that waits for data, and 2
  // once MovieService has sent the final empty fill. A waiting half is remembered until a fill
  // uses it up.
  if (m->half_state == -1) m->half_state = int16_t(SndStreamPosCheck(m->channel));
  return m->half_state == 0 || m->half_state == 1;
}

bool time_due(const Movie* m, uint32_t e, int32_t now) {
  return int64_t(now) >= int64_t(m->start_time) + int64_t(movie_entry_time(MovieEntryWord(m, e)));
}

bool MovieChunkDue(Movie* m, uint32_t e, int32_t now) {
  switch (movie_entry_type(MovieEntryWord(m, e))) {
    case MOVIE_CHUNK_AUDIO:
      // Audio ignores its entry time and is paced by the stream asking for halves. With no stream
      // it is due at once and decode_audio drops it, so a silent movie still moves on.
      return !stream_ours(m) || half_waiting(m);
    case MOVIE_CHUNK_END:
      // The end also waits for a free half, which MovieService needs for the closing empty fill.
      return time_due(m, e, now) && (!stream_ours(m) || half_waiting(m));
    default:
      return time_due(m, e, now);
  }
}

void draw_picture(Movie* m, uint32_t subtype, uint8_t* data, uint32_t size) {
  const int w = pic_width(m), h = pic_height(m);
  if (subtype == MOVIE_PICTURE_CODEC) {
    Draw4x4(data, w, h, size);
    return;
  }
  if (subtype >= 6 || w <= 0 || h <= 0 || !grd_canvas_table) return;
  const uint64_t row = subtype == BMT_FLAT24 ? 3 * uint64_t(w) : uint64_t(w);
  if (size < 8) return;
  // A packed picture is read no further than its chunk; the others must
  // hold all the picture's pixels.
  if (subtype != BMT_RSD8 && size - 8 < row * uint64_t(h)) return;
  grs_bitmap bm;
  gr_init_bitmap(&bm, data + 8, uint8_t(subtype), BMF_TRANS, short(w), short(h));
  bm.row = uint16_t(row);
  if (subtype == BMT_RSD8) bm.len = size - 8;
  // The table has two slots per bitmap type, unclipped and then clipped: subtype 2 uses slot 4 or
  // 5. The test for subtype >= 6 above bounds this index.
  grd_canvas_table->bitmap[2 * subtype + (m->clip ? 1 : 0)](&bm, 0, 0);
  gr_release_bitmap(&bm);
}

void decode_audio(Movie* m, const Parts& parts) {
  if (!half_waiting(m)) return;  // no stream, or no half to put it in: lost
  const int half = m->half_state;
  uint8_t* staging = MovieAudioBuffers.buffer[half];
  const uint32_t cap = MovieAudioBuffers.size;
  if (!staging || cap == 0) return;
  uint32_t len = 0;
  for (int i = 0; i < 2 && len < cap; i++) {
    const uint32_t n = parts.n[i] < cap - len ? parts.n[i] : cap - len;
    memcpy(staging + len, parts.p[i], n);
    len += n;
  }
  // A length that is not a multiple of 4096 loses its last two bytes: 5000 becomes 4998, while
  // 4096 stays whole.
  if (len % 4096) len = len >= 2 ? len - 2 : 0;
  // An empty fill would end the stream; there is simply nothing to send.
  if (len == 0) return;
  SndStreamFill(m->channel, half, staging, len);
  m->half_state = -1;
}

bool grow(uint8_t** buf, uint32_t* size, uint32_t need) {
  if (need <= *size) return true;
  void* p = MemRealloc(*buf, need);
  if (!p) return false;
  *buf = static_cast<uint8_t*>(p);
  *size = need;
  return true;
}

void codec_setup(Movie* m, uint32_t subtype, const uint8_t* data, uint32_t size) {
  if (subtype == 0) {
    // This is asked before grow, which may move the block map and so leave the codec's pointer
    // matching nothing.
    const bool in_use = draw4x4_state.map == m->block_map;
    if (!grow(&m->block_map, &m->block_map_size, size)) return;
    if (size) memcpy(m->block_map, data, size);
    if (in_use) Draw4x4SetMap(m->block_map, m->block_map_size);
    return;
  }
  if (subtype != 1 || size < 4) return;
  const uint32_t expanded = GetLE32(data);
  if (expanded > kMaxCodecTables) {
    m->damaged = 1;
    return;
  }
  if (!grow(&m->codec_tables, &m->codec_tables_size, expanded)) {
    Draw4x4Forget(nullptr, m->codec_tables);
    return;
  }
  if (HuffExpandFlashTables(m->codec_tables, expanded, data + 4, size - 4, 3))
    Draw4x4Reset(m->block_map, m->block_map_size, m->codec_tables, expanded);
  else {
    Draw4x4Reset(m->block_map, m->block_map_size, nullptr, 0);  // damaged tables: no frames
    m->damaged = 1;
  }
}

void MovieDecodeChunk(Movie* m, uint32_t e) {
  const uint32_t word = MovieEntryWord(m, e);
  const uint32_t type = movie_entry_type(word), subtype = movie_entry_subtype(word);
  if (type == MOVIE_CHUNK_END) {
    // The end entry is not marked as played, so current stays on it; clearing chunks_remain
    // switches MovieService to winding down the sound.
    m->chunks_remain = 0;
    return;
  }
  const Parts parts = MovieChunkSpans(m, e);
  if (type == MOVIE_CHUNK_AUDIO) {
    decode_audio(m, parts);
    set_word(m, e, MovieEntryWord(m, e) | MOVIE_ENTRY_PLAYED);
    return;
  }
  // Everything else wants its data in one piece.
  uint8_t* data = parts.p[0];
  uint8_t* temp = nullptr;
  const uint32_t size = parts.n[0] + parts.n[1];
  if (parts.n[1] > 0) {
    // A tail that fits the wrap area goes right behind ring.end, which makes the chunk contiguous
    // in place: with 1000 of 3000 bytes before the end, the other 2000 are copied there. A longer
    // tail needs a temporary copy.
    if (parts.n[1] <= m->wrap_area) {
      memcpy(m->ring.end, parts.p[1], parts.n[1]);
    } else {
      temp = static_cast<uint8_t*>(MemAlloc(size));
      if (temp) {
        memcpy(temp, parts.p[0], parts.n[0]);
        memcpy(temp + parts.n[0], parts.p[1], parts.n[1]);
      }
      data = temp;
    }
  }
  // If the temporary copy could not be allocated, the chunk has no effect but is still marked as
  // played below, so the movie does not stall on it.
  if (data) {
    switch (type) {
      case MOVIE_CHUNK_PICTURE:
        if (m->canvas) gr_set_canvas(m->canvas);
        if (m->frame_callback) m->frame_callback(m, 0);
        if (m->canvas) draw_picture(m, subtype, data, size);
        if (m->frame_callback) m->frame_callback(m, 1);
        break;
      case MOVIE_CHUNK_DATA:
        if (m->data_callback) m->data_callback(m, data, size);
        break;
      case MOVIE_CHUNK_PALETTE:
        if ((subtype & MOVIE_PAL_CLEAR) && m->canvas) {
          gr_set_canvas(m->canvas);
          if (grd_canvas_table) grd_canvas_table->clear(0);
        }
        if ((subtype & 7) == 0 && size >= 768) {
          gr_set_pal(0, 256, data);
        } else if ((subtype & 7) == MOVIE_PAL_BLACK) {
          static const uint8_t black[768] = {};
          gr_set_pal(0, 256, black);
        }
        break;
      case MOVIE_CHUNK_CODEC:
        codec_setup(m, subtype, data, size);
        break;
      default:
        break;
    }
  }
  MemFree(temp);
  set_word(m, e, MovieEntryWord(m, e) | MOVIE_ENTRY_PLAYED);
}

// Drops the played entries at the front of the ring.
void drop_played(Movie* m) {
  // Chunks may be played ahead of a waiting one, and their bytes stay in the ring until everything
  // before them has gone. get and current must move together, as ready and MovieChunkSpans measure
  // from both.
  while (!is_end(m, m->current) && (MovieEntryWord(m, m->current) & MOVIE_ENTRY_PLAYED)) {
    CircBuffAdvanceGet(&m->ring, chunk_size(m, m->current));
    m->current++;
  }
}

// Leaves read_pos to the caller: it must stand at the first chunk's data, since still_to_read
// starts over here. playing is cleared, so MovieStart has to follow.
void reset(Movie* m) {
  CircBuffReset(&m->ring);
  m->current = 0;
  m->still_to_read = data_length(m);
  for (uint32_t e = 0; e < m->entries; e++) set_word(m, e, MovieEntryWord(m, e) & ~MOVIE_ENTRY_PLAYED);
  m->playing = 0;
  m->chunks_remain = 1;
  m->user_byte = 0;
  m->damaged = 0;
}

Movie* open_at(int fd, uint64_t offset, uint64_t limit, uint8_t* buffer, uint32_t buffer_size, uint32_t block) {
  if (fd < 0 || !buffer || block == 0 || (block & (block - 1)) != 0) return nullptr;
  const uint64_t fixed = uint64_t(MOVIE_HEADER_SIZE) + MOVIE_WRAP_AREA + block;
  if (buffer_size < fixed || limit < offset || limit - offset < MOVIE_HEADER_SIZE) return nullptr;
  if (!read_at(fd, buffer, MOVIE_HEADER_SIZE, offset) || memcmp(buffer, "MOVI", 4) != 0) return nullptr;

  const uint32_t index_size = GetLE32(buffer + 8);
  if (index_size > buffer_size - fixed) return nullptr;  // no room left for a ring of one block
  if (limit - offset - MOVIE_HEADER_SIZE < index_size) return nullptr;
  uint8_t* index = buffer + MOVIE_HEADER_SIZE;
  if (!read_at(fd, index, index_size, offset + MOVIE_HEADER_SIZE)) return nullptr;

  auto m = static_cast<Movie*>(MemAlloc(sizeof(Movie)));
  if (!m) return nullptr;
  memset(m, 0, sizeof *m);
  m->header = buffer;
  m->index = index;
  m->file = fd;
  m->file_offset = uint32_t(offset);
  m->index_size = index_size;

  // The index must close with an end marker, its offsets must not go back,
  // and codec frames must fit the codec's rows.
  const uint32_t count = index_size / 8;
  bool codec = false, pictures = false;
  // Entries behind the first end marker are ignored. An offset that goes back stops the scan with
  // entries still 0, which refuses the movie; chunk_size would wrap on such a pair.
  for (uint32_t e = 0; e < count && !m->entries; e++) {
    const uint32_t w = MovieEntryWord(m, e);
    if (e > 0 && MovieEntryOffset(m, e) < MovieEntryOffset(m, e - 1)) break;
    if (movie_entry_type(w) == MOVIE_CHUNK_END) m->entries = e + 1;
    if (movie_entry_type(w) == MOVIE_CHUNK_PICTURE) {
      pictures = true;
      codec |= movie_entry_subtype(w) == MOVIE_PICTURE_CODEC;
    }
  }
  const int w = pic_width(m), h = pic_height(m);
  if (!m->entries || (pictures && (w < 0 || h < 0)) || (codec && w > kMaxCodecWidth)) {
    MemFree(m);
    return nullptr;
  }

  // The mask rounds down to whole blocks, which is why block must be a power of two: 50000 bytes
  // with blocks of 4096 give a ring of 49152.
  const uint32_t ring = (buffer_size - MOVIE_HEADER_SIZE - index_size - MOVIE_WRAP_AREA) & ~(block - 1);
  CircBuffInit(&m->ring, index + index_size, ring);
  m->block_size = block;
  m->wrap_area = MOVIE_WRAP_AREA;
  m->read_limit = limit;
  m->channel = -1;
  m->half_state = -1;

  const int16_t channels = GetLE16s(buffer + 32);
  // Without both staging buffers the movie plays silent. Two entries are required because the size
  // of chunk 0 is taken from the offset of entry 1.
  if (channels != 0 && MovieAudioBuffers.size != 0 && MovieAudioBuffers.buffer[0] && MovieAudioBuffers.buffer[1] &&
      m->entries >= 2) {
    // A half never needs to hold more than one staging buffer.
    uint32_t first = chunk_size(m, 0);
    if (first > MovieAudioBuffers.size) first = MovieAudioBuffers.size;
    SndSampleInfo info{};
    info.rate = GetLE32(buffer + 36) == MOVIE_RATE_11K ? 11025 : 22050;
    info.format = channels > 1 ? SND_STEREO : 0;
    info.length = 2 * first;
    const int ch = first ? SndOpenStream(&info) : -1;
    if (ch != -1) {
      m->audio_on = 1;
      m->channel = int16_t(ch);
      m->stream = SndStreamSerial(ch);
      m->half_state = int16_t(SndStreamPosCheck(ch));
    }
  }
  m->read_pos = offset + MOVIE_HEADER_SIZE + index_size;
  reset(m);
  return m;
}

}  // namespace

uint32_t MovieEntryWord(const Movie* m, uint32_t e) { return GetLE32(m->index + 8 * size_t(e)); }
uint32_t MovieEntryOffset(const Movie* m, uint32_t e) { return GetLE32(m->index + 8 * size_t(e) + 4); }

// --- operations --------------------------------------------------------------------

Movie* MovieOpen(int file, uint8_t* buffer, uint32_t buffer_size, uint32_t block_size) {
  return open_at(file, 0, UINT64_MAX, buffer, buffer_size, block_size);
}

Movie* MovieOpenRes(Id id, uint8_t* buffer, uint32_t buffer_size, uint32_t block_size) {
  if (!ResInUse(id)) return nullptr;
  const ResDesc& d = *RESDESC(id);
  // Read in place, so only a body stored whole will do.
  if (d.offset < 2 || (ResFlags(id) & (RDF_LZW | RDF_COMPOUND))) return nullptr;
  int fd = ResFileHandle(id);
  if (fd < 0) return nullptr;
  // The limit confines the movie's reads to this resource's own bytes in the shared file.
  return open_at(fd, d.offset, uint64_t(d.offset) + d.size, buffer, buffer_size, block_size);
}

void MovieStart(Movie* m, grs_canvas* canvas) {
  if (!m) return;
  m->canvas = canvas;
  m->clip = canvas && (canvas->bm.w < pic_width(m) || canvas->bm.h < pic_height(m)) ? 1 : 0;
  m->playing = 1;
  m->chunks_remain = 1;
  if (GetLE16s(m->header + 30) != 0) gr_set_pal(0, 256, m->header + 256);
  m->start_time = tm_fix;
}

void MovieService(Movie* m) {
  if (!m || !m->playing) return;
  // Winding down takes several calls: wait for a free half, send an empty fill, which ends the
  // stream, then wait until the channel has stopped. If the stream is already gone, the movie just
  // stops.
  if (!m->chunks_remain) {
    if (!stream_ours(m)) {
      m->playing = 0;
    } else if (m->half_state != 2) {
      if (half_waiting(m)) {
        SndStreamFill(m->channel, m->half_state, MovieAudioBuffers.buffer[m->half_state], 0);
        m->half_state = 2;
      }
    } else if (SndIsPlaying(m->channel) != 2) {
      // The stream has finished and its channel is the sound library's again.
      m->playing = 0;
      m->audio_on = 0;
      m->channel = -1;
    }
    return;
  }
  const int32_t now = tm_fix;
  bool held = false;  // an audio chunk waits for the stream: later audio waits too
  // The scan looks past audio that waits for a half, so that pictures behind it can still be shown
  // on time.
  for (uint32_t e = m->current; e < m->entries; e++) {
    if (!ready(m, e)) {
      read_for(m, e);
      return;
    }
    const uint32_t word = MovieEntryWord(m, e), type = movie_entry_type(word);
    if (type != MOVIE_CHUNK_END && (word & MOVIE_ENTRY_PLAYED)) continue;
    const bool due = MovieChunkDue(m, e, now);
    if (!due || (held && (type == MOVIE_CHUNK_AUDIO || type == MOVIE_CHUNK_END))) {
      // A picture that is not due, or an end that cannot be played yet, stops the scan; the spare
      // time goes into reading one block.
      if (type == MOVIE_CHUNK_END || (!due && type == MOVIE_CHUNK_PICTURE)) {
        MovieReadBlocks(m, 1);
        return;
      }
      if (type == MOVIE_CHUNK_AUDIO) held = true;
      continue;
    }
    MovieDecodeChunk(m, e);
    drop_played(m);
    return;
  }
}

void MovieDecodeNext(Movie* m) {
  if (!m || !m->playing || !m->chunks_remain) return;
  const uint32_t e = m->current;
  while (!ready(m, e)) {
    // A full ring (0) counts as failure too: e is the current entry, so nothing can be dropped to
    // make room.
    if (MovieReadBlocks(m, 1) <= 0) {
      movie_fail(m);
      return;
    }
  }
  MovieDecodeChunk(m, e);
  drop_played(m);
}

void MovieRewind(Movie* m) {
  if (!m) return;
  m->read_pos = uint64_t(m->file_offset) + MOVIE_HEADER_SIZE + m->index_size;
  reset(m);
}

void MovieClose(Movie* m) {
  if (!m) return;
  if (stream_ours(m)) SndStopChannel(m->channel);
  // The codec borrows both buffers, so it has to let go of them before they are freed. The movie's
  // main buffer and its file stay with the caller.
  Draw4x4Forget(m->block_map, m->codec_tables);
  MemFree(m->block_map);
  MemFree(m->codec_tables);
  MemFree(m);
}

void MovieSkipChunk(Movie* m) {
  // The chunk is dropped undecoded, but it must be in the ring completely, or get would move past
  // put.
  if (!m || is_end(m, m->current) || !ready(m, m->current)) return;
  CircBuffAdvanceGet(&m->ring, chunk_size(m, m->current));
  m->current++;
}

bool MovieChunkReady(const Movie* m, uint32_t entry) {
  // Entries before current have already left the ring, so they do not count as ready.
  return m && entry >= m->current && entry < m->entries && ready(m, entry);
}
