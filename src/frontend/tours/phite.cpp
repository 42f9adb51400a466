/*
 * Runs a two-figure fight and paints it into the pixels of a texture. phite_prepare keeps a copy
 * of the texture as found and holds the sprites; phite_tick then turns game time into whole steps
 * and redraws from that copy. A step counts the timer, moves the figures on every other turn and
 * settles contact, while a key only chooses the left figure's next move. The state is shared in
 * the one global phite, and PHITE_OFF makes stepping, drawing and keys do nothing before
 * phite_prepare succeeds and after phite_over.
 */
#include "phite.h"

#include <algorithm>
#include <cstring>

#include "2d.h"
#include "grio.h"
#include "loadscr.h"
#include "models.h"
#include "qzrand.h"

PhiteGame phite{};

namespace {

constexpr int kIdleMoves = 5;
constexpr int kKnockOutSteps = 50, kPlayerSteps = 300;
constexpr int kKnockOutStun = 10;
// Steps a frame may catch up at most (after a screen pushed over the
// front end, say); the rest are dropped.
constexpr int64_t kMostSteps = 15;
constexpr uint8_t kRed[3] = {255, 0, 0}, kWhite[3] = {255, 255, 255};

#define F(dx, dy, l, r, a, v) PhiteFrame{dx, dy, l, r, a, v}
#define END PhiteFrame{0, 0, PHITE_END, 0, 0, 0}

// Sprites: 0 standing, 1 guard or crouch, 2 striking.
const PhiteFrame m_idle[] = {F(0, 0, 0, 0, 0, 5), END};
const PhiteFrame m_ai_idle0[] = {F(0, 0, 0, 0, 0, 5), F(0, 0, 0, 0, 0, 5), F(0, 0, 0, 0, 0, 5), F(0, 0, 0, 0, 0, 5),
                                 END};
const PhiteFrame m_ai_idle1[] = {F(0, -1, 0, 0, 0, 5), F(0, 0, 0, 0, 0, 5), F(0, 1, 0, 0, 0, 5), F(0, 0, 0, 0, 0, 5),
                                 END};
const PhiteFrame m_ai_idle2[] = {F(1, 0, 0, 0, 0, 5), F(0, 0, 0, 0, 0, 5), F(-1, 0, 0, 0, 0, 5), F(0, 0, 0, 0, 0, 5),
                                 END};
const PhiteFrame m_ai_idle3[] = {F(0, 0, 1, 1, 0, 4), F(0, 0, 1, 1, 0, 4), F(0, 0, 1, 1, 0, 4), F(0, 0, 1, 1, 0, 4),
                                 END};
const PhiteFrame m_move_left[] = {F(-1, 0, 0, 0, 0, 5), F(-1, 0, 0, 0, 0, 5), F(-1, 0, 0, 0, 0, 5),
                                  F(-1, 0, 0, 0, 0, 5), END};
const PhiteFrame m_move_right[] = {F(1, 0, 0, 0, 0, 5), F(1, 0, 0, 0, 0, 5), F(1, 0, 0, 0, 0, 5), F(1, 0, 0, 0, 0, 5),
                                   END};
// The cover closes and opens again: against a kick's attack of 6 the eight frames take 7, 3, 1, 0,
// 0, 1, 3 and 7.
const PhiteFrame m_block[] = {F(0, 0, 0, 0, 0, 5), F(0, 0, 1, 1, 0, 2), F(0, 0, 1, 1, 0, 1), F(0, 0, 1, 1, 0, 0),
                              F(0, 0, 1, 1, 0, 0), F(0, 0, 1, 1, 0, 1), F(0, 0, 1, 1, 0, 2), F(0, 0, 0, 0, 0, 5),
                              END};
// A crouch, the rise, six steps in the air, the fall: 21 frames, back on
// the ground.
const PhiteFrame m_jump_up[] = {F(0, 0, 1, 1, 0, 5),  F(0, -3, 0, 0, 0, 5), F(0, -3, 0, 0, 0, 5), F(0, -2, 0, 0, 0, 5),
                                F(0, -2, 0, 0, 0, 5), F(0, -2, 0, 0, 0, 5), F(0, -1, 0, 0, 0, 5), F(0, -1, 0, 0, 0, 5),
                                F(0, 0, 0, 0, 0, 5),  F(0, 0, 0, 0, 0, 5),  F(0, 0, 0, 0, 0, 5),  F(0, 0, 0, 0, 0, 5),
                                F(0, 0, 0, 0, 0, 5),  F(0, 0, 0, 0, 0, 5),  F(0, 1, 0, 0, 0, 5),  F(0, 1, 0, 0, 0, 5),
                                F(0, 2, 0, 0, 0, 5),  F(0, 2, 0, 0, 0, 5),  F(0, 2, 0, 0, 0, 5),  F(0, 3, 0, 0, 0, 5),
                                F(0, 3, 0, 0, 0, 5),  END};
// Two frames strike with attack 4. The pull back after them has vulnerable 9, so a punch that
// misses can be answered by another for 9 * 4 >> 2 = 9 instead of 5.
const PhiteFrame m_punch[] = {F(0, 0, 0, 0, 0, 5), F(1, 0, 0, 0, 0, 6),  F(0, 0, 0, 0, 0, 7), F(1, 0, 0, 0, 0, 5),
                              F(0, 0, 2, 0, 4, 3), F(0, 0, 2, 1, 4, 2),  F(-1, 0, 2, 2, 0, 2), F(0, 0, 0, 0, 0, 9),
                              F(0, 0, 0, 0, 0, 7), F(0, 0, 0, 0, 0, 5), END};
const PhiteFrame m_kick[] = {F(0, 0, 0, 0, 0, 5), F(0, 0, 1, 1, 0, 6),  F(1, 0, 1, 1, 0, 7), F(0, 0, 2, 2, 6, 3),
                             F(0, 0, 2, 2, 6, 3), F(-1, 0, 1, 1, 0, 6), F(0, 0, 0, 0, 0, 5), END};
// Started from a jump's crouch: the whole rise, the blow at the top, the fall.
const PhiteFrame m_jump_punch[] = {F(0, -3, 1, 1, 0, 5), F(0, -3, 1, 1, 0, 5), F(0, -2, 1, 1, 0, 5),
                                   F(0, -2, 1, 1, 0, 5), F(0, -2, 1, 1, 0, 5), F(0, -1, 1, 1, 0, 5),
                                   F(0, -1, 1, 1, 0, 5), F(1, 0, 2, 2, 5, 3),  F(0, 0, 2, 2, 5, 3),
                                   F(-1, 0, 2, 2, 0, 4), F(0, 1, 0, 0, 0, 5),  F(0, 1, 0, 0, 0, 5),
                                   F(0, 2, 0, 0, 0, 5),  F(0, 2, 0, 0, 0, 5),  F(0, 2, 0, 0, 0, 5),
                                   F(0, 3, 0, 0, 0, 5),  F(0, 3, 0, 0, 0, 5),  END};
// Rises 3 + 3 + 2 + 2 + 2 + 1 + 1 = 14 rows and falls the same 14, so it ends on the row it began
// on; the two sums must stay equal.
const PhiteFrame m_jump_kick[] = {F(0, -3, 1, 1, 0, 5), F(0, -3, 1, 1, 0, 5), F(0, -2, 1, 1, 0, 5),
                                  F(0, -2, 1, 1, 0, 5), F(0, -2, 1, 1, 0, 5), F(0, -1, 1, 1, 0, 5),
                                  F(0, -1, 1, 1, 0, 5), F(1, 0, 2, 2, 7, 3),  F(0, 0, 2, 2, 7, 3),
                                  F(-1, 0, 2, 2, 0, 4), F(0, 1, 0, 0, 0, 6),  F(0, 1, 0, 0, 0, 6),
                                  F(0, 2, 0, 0, 0, 6),  F(0, 2, 0, 0, 0, 6),  F(0, 2, 0, 0, 0, 6),
                                  F(0, 3, 0, 0, 0, 6),  F(0, 3, 0, 0, 0, 6),  END};
#undef F
#undef END

bool sprites_locked = false;

const PhiteFrame& frame_of(const PhiteGuy& g) { return move[g.pose][g.posecount]; }

void start_move(PhiteGuy& g, int m) {
  g.pose = m;
  g.posecount = 0;
}

// The computer's next move for a figure whose opponent is the other.
int computer_move(const PhiteGuy& other) {
  // About half the time an opponent in a pose up to PHITE_BLOCK, neither striking nor jumping, is
  // met with one of the first five moves, the idle ones. Otherwise the pick is among all thirteen.
  if ((qz_rand() & 1) && other.pose <= PHITE_BLOCK) return (qz_rand() >> 2) % kIdleMoves;
  return (qz_rand() >> 2) % PHITE_MOVES;
}

void move_guy(int i) {
  PhiteGuy& g = phite.guys[i];
  const int back = i == 0 ? -1 : 1;
  // A stunned figure plays no frames: it slides back one pixel and drops one row a move, and the
  // last stunned move sets it idle on the ground, whatever height is left.
  if (g.ouch > 0) {
    g.ouch--;
    g.x = std::clamp(g.x + back, PHITE_X_MIN, PHITE_X_MAX);
    if (g.y < PHITE_Y_MAX) g.y++;
    if (g.ouch == 0) {
      start_move(g, PHITE_IDLE);
      g.y = PHITE_GROUND;
    }
    return;
  }
  const PhiteFrame& f = frame_of(g);
  g.x = std::clamp(g.x + (i == 0 ? f.dx : -f.dx), PHITE_X_MIN, PHITE_X_MAX);
  g.y = std::clamp(g.y + f.dy, PHITE_Y_MIN, PHITE_Y_MAX);
  g.posecount++;
  if (move[g.pose][g.posecount].left != PHITE_END) return;
  if (i == 0 && phite.state == PHITE_PLAYER)
    start_move(g, PHITE_IDLE);
  else
    start_move(g, computer_move(phite.guys[1 - i]));
}

void draw_guy(int i) {
  const PhiteGuy& g = phite.guys[i];
  if (g.health == 0) return;
  const PhiteFrame& f = frame_of(g);
  const unsigned item = i == 0 ? f.left : 3u + f.right;
  GrioFrame s;
  if (!grio_get_frame(MKREF(PHITE_SPRITES, item), &s)) return;
  s.bm.flags |= BMF_TRANS;
  grd_canvas_table->bitmap[2 * s.bm.type + 1](&s.bm, short(g.x + s.x), short(g.y + s.y));
}

void draw_bar(int i) {
  const int start = PHITE_BAR[i][0], end = PHITE_BAR[i][1];
  // Health 50 on the left bar gives 3 + 50 * 23 / 100 = 14: columns 3 to 13 are red, 14 to 25
  // white. Below health 5 the division leaves no red at all.
  const int mid = start + phite.guys[i].health * (end - start) / 100;
  for (int x = start; x < end; x++)
    grd_canvas_table->set_pixel(x < mid ? phite.red : phite.white, short(x), short(PHITE_BAR_ROW));
}

void release_sprites() {
  if (!sprites_locked) return;
  ResUnlockData(PHITE_SPRITES);
  ResDropData(PHITE_SPRITES);
  sprites_locked = false;
}

}  // namespace

