// Keyboard layer: the ring of raw key events filled by the shell, and the
// cooker that turns them into cooked key codes.
#pragma once

#include <array>
#include <cstdint>

// One raw key event: a set-1 scan code and 1 pressed / 0 released.
// {0xFF, 0} means "no event".
struct kbs_event {
    uint8_t code;
    uint8_t down;
};
static_assert(sizeof(kbs_event) == 2, "kbs_event is two bytes");

inline constexpr uint8_t KBC_NONE = 0xFF;

// Cooked key code bits.
inline constexpr uint16_t KB_FLAG_DOWN = 0x0100;
inline constexpr uint16_t KB_FLAG_CTRL = 0x0200;
inline constexpr uint16_t KB_FLAG_ALT = 0x0400;
inline constexpr uint16_t KB_FLAG_SPECIAL = 0x0800;  // bits 0-7 are a scan code
inline constexpr uint16_t KB_FLAG_SHIFT = 0x1000;
inline constexpr uint16_t KB_FLAG_2ND = 0x2000;      // number pad or extended key

// Conversion-table value bits beyond the cooked ones.
inline constexpr uint16_t KB_CNV_NUMLOCK = 0x4000;  // a scan code while Num Lock is off
inline constexpr uint16_t KB_CNV_CAPS = 0x8000;     // Caps Lock applies (plain column)

// kb_mod_state bits.
inline constexpr uint32_t KBM_SCROLL = 0x01;
inline constexpr uint32_t KBM_NUM = 0x02;
inline constexpr uint32_t KBM_CAPS = 0x04;
inline constexpr uint32_t KBM_LSHIFT = 0x08;
inline constexpr uint32_t KBM_RSHIFT = 0x10;
inline constexpr uint32_t KBM_CTRL = 0x20;
inline constexpr uint32_t KBM_RCTRL = 0x40;
inline constexpr uint32_t KBM_ALT = 0x80;
inline constexpr uint32_t KBM_RALT = 0x100;
inline constexpr uint32_t KBM_LOCKS = KBM_SCROLL | KBM_NUM | KBM_CAPS;

struct kb_cnv_entry {
    uint16_t plain;
    uint16_t shifted;
    uint16_t ralt;
};

inline constexpr int KB_CNV_CODES = 0xE0;
extern const std::array<kb_cnv_entry, KB_CNV_CODES> kb_cnv_table;

// The cooker's own modifier state; nothing resets it.
extern uint32_t kb_mod_state;

// The last event taken out by KbQueuePeek or KbQueuePop.
extern kbs_event kbLastEvent;

// Ring of 64 slots, holding at most 63 events.
int KbQueuePush(kbs_event ev);  // 1, or 0 when full (dropped)
kbs_event KbQueuePeek();
kbs_event KbQueuePop();
void KbQueueFlush();
void kb_flush();  // same as KbQueueFlush

// Cooks ev into *cooked and *is_char; flags non-zero cooks raw. Answers 0.
int kb_cook_real(kbs_event ev, uint16_t* cooked, uint8_t* is_char, uint32_t flags);
// Pops and cooks one event; answers the is-character byte, 0 (and *cooked
// untouched) when the ring was empty.
uint8_t kb_get_cooked(uint16_t* cooked);

// Hardware routines: nothing to do on this platform.
typedef void (*KbKeyModeHandler)(kbs_event ev);
bool KbKeyHeld(uint8_t code);
void KbSetKeyMode(uint8_t code, int mode, KbKeyModeHandler handler);
void KbReadPrepare();
int KbSetLeds();
int kb_startup();
int kb_shutdown();
