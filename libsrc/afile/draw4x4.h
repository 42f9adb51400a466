// Block video codec: frames of 4 x 4 blocks, each skipped, filled, painted
// in two colours through a mask, or painted from a 4-, 8- or 16-colour set of
// the block map. Block codes come Huffman-coded from one bit stream, masks and
// pixel indices from a second byte stream of the same frame.
//
// Nothing in a frame is trusted: every table index, colour-set offset and
// stream byte is checked against its table, map and chunk before a pixel is
// written, and a frame that fails any check is dropped whole.
#pragma once
#include <cstddef>
#include <cstdint>

// A block code: parameter v in bits 0-16, kind in bits 17-19; in a table
// entry bits 20-23 hold the code length (0: a 16-entry sub-table follows).
inline constexpr uint32_t B4_KIND_SHIFT = 17;
inline constexpr uint32_t B4_PARAM_MASK = 0x1FFFF;
inline constexpr uint32_t B4_LEN_SHIFT = 20;
enum : uint32_t { B4_FILL = 0, B4_TWO = 1, B4_SET4 = 2, B4_SET8 = 3, B4_SET16 = 4, B4_SKIP = 5, B4_REPEAT = 6 };

inline constexpr int B4_MAX_ROW_BLOCKS = 160;  // 640 pixels
inline constexpr uint32_t B4_TOP_ENTRIES = 4096;

inline constexpr uint32_t b4_code(uint32_t kind, uint32_t v) { return (kind << B4_KIND_SHIFT) | (v & B4_PARAM_MASK); }
inline constexpr uint32_t b4_kind(uint32_t code) { return (code >> B4_KIND_SHIFT) & 7; }
inline constexpr uint32_t b4_param(uint32_t code) { return code & B4_PARAM_MASK; }

// Expands packed tables: little-endian words of entry (low 24 bits) and
// repeat count (high 8 bits), until size bytes of entry_size-byte entries are
// written. False when the words run out first (the rest is zeroed) or the
// arguments are unusable; a last run that overshoots is cut at size.
bool HuffExpandFlashTables(uint8_t* dest, uint32_t size, const uint8_t* packed, uint32_t packed_bytes,
                           uint32_t entry_size);

// Takes the block map and the expanded tables (3-byte entries) for the
// frames that follow. On a flat16 current canvas the current palette becomes
// clut16 and 16-bit palette slot 0, and frames are drawn as 16-bit colours.
// Tables shorter than the first level leave the codec without tables.
void Draw4x4Reset(const uint8_t* map, uint32_t map_size, const uint8_t* tables, uint32_t table_size);
// Re-points the block map after its owner moved it (same contents, new place).
void Draw4x4SetMap(const uint8_t* map, uint32_t map_size);
// Forgets map and tables if they are these (their owner is freeing them).
void Draw4x4Forget(const uint8_t* map, const uint8_t* tables);

// Draws one frame of size bytes into the current canvas at its upper-left
// corner. False (nothing drawn) when the frame is damaged, there are no
// tables, the frame is wider than 160 blocks or larger than the canvas.
bool Draw4x4(const uint8_t* frame, int width, int height, uint32_t size);

// The codec's state, open for tests.
struct Draw4x4State {
  const uint8_t* map;
  uint32_t map_size;
  const uint8_t* tables;
  uint32_t table_entries;
  int flat16;
  uint16_t clut16[256];
};
extern Draw4x4State draw4x4_state;

// One row's pieces, over a bit stream in [p, end).
struct B4BitStream {
  const uint8_t* p;
  const uint8_t* end;
  uint32_t acc;       // unread bits at the top
  int bits;           // unread bits in acc, real or padding
  uint64_t left;      // real bits not yet consumed
  bool bad;
};
void B4BitStreamInit(B4BitStream* s, const uint8_t* p, const uint8_t* end);

// Decodes the codes of one row of count blocks into list (room for 160):
// the entries written, or -1 for a bad code, a repeat first in the row or a
// stream that ends inside a code.
int doHuffmanReading(B4BitStream* s, uint32_t* list, int count);
// Bytes of the second stream a row's entries take, and whether their colour
// sets lie inside the map: -1 when one does not.
long B4RowStreamBytes(const uint32_t* list, int entries, int count);
// Draw one row of blocks (8-bit pixels, stride in bytes; 16-bit pixels,
// stride in pixels); they answer the advanced second stream. The caller has
// checked the row with B4RowStreamBytes.
const uint8_t* doRenderBlocks(const uint32_t* list, int entries, int count, uint8_t* dest, int stride,
                              const uint8_t* stream);
const uint8_t* doRenderBlocks16(const uint32_t* list, int entries, int count, uint16_t* dest, int stride,
                                const uint8_t* stream);