const PhiteFrame* const move[PHITE_MOVES] = {m_idle,      m_ai_idle0,  m_ai_idle1, m_ai_idle2, m_ai_idle3,
                                             m_move_left, m_move_right, m_block,   m_jump_up,  m_punch,
                                             m_kick,      m_jump_punch, m_jump_kick};

void reset_guys() {
  for (int i = 0; i < 2; i++) {
    PhiteGuy& g = phite.guys[i];
    // Only a figure at zero health is set up afresh; a winner keeps its health and place.
    if (g.health != 0) continue;
    start_move(g, PHITE_IDLE);
    g.health = 100;
    g.y = PHITE_GROUND;
    const int w = phite.screen ? phite.screen->w : 64;
    g.x = i == 0 ? 8 : w - 35;
  }
}

void phite_prepare(const uint8_t* palette, int) {
  if (phite.state != PHITE_OFF) return;
  grs_bitmap* screen = model_texture(PHITE_SCREEN);
  if (!screen || !screen->bits) return;
  // The palette reference must be there whole, and six sprites.
  if (!ResIsCompound(PHITE_PALETTE) || RefItemCount(PHITE_PALETTE) < 1 || !ResIsCompound(PHITE_SPRITES) ||
      RefItemCount(PHITE_SPRITES) < 6)
    return;
  const bool translated = grio_preload_and_clut_compound_image_res_palref(PHITE_SPRITES, MKREF(PHITE_PALETTE, 0));
  // Read from the resource's lock count and not from the result, so that a translation that failed
  // with the lock held is still released below.
  sprites_locked = ResIsCompound(PHITE_SPRITES) && gResDesc[PHITE_SPRITES].lock > 0;
  if (!translated) {
    release_sprites();
    return;
  }
  phite.screen = screen;
  const size_t bytes = size_t(screen->row) * size_t(screen->h);
  phite.background.assign(screen->bits, screen->bits + bytes);
  // Zero health, with timer 0 in PHITE_NEW_BOUT, makes the first step set up both figures through
  // reset_guys.
  for (PhiteGuy& g : phite.guys) g = PhiteGuy{};
  phite.state = PHITE_NEW_BOUT;
  phite.timer = 0;
  phite.engaged = 0;
  phite.key_allowed = 0;
  phite.half = 0;
  phite.red = uint8_t(palette ? find_fitting_color_pal(kRed, palette) : find_fitting_color(kRed));
  phite.white = uint8_t(palette ? find_fitting_color_pal(kWhite, palette) : find_fitting_color(kWhite));
  phite.origin = sys_timer_seconds();
  phite.steps = 0;
}

