// Cooking raw key events into cooked key codes (US layout).
#include "kb.h"

#include <array>

namespace {

// Builds the table in layers: defaults for the codes from 1 up, then the character, letter and pad
// keys over them, so the order matters. In each value the low byte is a character or scan code,
// and the Ctrl, Alt and Shift bits say which modifiers kb_cook_real may report.
constexpr std::array<kb_cnv_entry, KB_CNV_CODES> make_cnv_table()
{
    std::array<kb_cnv_entry, KB_CNV_CODES> t{};
    auto both = [&t](int code, uint16_t v) { t[code] = {v, v, 0}; };
    auto pair = [&t](int code, uint16_t plain, uint16_t shifted) { t[code] = {plain, shifted, 0}; };

    for (int c = 1; c < 0x80; c++)
        both(c, uint16_t(0x1E00 | c));
    // Extended codes lose their top bit and gain KB_FLAG_2ND instead: 0xC8 becomes 0x3E48.
    for (int c = 0x80; c < KB_CNV_CODES; c++)
        both(c, uint16_t(0x3E00 | (c & 0x7F)));

    both(0x01, 0x061B);
    both(0x0E, 0x0608);
    // Tab's character does not change with Shift, so the shifted value carries the Shift bit.
    pair(0x0F, 0x0609, 0x1609);
    both(0x1C, 0x060D);
    both(0x39, 0x0620);

    struct CharKey { int code; char plain, shifted; };
    constexpr CharKey chars[] = {
        {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'},
        {0x06, '5', '%'}, {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'},
        {0x0A, '9', '('}, {0x0B, '0', ')'}, {0x0C, '-', '_'}, {0x0D, '=', '+'},
        {0x1A, '[', '{'}, {0x1B, ']', '}'}, {0x27, ';', ':'}, {0x28, '\'', '"'},
        {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x33, ',', '<'}, {0x34, '.', '>'},
        {0x35, '/', '?'},
    };
    for (const CharKey& k : chars)
        pair(k.code, uint16_t(0x0600 | k.plain), uint16_t(0x0600 | k.shifted));

    struct LetterRow { int first; const char* letters; };
    constexpr LetterRow rows[] = {{0x10, "qwertyuiop"}, {0x1E, "asdfghjkl"}, {0x2C, "zxcvbnm"}};
    for (const LetterRow& r : rows)
        for (int i = 0; r.letters[i]; i++) {
            char c = r.letters[i];
            // The values for q are 0x8671 and 0x8651. Neither has the Shift bit, as the capital
            // already shows it.
            pair(r.first + i, uint16_t(0x8600 | c), uint16_t(0x8600 | (c - 'a' + 'A')));
        }

    both(0x37, 0x262A);
    pair(0x4A, 0x262D, 0x362D);
    pair(0x4E, 0x262B, 0x362B);

    struct PadKey { int code; char ch; };
    constexpr PadKey pad[] = {
        {0x47, '7'}, {0x48, '8'}, {0x49, '9'}, {0x4B, '4'}, {0x4C, '5'}, {0x4D, '6'},
        {0x4F, '1'}, {0x50, '2'}, {0x51, '3'}, {0x52, '0'}, {0x53, '.'},
    };
    for (const PadKey& k : pad)
        pair(k.code, uint16_t(0x6600 | k.ch), uint16_t(0x7600 | k.ch));

    both(0x9C, 0x260D);
    both(0xB5, 0x262F);
    return t;
}

// Held bit of a modifier key, 0 for any other code.
uint32_t held_bit(uint8_t code)
{
    switch (code) {
    case 0x2A: return KBM_LSHIFT;
    case 0x36: return KBM_RSHIFT;
    case 0x1D: return KBM_CTRL;
    case 0x9D: return KBM_RCTRL;
    case 0x38: return KBM_ALT;
    case 0xB8: return KBM_RALT;
    default: return 0;
    }
}

uint32_t lock_bit(uint8_t code)
{
    switch (code) {
    case 0x3A: return KBM_CAPS;
    case 0x45: return KBM_NUM;
    case 0x46: return KBM_SCROLL;
    default: return 0;
    }
}

}  // namespace

constinit const std::array<kb_cnv_entry, KB_CNV_CODES> kb_cnv_table = make_cnv_table();

uint32_t kb_mod_state;

int kb_cook_real(kbs_event ev, uint16_t* cooked, uint8_t* is_char, uint32_t flags)
{
    const uint8_t code = ev.code;
    // The table stops at 0xDF; nothing real sends higher codes, so they cook
    // to nothing rather than read past it.
    if (code >= KB_CNV_CODES) {
        *cooked = 0;
        *is_char = 0;
        return 0;
    }

    const kb_cnv_entry& e = kb_cnv_table[code];
    bool shift = (kb_mod_state & (KBM_LSHIFT | KBM_RSHIFT)) != 0;
    const bool caps = (kb_mod_state & KBM_CAPS) && (e.plain & KB_CNV_CAPS);
    bool ralt_mapped = false;
    uint16_t value;
    if (flags == 0) {
        if ((kb_mod_state & KBM_RALT) && e.ralt != 0) {
            value = e.ralt;
            ralt_mapped = true;
        } else {
            // Shift and Caps Lock cancel out, so both together give the plain letter.
            value = (shift != caps) ? e.shifted : e.plain;
        }
    } else {
        // Raw cooking skips the table's value: the code stays a scan code, with Ctrl, Alt and
        // Shift allowed.
        value = uint16_t(0x1E00 | code);
        shift = shift != caps;
    }

    // Keeps the low byte, KB_FLAG_SPECIAL and KB_FLAG_2ND. The modifier bits in value are only
    // permissions, and are set below if the modifier is held: pressing q with Ctrl turns 0x8671
    // into 0x0071, then 0x0371.
    uint16_t out = value & 0x28FF;
    uint8_t character = 0;

    const uint32_t old_locks = kb_mod_state & KBM_LOCKS;
    if (uint32_t held = held_bit(code)) {
        if (ev.down)
            kb_mod_state |= held;
        else
            kb_mod_state &= ~held;
    } else if (uint32_t lock = lock_bit(code)) {
        // Locks flip on the press alone; the release leaves them.
        if (ev.down)
            kb_mod_state ^= lock;
    } else if (code != 0x7A) {
        character = 1;
    }
    if ((kb_mod_state & KBM_LOCKS) != old_locks)
        KbSetLeds();

    if (character) {
        // Only the key code is replaced here; the modifier permissions still come from value. Pad
        // 7 pressed with Num Lock off gives 0x0947.
        if ((value & KB_CNV_NUMLOCK) && !(kb_mod_state & KBM_NUM))
            out = uint16_t(code | KB_FLAG_SPECIAL);
        if (ev.down)
            out |= KB_FLAG_DOWN;
        if ((value & KB_FLAG_CTRL) && (kb_mod_state & (KBM_CTRL | KBM_RCTRL)))
            out |= KB_FLAG_CTRL;
        // A right Alt that chose the character is not reported as Alt as well.
        if ((value & KB_FLAG_ALT) &&
            ((kb_mod_state & KBM_ALT) || ((kb_mod_state & KBM_RALT) && !ralt_mapped)))
            out |= KB_FLAG_ALT;
        if ((value & KB_FLAG_SHIFT) && shift)
            out |= KB_FLAG_SHIFT;
    }

    *cooked = out;
    *is_char = character;
    return 0;
}

// Answers 0 for modifier and lock keys too, but *cooked is written then. The release of other keys
// counts as a character, without KB_FLAG_DOWN.
uint8_t kb_get_cooked(uint16_t* cooked)
{
    kbs_event ev = KbQueuePop();
    if (ev.code == KBC_NONE && ev.down == 0)
        return 0;
    uint8_t is_char = 0;
    kb_cook_real(ev, cooked, &is_char, 0);
    return is_char;
}
