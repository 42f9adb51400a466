/*
 * Checks how key events become cooked 16-bit keys. kb_cook_real turns one scan code and its up or
 * down state into a key under kb_mod_state, which it also updates, and kb_get_cooked does the same
 * for the oldest event in the ring that KbQueuePush fills. The ring and the modifier state are
 * global, so the fixture clears both before each test. Order matters: a Shift press changes how
 * the keys after it cook until its release.
 */
#include "kb.h"

#include <gtest/gtest.h>

namespace {

class KbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KbQueueFlush();
        kb_mod_state = 0;
    }
};

// One key under given modifiers. In the rows below the low byte of cooked is a character, or the
// scan code when 0x0800 is set; 0x0100 marks a press of a key with is_char set, 0x0200 Ctrl and
// 0x0400 Alt. Ctrl+Q is thus 0x0100 + 0x0200 + 0x71 = 0x0371. A flags value of 1 asks for the raw
// key, which keeps the scan code even for a letter.
struct CookCase {
    const char* what;
    uint32_t mods;
    uint8_t code;
    uint8_t down;
    uint32_t flags;
    uint16_t cooked;
    uint8_t is_char;
};

// A Shift used up by the character is not reported again: Shift+a is 0x0141, while Shift+Tab keeps
// the 0x1000 bit and gives 0x1109. Caps Lock cancels Shift for a letter (0x0161) but not for a
// digit, where Shift+1 still gives 0x21.
constexpr CookCase kCookCases[] = {
    {"Shift+a", KBM_LSHIFT, 0x1E, 1, 0, 0x0141, 1},
    {"Shift+Tab", KBM_LSHIFT, 0x0F, 1, 0, 0x1109, 1},
    {"Ctrl+Q", KBM_CTRL, 0x10, 1, 0, 0x0371, 1},
    {"F1", 0, 0x3B, 1, 0, 0x093B, 1},
    {"Shift+F1", KBM_RSHIFT, 0x3B, 1, 0, 0x193B, 1},
    {"keypad 8, Num Lock off", 0, 0x48, 1, 0, 0x0948, 1},
    {"keypad 8, Num Lock on", KBM_NUM, 0x48, 1, 0, 0x2138, 1},
    {"Shift+keypad 8, Num Lock on", KBM_NUM | KBM_LSHIFT, 0x48, 1, 0, 0x3138, 1},
    {"Caps+Shift+a", KBM_CAPS | KBM_LSHIFT, 0x1E, 1, 0, 0x0161, 1},
    {"Caps+Shift+1", KBM_CAPS | KBM_RSHIFT, 0x02, 1, 0, 0x0121, 1},
    {"Caps+a", KBM_CAPS, 0x1E, 1, 0, 0x0141, 1},
    {"keypad *", 0, 0x37, 1, 0, 0x212A, 1},
    {"Shift+keypad *", KBM_LSHIFT, 0x37, 1, 0, 0x212A, 1},
    {"Shift+keypad -", KBM_LSHIFT, 0x4A, 1, 0, 0x312D, 1},
    {"a released", 0, 0x1E, 0, 0, 0x0061, 1},
    {"Shift+' gives the double quote", KBM_LSHIFT, 0x28, 1, 0, 0x0122, 1},
    {"Alt+x", KBM_ALT, 0x2D, 1, 0, 0x0578, 1},
    {"right Ctrl counts as Ctrl", KBM_RCTRL, 0x10, 1, 0, 0x0371, 1},
    {"right Alt maps nothing, counts as Alt", KBM_RALT, 0x2D, 1, 0, 0x0578, 1},
    {"Ctrl+Shift+Enter", KBM_CTRL | KBM_LSHIFT, 0x1C, 1, 0, 0x030D, 1},
    {"extended keypad Enter", 0, 0x9C, 1, 0, 0x210D, 1},
    {"extended arrow up", 0, 0xC8, 1, 0, 0x2948, 1},
    {"raw Shift+a", KBM_LSHIFT, 0x1E, 1, 1, 0x191E, 1},
    {"raw Caps+Shift+a", KBM_CAPS | KBM_LSHIFT, 0x1E, 1, 1, 0x091E, 1},
    {"raw keypad 8, Num Lock on", KBM_NUM, 0x48, 1, 1, 0x0948, 1},
    {"left Shift itself", 0, 0x2A, 1, 0, 0x082A, 0},
    {"Caps Lock itself", 0, 0x3A, 1, 0, 0x083A, 0},
    {"code 0x7A is no key", KBM_CTRL, 0x7A, 1, 0, 0x087A, 0},
    {"code beyond the table", 0, 0xFF, 1, 0, 0x0000, 0},
};