void phite_over() {
  phite.state = PHITE_OFF;
  phite.key_allowed = 0;
  phite.screen = nullptr;
  std::vector<uint8_t>().swap(phite.background);
  release_sprites();
}

void phite_tick() {
  if (phite.state == PHITE_OFF) return;
  const GameTime since = sys_timer_seconds() - phite.origin;
  // Counted from the origin and not from the last frame, so fractions of a step are not lost: 1.5
  // s is 98304, and 98304 * 30 >> 16 = 45 steps.
  const int64_t due = since > 0 ? int64_t((uint64_t(since) * PHITE_STEPS_PER_SECOND) >> 16) : 0;
  if (due - phite.steps > kMostSteps) phite.steps = due - kMostSteps;
  for (; phite.steps < due; phite.steps++) phite_step();
  phite_draw();
}

void phite_step() {
  if (phite.state == PHITE_OFF) return;
  phite.key_allowed = 1;
  if (phite.timer > 0) {
    phite.timer--;
  } else {
    // The timer has run out on the knock-out pause or on the player's turn. engaged is set by a
    // key and cleared only in phite_prepare, so once somebody has played, later bouts open with
    // 300 steps for the player.
    if (phite.state == PHITE_NEW_BOUT) reset_guys();
    if (phite.engaged && phite.state == PHITE_NEW_BOUT) {
      phite.state = PHITE_PLAYER;
      phite.timer = kPlayerSteps;
    } else {
      phite.state = PHITE_ATTRACT;
    }
  }
  phite.half ^= 1;
  if (phite.half) phite_move_guys();
  phite_contact();
}

