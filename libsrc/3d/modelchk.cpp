// The load-time check of a model: everything the interpreter will trust.
// Each sequence the model can run is walked once, instruction by
// instruction; what it starts is walked from there.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "g3interp.h"

namespace {

// Decides whether a model can be handed to the interpreter, by checking its header and then
// walking the main and the hot sequence with every sequence they start. The walk is depth first
// and stops at the first failure, whose code and reason travel back up through each caller.
// Results are kept by offset, so a shared sequence is walked once, yet its nesting and work count
// at every place that starts it. Only a model that passes is published by g3_check_model.
enum Result { OK = 0, BAD_HEADER, OUTSIDE, BAD_OPCODE, BAD_OPERAND, TOO_DEEP, BAD_JUMP };

class Checker {
 public:
  Checker(const uint8_t* m, size_t size) : m_(m), size_(size) {}

  int run(const char** why) {
    const int r = check();
    // why may be null; on success it receives an empty string.
    if (why) *why = r ? why_ : "";
    return r;
  }

 private:
  const uint8_t* m_;
  size_t size_;
  int points_ = 0;
  int parms_ = 0;
  const char* why_ = "";
  // Sequences already walked, with the nesting they start below them (-1
  // while one is being walked: meeting it again means it calls itself)
  // and the instructions a run of them may execute at most.
  struct Walked {
    int height;
    uint64_t work;
  };
  std::unordered_map<uint64_t, Walked> walked_;

  int fail(int code, const char* why) {
    why_ = why;
    return code;
  }

  // Testing at first keeps size_ - at from going below zero, and no sum is formed that could wrap.
  // With 100 bytes, two at 98 fit and two at 99 do not; a negative offset arrives as a huge value
  // and fails.
  bool inside(uint64_t at, uint64_t n) const { return at <= size_ && n <= size_ - at; }
  // Does no bounds check itself: callers establish inside() for these bytes first.
  uint16_t u16(uint64_t at) const { return g3_rd16(m_ + at); }

  int check() {
    // Must precede the header reads below, which rely on these bytes being there.
    if (!m_ || size_ < G3_MODEL_HEADER_SIZE) return fail(BAD_HEADER, "model shorter than its header");
    points_ = u16(G3_MODEL_POINTS_OFFSET);
    parms_ = u16(G3_MODEL_PARMS_OFFSET);
    if (points_ > G3_MODEL_MAX_POINTS) return fail(BAD_HEADER, "model has more than 1000 points");
    if (parms_ > G3_MODEL_MAX_PARMS) return fail(BAD_HEADER, "model has more than 101 parameters");
    // Records take six bytes, with the first count doubled: counts of 3 and 2 give 6 * (6 + 2) =
    // 48 bytes.
    const uint64_t records =
        6u * (2u * m_[G3_MODEL_RECORDS_A_OFFSET] + uint64_t{m_[G3_MODEL_RECORDS_B_OFFSET]});
    if (!inside(G3_MODEL_HEADER_SIZE, records)) return fail(OUTSIDE, "model records run past its end");
    uint64_t main = g3_rd32(m_ + G3_MODEL_MAIN_OFFSET);
    // A main offset of zero means the code starts right behind the records.
    if (main == 0) main = G3_MODEL_HEADER_SIZE + records;
    Walked w{};
    if (int r = sequence(main, 0, &w)) return r;
    return sequence(g3_rd32(m_ + G3_MODEL_HOT_OFFSET), 0, &w);
  }

  bool point_ok(uint64_t at) const { return u16(at) < points_; }
  bool points_ok(uint64_t at, int n) const {
    for (int k = 0; k < n; k++)
      if (!point_ok(at + 2 * k)) return false;
    return true;
  }
  // off counts bytes in a table of 4-byte parameters: with 3 parameters, two bytes at 10 end
  // exactly at 12 and pass, four bytes at 10 do not.
  bool parm_ok(unsigned off, unsigned bytes) const { return off + bytes <= 4u * parms_; }