TEST_F(KbTest, CookRealTable)
{
    for (const CookCase& c : kCookCases) {
        SCOPED_TRACE(c.what);
        // Set anew for each row, because cooking a modifier key changes it: the left Shift row
        // would otherwise leave Shift on.
        kb_mod_state = c.mods;
        // Odd starting values show that both outputs are written, even for code 0xFF, whose
        // expected key is 0.
        uint16_t cooked = 0xDEAD;
        uint8_t is_char = 0xEE;
        EXPECT_EQ(kb_cook_real({c.code, c.down}, &cooked, &is_char, c.flags), 0);
        EXPECT_EQ(cooked, c.cooked) << std::hex << cooked;
        EXPECT_EQ(is_char, c.is_char);
    }
}

struct ModCase {
    const char* what;
    uint32_t before;
    uint8_t code;
    uint8_t down;
    uint32_t after;
};

constexpr ModCase kModCases[] = {
    {"left Shift press", 0, 0x2A, 1, KBM_LSHIFT},
    {"left Shift release clears only its bit", KBM_LSHIFT | KBM_RSHIFT | KBM_CAPS, 0x2A, 0,
     KBM_RSHIFT | KBM_CAPS},
    {"right Shift press", 0, 0x36, 1, KBM_RSHIFT},
    {"Ctrl press", 0, 0x1D, 1, KBM_CTRL},
    {"Ctrl release", KBM_CTRL | KBM_ALT, 0x1D, 0, KBM_ALT},
    {"Alt press", 0, 0x38, 1, KBM_ALT},
    {"extended right Ctrl", 0, 0x9D, 1, KBM_RCTRL},
    {"extended right Alt", 0, 0xB8, 1, KBM_RALT},
    {"Caps Lock press turns it on", 0, 0x3A, 1, KBM_CAPS},
    {"Caps Lock press turns it off", KBM_CAPS | KBM_LSHIFT, 0x3A, 1, KBM_LSHIFT},
    {"Caps Lock release changes nothing", KBM_CAPS, 0x3A, 0, KBM_CAPS},
    {"Num Lock press", 0, 0x45, 1, KBM_NUM},
    {"Scroll Lock press", KBM_NUM, 0x46, 1, KBM_NUM | KBM_SCROLL},
    {"code 0x7A leaves the state", KBM_LSHIFT, 0x7A, 1, KBM_LSHIFT},
    {"a character key leaves the state", KBM_CTRL, 0x1E, 1, KBM_CTRL},
};

// Shift, Ctrl and Alt follow press and release, while Caps Lock flips on a press and ignores the
// release. The cooked outputs are not looked at here.
TEST_F(KbTest, ModifierState)
{
    for (const ModCase& c : kModCases) {
        SCOPED_TRACE(c.what);
        kb_mod_state = c.before;
        uint16_t cooked;
        uint8_t is_char;
        kb_cook_real({c.code, c.down}, &cooked, &is_char, 0);
        EXPECT_EQ(kb_mod_state, c.after);
    }
}

TEST_F(KbTest, ConversionTableEntries)
{
    struct Entry { uint8_t code; uint16_t plain, shifted; };
    constexpr Entry entries[] = {
        {0x00, 0x0000, 0x0000}, {0x01, 0x061B, 0x061B}, {0x0D, 0x063D, 0x062B},
        {0x1D, 0x1E1D, 0x1E1D}, {0x29, 0x0660, 0x067E}, {0x2B, 0x065C, 0x067C},
        {0x32, 0x866D, 0x864D}, {0x35, 0x062F, 0x063F}, {0x4E, 0x262B, 0x362B},
        {0x53, 0x662E, 0x762E}, {0x7F, 0x1E7F, 0x1E7F}, {0x80, 0x3E00, 0x3E00},
        {0x9C, 0x260D, 0x260D}, {0xB5, 0x262F, 0x262F}, {0xDF, 0x3E5F, 0x3E5F},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(::testing::Message() << "code 0x" << std::hex << int(e.code));
        EXPECT_EQ(kb_cnv_table[e.code].plain, e.plain);
        EXPECT_EQ(kb_cnv_table[e.code].shifted, e.shifted);
    }
    // No key has a right Alt character, in line with the row above where right Alt+x cooks just as
    // Alt+x does.
    for (const kb_cnv_entry& e : kb_cnv_table)
        EXPECT_EQ(e.ralt, 0);
}