void phite_move_guys() {
  move_guy(0);
  move_guy(1);
}

void phite_contact() {
  PhiteGuy& l = phite.guys[0];
  PhiteGuy& r = phite.guys[1];
  if (!(r.x - 13 < l.x)) return;
  // The stun set by a blow leads here on the following steps, so a striking frame, which lasts two
  // steps, hurts only once. Overlapping figures are pushed apart meanwhile, and move_guy brings x
  // back into its range.
  if (l.ouch > 0 || r.ouch > 0) {
    l.x--;
    r.x++;
    return;
  }
  const PhiteFrame& lf = frame_of(l);
  const PhiteFrame& rf = frame_of(r);
  // Both hurts are worked out before either is applied, so blows landing together both count. A
  // kick of 6 on a standing figure's 5 costs 30 >> 2 = 7.
  const int hurt[2] = {(lf.vulnerable * rf.attack) >> 2, (rf.vulnerable * lf.attack) >> 2};
  if (hurt[0] == 0 && hurt[1] == 0) return;
  for (int i = 0; i < 2; i++) {
    PhiteGuy& g = phite.guys[i];
    g.health -= hurt[i];
    if (g.health <= 0) {
      g.health = 0;
      phite.state = PHITE_NEW_BOUT;
      phite.timer = kKnockOutSteps;
    }
    g.ouch = hurt[i] ? hurt[i] / 4 + 3 : 0;
  }
  // Needs its own pass: the loop above writes each figure's stun and could overwrite the winner's.
  for (int i = 0; i < 2; i++)
    if (phite.guys[i].health == 0) phite.guys[1 - i].ouch = kKnockOutStun;
}