  // Walks the sequence at off, started at nesting depth; *out gets the
  // nesting it starts below itself and the work of a run.
  int sequence(uint64_t off, int depth, Walked* out) {
    if (depth > G3_MODEL_MAX_NESTING) return fail(TOO_DEEP, "model sequences nest too deep");
    auto seen = walked_.find(off);
    if (seen != walked_.end()) {
      if (seen->second.height < 0) return fail(TOO_DEEP, "model sequence starts itself");
      // The stored height is tested against the present depth, since the first meeting may have
      // been shallower: a sequence of height 2 reaches level 3 from depth 1 but level 5 from depth
      // 3.
      if (depth + seen->second.height > G3_MODEL_MAX_NESTING)
        return fail(TOO_DEEP, "model sequences nest too deep");
      *out = seen->second;
      return OK;
    }
    // Marked before the walk so that a chain of starts leading back here is caught instead of
    // recursing forever; the mark is replaced at the end.
    walked_[off] = Walked{-1, 0};
    int below = 0;
    uint64_t work = 0;
    auto nested = [&](uint64_t at) {
      Walked w{};
      const int r = sequence(at, depth + 1, &w);
      // A nested sequence adds one level to its own height, and the deepest one counts.
      if (w.height + 1 > below) below = w.height + 1;
      // Added again for each start, even when the result came from walked_, because the
      // interpreter would run it again.
      work += w.work;
      return r;
    };
    std::vector<uint64_t> starts, targets;
    uint64_t at = off;
    for (;;) {
      if (!inside(at, 2)) return fail(OUTSIDE, "model sequence runs past its end");
      // Offsets only grow, as each size is above zero, so starts is already sorted for the binary
      // search below.
      starts.push_back(at);
      // Tested at each instruction, so an oversized total stops the walk early and the sum cannot
      // grow far enough to wrap.
      if (++work > G3_MODEL_MAX_WORK) return fail(TOO_DEEP, "model runs too many instructions");
      const int op = u16(at);
      uint64_t size = 0;
      bool last = false;
      // Fixed sizes; the variable ones are worked out below.
      static constexpr int8_t kSize[G3_MODEL_OPCODES] = {
          2, 28, 6, -1, -1, 4, 34, 2, -1, 4, 10, 10, 10, 14, 14, 14, 20, 20, 20, 0,
          4, 16, 18, 0, 0,  4, 4,  4, 6,  -1, 4, 4, 6,  -1, 6, 6,  12, -1, -1, 8,
          52, 52, 16, -1, 16, 28, 2, 2, 3, 3, 28, -1, -1};
      // The range test comes first because the second test indexes the table.
      if (op >= G3_MODEL_OPCODES || kSize[op] == 0) return fail(BAD_OPCODE, "model has an unknown opcode");
      // These have a size in the table but are refused, as an address in memory cannot be checked
      // against the model's bytes.
      if (op >= 16 && op <= 18)
        return fail(BAD_OPCODE, "model names a sub-object by memory address (opcodes 16-18)");
      if (kSize[op] > 0) {
        size = static_cast<uint64_t>(kSize[op]);
        if (!inside(at, size)) return fail(OUTSIDE, "model instruction runs past its end");
      } else {
        // Four bytes cover the opcode and the word w2; each variable case must check the rest
        // before reading it.
        if (!inside(at, 4)) return fail(OUTSIDE, "model instruction runs past its end");
      }
      const uint16_t w2 = inside(at, 4) ? u16(at + 2) : 0;  // sizes 2 and 3 have none
      switch (op) {
        case 0:
          last = true;
          break;
        case 1:
        case 50: {
          // The distance counts from this instruction. Forward skips alone mean no instruction
          // runs twice in one pass, which is what makes work an upper bound; zero would repeat the
          // test forever.
          const int16_t skip = static_cast<int16_t>(w2);
          if (skip <= 0) return fail(BAD_JUMP, "model facing test skips backwards");
          // Held back until the walk ends, because the instruction starts ahead are not yet known.
          targets.push_back(at + static_cast<uint64_t>(skip));
          break;
        }
        case 2:
          if (!point_ok(at + 2) || !point_ok(at + 4)) return fail(BAD_OPERAND, "model line names a point beyond its count");
          break;
        case 3: {
          // Computed in 64 bits and checked before the next operand is read. The points defined
          // must fit the count: 20 points from 990 on fail in a model of 1000.
          size = 6 + 12ull * w2;
          if (!inside(at, size)) return fail(OUTSIDE, "model instruction runs past its end");
          const int first = u16(at + 4);
          if (first + w2 > points_) return fail(BAD_OPERAND, "model defines points beyond its count");
          break;
        }
        case 4:
        case 43:
          size = 4 + 2ull * w2;
          if (!inside(at, size)) return fail(OUTSIDE, "model instruction runs past its end");
          if (w2 < 1 || w2 > G3_MODEL_MAX_CORNERS) return fail(BAD_OPERAND, "model polygon has no corners or more than 100");
          if (!points_ok(at + 4, w2)) return fail(BAD_OPERAND, "model polygon names a point beyond its count");
          break;
        case 6: {
          // Both offsets are signed and count from this instruction. Sign extension makes the
          // unsigned sum work backwards: 200 with -50 gives 150, while a result below zero wraps
          // to a huge offset that inside() refuses.
          const int32_t a = static_cast<int32_t>(g3_rd32(m_ + at + 26));
          const int32_t b = static_cast<int32_t>(g3_rd32(m_ + at + 30));
          if (int r = nested(at + static_cast<uint64_t>(static_cast<int64_t>(a)))) return r;
          if (int r = nested(at + static_cast<uint64_t>(static_cast<int64_t>(b)))) return r;
          break;
        }
        case 8:
        case 29:
        case 37: {
          // The point index leads each record, so only the stride differs: three records make 16
          // bytes for opcode 8 and 34 for the other two.
          const uint64_t rec = op == 8 ? 4 : 10;
          size = 4 + rec * w2;
          if (!inside(at, size)) return fail(OUTSIDE, "model instruction runs past its end");
          for (int k = 0; k < w2; k++)
            if (!point_ok(at + 4 + rec * k)) return fail(BAD_OPERAND, "model names a point beyond its count");
          break;
        }
        case 10: case 11: case 12: case 13: case 14: case 15:
          if (!point_ok(at + 2) || !point_ok(at + 4)) return fail(BAD_OPERAND, "model names a point beyond its count");
          break;
        case 20:
          // The same relative start as in opcode 6, but from a signed 16-bit distance.
          if (int r = nested(at + static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(w2))))) return r;
          break;
        case 21:
        case 22:
        case 36:
        case 45:
          if (!point_ok(at + 2)) return fail(BAD_OPERAND, "model names a point beyond its count");
          break;
        case 27:
          if (w2 >= G3_VCOLORS) return fail(BAD_OPERAND, "model colour index beyond its table");
          break;
        case 28:
          if (w2 >= G3_VCOLORS) return fail(BAD_OPERAND, "model colour index beyond its table");
          if (u16(at + 4) >= G3_MODEL_LTAB_ROWS) return fail(BAD_OPERAND, "model light level beyond the light table");
          break;
        case 31:
          if (!parm_ok(w2, 2)) return fail(BAD_OPERAND, "model reads a parameter beyond its count");
          break;
        case 32:
          if (!parm_ok(w2, 2)) return fail(BAD_OPERAND, "model reads a parameter beyond its count");
          if (u16(at + 4) >= G3_MODEL_LTAB_ROWS) return fail(BAD_OPERAND, "model light level beyond the light table");
          break;
        case 33: {
          if (!inside(at, 8)) return fail(OUTSIDE, "model instruction runs past its end");
          size = 8 + 12ull * w2;
          if (!inside(at, size)) return fail(OUTSIDE, "model instruction runs past its end");
          if (!parm_ok(u16(at + 4), 4)) return fail(BAD_OPERAND, "model reads a parameter beyond its count");
          if (u16(at + 6) + w2 > points_) return fail(BAD_OPERAND, "model defines points beyond its count");
          break;
        }
        case 34:
          if (!parm_ok(w2, 4)) return fail(BAD_OPERAND, "model reads a parameter beyond its count");
          if (!point_ok(at + 4)) return fail(BAD_OPERAND, "model names a point beyond its count");
          break;
        case 35:
          // w2 is a byte offset into 4-byte entries, so it must be a multiple of 4 as well as
          // below the table's end.
          if (w2 >= 4 * G3_VPOINTS || (w2 & 3)) return fail(BAD_OPERAND, "model point table offset beyond its table");
          if (!point_ok(at + 4)) return fail(BAD_OPERAND, "model names a point beyond its count");
          break;
        case 38: {
          if (!inside(at, 6)) return fail(OUTSIDE, "model instruction runs past its end");
          // The corner count sits behind the texture index here, hence the extra size check before
          // it is read.
          const int n = u16(at + 4);
          size = 6 + 2ull * n;
          if (!inside(at, size)) return fail(OUTSIDE, "model instruction runs past its end");
          if (w2 >= G3_VTEXTURES) return fail(BAD_OPERAND, "model texture index beyond its table");
          if (n < 1 || n > G3_MODEL_MAX_CORNERS) return fail(BAD_OPERAND, "model polygon has no corners or more than 100");
          if (!points_ok(at + 6, n)) return fail(BAD_OPERAND, "model polygon names a point beyond its count");
          break;
        }
        case 40:
        case 41:
          // Here w2 is a parameter number, not a byte offset, so parm_ok does not apply.
          if (w2 >= parms_) return fail(BAD_OPERAND, "model reads a parameter beyond its count");
          // The code behind these 52 bytes is walked as a nested sequence and this one ends here,
          // so the step costs one level of nesting.
          if (int r = nested(at + 52)) return r;
          last = true;
          break;
        case 42:
          if (w2 >= G3_VCALLS) return fail(BAD_OPERAND, "model callback index beyond its table");
          break;
        case 44:
          if (w2 >= G3_VHOTS) return fail(BAD_OPERAND, "model hot-spot index beyond its table");
          break;
        case 51: {
          const int16_t length = static_cast<int16_t>(w2);
          if (!inside(at, 32)) return fail(OUTSIDE, "model instruction runs past its end");
          const int type = u16(at + 28), n = u16(at + 30);
          if (type > 2) return fail(BAD_OPERAND, "model polygon of an unknown type");
          if (n < 1 || n > G3_MODEL_MAX_CORNERS) return fail(BAD_OPERAND, "model polygon has no corners or more than 100");
          // Corners take two bytes each, and type 2 adds eight more per corner: four corners need
          // 42 bytes, or 74 for type 2. A longer stated length is accepted and the surplus stepped
          // over.
          const uint64_t need = 34 + 2ull * n + (type == 2 ? 8ull * n : 0);
          if (length < 0 || static_cast<uint64_t>(length) < need)
            return fail(BAD_OPERAND, "model polygon shorter than its corners");
          size = static_cast<uint64_t>(length);
          if (!inside(at, size)) return fail(OUTSIDE, "model instruction runs past its end");
          if (!points_ok(at + 32, n)) return fail(BAD_OPERAND, "model polygon names a point beyond its count");
          const uint16_t c = u16(at + 32 + 2ull * n);
          // The word after the corners is a texture index for type 2; otherwise it is held to the
          // colour table only when its top bit is clear.
          if (type == 2 ? c >= G3_VTEXTURES : (!(c & 0x8000) && c >= G3_VCOLORS))
            return fail(BAD_OPERAND, "model polygon colour or texture beyond its table");
          break;
        }
        case 52: {
          uint64_t r = at + 2;
          for (;; r += 26) {
            // The closing record must have its full 26 bytes too, and this test also ends a list
            // that has no closing mark.
            if (!inside(r, 26)) return fail(OUTSIDE, "model light list runs past its end");
            const uint16_t k = u16(r);
            if (k == 0xFFFF) break;
            if (k >= points_) return fail(BAD_OPERAND, "model names a point beyond its count");
          }
          // Counts the closing record: two lights give 2 + 3 * 26 = 80 bytes.
          size = r + 26 - at;
          break;
        }
        default:
          break;
      }
      if (last) break;
      at += size;
    }
    // Facing tests may only skip forward to an instruction of this sequence.
    const uint64_t end = starts.back();
    // Membership in starts, not mere range, is required: from offset 10, a skip of 30 needs an
    // instruction that begins exactly at 40.
    for (uint64_t t : targets) {
      if (t > end || !std::binary_search(starts.begin(), starts.end(), t)) return fail(BAD_JUMP, "model facing test skips into the middle of an instruction");
    }
    // Needed again after the loop, since opcodes 40 and 41 add nested work and leave without
    // another pass through the first test.
    if (work > G3_MODEL_MAX_WORK) return fail(TOO_DEEP, "model runs too many instructions");
    walked_[off] = Walked{below, work};
    *out = walked_[off];
    return OK;
  }
};

}  // namespace

int g3_check_model(const uint8_t* model, size_t size, g3s_model* out, const char** why) {
  const int r = Checker(model, size).run(why);
  if (out) {
    // The model's bytes are not copied, so the caller's buffer must outlive out and stay unchanged
    // after the check. On failure out is emptied, leaving no earlier model in it.
    out->bits_ = r == 0 ? model : nullptr;
    out->size_ = r == 0 ? size : 0;
  }
  return r;
}