TEST_F(KbTest, RingHoldsSixtyThree)
{
    for (int i = 0; i < 63; i++)
        ASSERT_EQ(KbQueuePush({uint8_t(i), 1}), 1) << i;
    // A full ring refuses the new event and keeps the old ones: the first 63 still come out in
    // order.
    EXPECT_EQ(KbQueuePush({0x40, 1}), 0);
    for (int i = 0; i < 63; i++)
        ASSERT_EQ(KbQueuePop().code, i);
    kbs_event e = KbQueuePop();
    EXPECT_EQ(e.code, 0xFF);
    EXPECT_EQ(e.down, 0);
}

TEST_F(KbTest, RingWrapsPeeksAndFlushes)
{
    // Walk the indices round the end of the ring several times.
    for (int i = 0; i < 200; i++) {
        // Codes run from 0 to 200, below the 0xFF that marks an empty ring. Two in and two out per
        // round make 400 pushes, far more than the 63 the ring holds.
        ASSERT_EQ(KbQueuePush({uint8_t(i), uint8_t(i & 1)}), 1);
        ASSERT_EQ(KbQueuePush({uint8_t(i + 1), 0}), 1);
        ASSERT_EQ(KbQueuePop().code, uint8_t(i));
        ASSERT_EQ(KbQueuePop().code, uint8_t(i + 1));
    }
    KbQueuePush({0x1E, 1});
    kbs_event p = KbQueuePeek();
    EXPECT_EQ(p.code, 0x1E);
    // The peek alone recorded this event: the last pop before it gave code 200.
    EXPECT_EQ(kbLastEvent.code, 0x1E);
    EXPECT_EQ(KbQueuePop().code, 0x1E);  // peek left it there

    KbQueuePush({0x10, 1});
    KbQueuePush({0x11, 1});
    KbQueueFlush();
    EXPECT_EQ(KbQueuePeek().code, 0xFF);
    KbQueuePush({0x10, 1});
    kb_flush();
    EXPECT_EQ(KbQueuePop().code, 0xFF);
    EXPECT_EQ(kbLastEvent.code, 0x1E);  // empty takes do not overwrite it
}

TEST_F(KbTest, GetCookedPopsThroughTheModifierState)
{
    uint16_t cooked = 0x1234;
    EXPECT_EQ(kb_get_cooked(&cooked), 0);
    EXPECT_EQ(cooked, 0x1234);  // untouched when empty

    KbQueuePush({0x2A, 1});  // left Shift down
    KbQueuePush({0x1E, 1});  // a down
    KbQueuePush({0x1E, 0});  // a up
    KbQueuePush({0x2A, 0});  // left Shift up
    KbQueuePush({0x1E, 1});

    // A modifier key answers 0, just as the empty ring does, but it writes its key.
    EXPECT_EQ(kb_get_cooked(&cooked), 0);
    EXPECT_EQ(cooked, 0x082A);
    EXPECT_EQ(kb_get_cooked(&cooked), 1);
    EXPECT_EQ(cooked, 0x0141);
    EXPECT_EQ(kb_get_cooked(&cooked), 1);  // a release is still a character
    // The 0x0100 press bit is gone, but the letter is still a capital because Shift is held until
    // the next event.
    EXPECT_EQ(cooked, 0x0041);
    EXPECT_EQ(kb_get_cooked(&cooked), 0);
    EXPECT_EQ(kb_mod_state, 0u);
    EXPECT_EQ(kb_get_cooked(&cooked), 1);
    EXPECT_EQ(cooked, 0x0161);
}

TEST(KbHardware, RoutinesDoNothing)
{
    EXPECT_FALSE(KbKeyHeld(0x1E));
    KbSetKeyMode(0x1E, 1, nullptr);
    KbReadPrepare();
    EXPECT_EQ(KbSetLeds(), -1);
    EXPECT_EQ(kb_startup(), 0);
    EXPECT_EQ(kb_shutdown(), 0);
    EXPECT_FALSE(KbKeyHeld(0x1E));
}

}  // namespace