void phite_draw() {
  if (phite.state == PHITE_OFF || !phite.screen || !phite.screen->bits) return;
  grs_bitmap& bm = *phite.screen;
  std::memcpy(bm.bits, phite.background.data(), std::min(phite.background.size(), size_t(bm.row) * size_t(bm.h)));
  grs_canvas c;
  gr_make_canvas(&bm, &c);
  gr_push_canvas(&c);
  for (int i = 0; i < 2; i++) draw_guy(i);
  for (int i = 0; i < 2; i++) draw_bar(i);
  gr_pop_canvas();
  gr_close_canvas(&c);
}

void phite_process_key(int key) {
  if (!phite.key_allowed || phite.state == PHITE_NEW_BOUT || phite.state == PHITE_OFF) return;
  phite.engaged = 1;
  phite.state = PHITE_PLAYER;
  phite.timer = kPlayerSteps;
  PhiteGuy& g = phite.guys[0];
  // A move starts only from PHITE_IDLE itself, not from the computer's idle moves, so a first key
  // can take over the left figure yet start nothing while its current move runs. The key is spent
  // all the same.
  if (g.pose == PHITE_IDLE) {
    static const int kMoves[10] = {-1, PHITE_JUMP_UP, PHITE_MOVE_LEFT, PHITE_MOVE_RIGHT, PHITE_BLOCK, -1, -1, -1,
                                   PHITE_PUNCH, PHITE_KICK};
    if (key >= 1 && key <= 9 && kMoves[key] >= 0) start_move(g, kMoves[key]);
  } else if (g.pose == PHITE_JUMP_UP && g.posecount <= 1) {
    // posecount up to 1 means that no rising frame has been applied yet. Later on, the new move's
    // full rise would be added to the part already climbed.
    if (key == 8) start_move(g, PHITE_JUMP_PUNCH);
    if (key == 9) start_move(g, PHITE_JUMP_KICK);
  }
  phite.key_allowed = 0;
}

bool phite_hotkey(uint16_t, uint32_t, void* data) {
  phite_process_key(int(reinterpret_cast<intptr_t>(data)));
  return true;
}
