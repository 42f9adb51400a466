// The instructor talks: each talking state plays one recorded speech and
// writes its text on the notepad, then keeps the state busy until the
// speech is over and a pause has passed. What it says depends on the lesson
// and on the pilot's level in it, which the pilot log keeps as a best score
// per lesson and which can rise during a flight. Here too are the step
// speech of the scripts, the wrap-up after each scored attempt with its
// promotion, and the pilot's birthday.
#include <cctype>
#include <cstring>
#include <ctime>

#include "config.h"
#include "inputvars.h"
#include "instrsvc.h"
#include "instrtab.h"
#include "instructor.h"
#include "physics.h"
#include "pilotdata.h"
#include "pilotlog.h"
#include "prefs.h"
#include "qzrand.h"

int curr_tip_n = -1;
int last_genwrap = -1;
SpecialDate spec_dates[3] = {{22, 0, 0, 0, 0}, {12, 25, 1, 0, 0}, {1, 1, 2, 0, 0}};

namespace {

void local_today(int* month, int* day) {
  const time_t t = time(nullptr);
  struct tm tm {};
  if (!localtime_r(&t, &tm)) {
    *month = *day = 0;
    return;
  }
  *month = tm.tm_mon + 1;
  *day = tm.tm_mday;
}

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
Fixpoint seconds(int s) { return Fixpoint::from_int(s); }

// Variant r of a speech or a text; none stays none.
uint16_t plus(uint16_t id, int r) { return id ? uint16_t(id + r) : 0; }
Ref plus(Ref text, int r) { return text ? text + Ref(r) : 0; }

// A stored best score as a level: -1 never flown, 0 novice, 1 student from
// 65, 2 master from 80.
signed char level_of(int16_t score) {
  if (score == 0) return -1;
  return static_cast<signed char>((score >= 65) + (score >= 80));
}

// The first experience entry of the log in use, read into e.
int first_experience(PilotLog& log, PilotLogEntry& e) {
  const int i = log.first_record(LOG_EXPERIENCE);
  return i >= 0 && log.read_entry(e, i) ? i : -1;
}

int16_t stored_score(const PilotLogEntry& e, int lesson) { return int16_t(experience_of(e, lesson)); }

const uint16_t* const tips_ids[3] = {nov_tips_base_ids, stu_tips_base_ids, mas_tips_base_ids};
const Ref* const tips_texts[3] = {nov_tips_text, stu_tips_text, mas_tips_text};

constexpr int kDaysIn[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr char kMonths[] = "janfebmaraprmayjunjulaugsepoctnovdec";
// A number read from the text stops growing here.
constexpr int kNumberCap = 100000;

bool month_day(int m, int d) { return m >= 1 && m <= 12 && d >= 1 && d <= kDaysIn[m]; }

}  // namespace

void (*instructor_today)(int* month, int* day) = local_today;
int (*instructor_rand)() = qz_rand;

bool Instructor::speaks() const { return lesson_speaks(lesson_number); }

// --- the speech of a state ----------------------------------------------

int Instructor::audio_comment(uint16_t id, signed char variants, signed char delay, Fixpoint elapsed, Ref text,
                              unsigned char stop) {
  if (!speaks() || id == 0) return 0;
  if (state != last_speech_state) {
    last_speech_state = state;
    talk_end = kZero;
    const int r = variants > 0 ? instructor_rand() % variants : 0;
    if (stop) instructor_services.speech_stop();
    if (instructor_services.speech_play(uint16_t(id + r)) && text) instructor_services.notepad_write(text + Ref(r));
    return 1;
  }
  if (delay < 0) return 0;
  if (instructor_services.speech_talking()) return 1;
  if (talk_end == kZero) talk_end = elapsed + seconds(delay);
  return elapsed > talk_end ? 0 : 1;
}

void Instructor::boredom_comment() { instructor_services.notepad_write(itext::boredom + Ref(instructor_rand() % 11)); }

// --- the talking states ----------------------------------------------------

int Instructor::check_special_comment(Fixpoint elapsed) {
  if (!speaks()) return 0;
  if (state != last_speech_state) {
    PilotData data;
    read_pilot_data(data);
    birth_date(data.line[0], &spec_dates[0].month, &spec_dates[0].day);
  }
  int month = 0, day = 0;
  instructor_today(&month, &day);
  for (SpecialDate& d : spec_dates) {
    if (d.month != month || d.day != day || d.said) continue;
    const int busy =
        audio_comment(uint16_t(speech::special_date + d.remark), 0, 1, elapsed, itext::special_date + Ref(d.remark), 0);
    if (!busy) d.said = 1;
    return busy;
  }
  return 0;
}

int Instructor::begin_lesson_comment(Fixpoint elapsed) {
  const int l = lesson_number;
  if (get_pref(Pref::instructor_arrows) && l != 3 && l != 34) instructor_services.arrow_enable(2);
  if (!speaks()) return 0;
  // Returning pilots hear one of three other introductions.
  const int busy = experience == -1 ? audio_comment(intro_ids[l], 0, 2, elapsed, intro_text[l], 1)
                                    : audio_comment(plus(intro_ids[l], 1), 3, 2, elapsed, plus(intro_text[l], 1), 1);
  if (!busy) maneuver_count = 0;
  return busy;
}

// Whether a prerequisite is still to fly is asked on entering the state
// only; afterwards the speech runs its course.
int Instructor::check_easy_comment(Fixpoint elapsed) {
  if (!speaks()) return 0;
  const int l = lesson_number;
  if (state != last_speech_state && !(experience <= 1 && need_easier_lesson())) return 0;
  return audio_comment(easier_base_ids[l], 0, 1, elapsed, easier_text[l], 0);
}

int Instructor::check_demo_comment(Fixpoint elapsed) {
  const int l = lesson_number;
  if (!speaks() || crd_incrash || !demo_ids[l] || experience != -1) return 0;
  if (instructor_services.speech_talking()) return 1;
  if (audio_comment(demo_ids[l], 0, 0, elapsed, demo_text[l], 0)) return 1;
  set_part(istate::demo_start, lesson->now);
  experience = 0;
  return 1;
}

int Instructor::tips_comment(Fixpoint elapsed) {
  if (!speaks() || experience < 0 || experience > 2) return 0;
  const int l = lesson_number;
  if (curr_tip_n == -1) {
    const int t = tip_variants(l, experience);
    if (t <= 3 && instructor_rand() % 4 >= t) return 0;
    curr_tip_n = t;
  }
  const int busy = audio_comment(tips_ids[experience][l], static_cast<signed char>(curr_tip_n), 1, elapsed,
                                 tips_texts[experience][l], 0);
  if (!busy) curr_tip_n = -1;
  return busy;
}

int Instructor::begin_maneuver_comment(Fixpoint) {
  offer = 0;
  lesson->init();
  clear_maneuver_memory();
  return 0;
}

int Instructor::do_end_check_comment(Fixpoint elapsed) {
  const int l = lesson_number;
  if (!speaks() && l != 2) return 0;
  if (state != last_speech_state) {
    if (instructor_services.speech_talking()) return 1;
    if (experience == 2) end_lesson_comment();
  }
  offer = 2;
  if (experience == 1 && l != 2) return audio_comment(speech::end_offer, 0, 3, elapsed, itext::end_offer, 0);
  return 0;
}

int Instructor::suggest_demo_maneuver_comment(Fixpoint elapsed) {
  if (!speaks()) return 0;
  if (maneuver_count - count_at_last_suggestion < 3 || last_maneuver_score >= 60) return 0;
  const int l = lesson_number;
  int busy = 0;
  if (instructor_rand() % 100 < 25 && need_easier_lesson()) {
    if (instructor_rand() % 100 < 50) busy = audio_comment(plus(easier_base_ids[l], 1), 0, 1, elapsed, 0, 0);
  } else {
    offer = 1;
    busy = audio_comment(speech::suggest_demo, 0, 4, elapsed, itext::suggest_demo, 0);
  }
  if (!busy) count_at_last_suggestion = maneuver_count - 1;
  return busy;
}

int Instructor::end_demo_maneuver_comment(Fixpoint elapsed) {
  const int l = lesson_number;
  return audio_comment(finish_dem_ids[l], finish_demo_nums[l], 1, elapsed, finish_text[l], 0);
}

// --- after each scored attempt ---------------------------------------------

int Instructor::audio_end_maneuver_comment() {
  if (CfgKeyExists(FULL_MARKS_KEY)) maneuver_score = 100;
  const int score = maneuver_score;
  const int level = experience < -1 ? -1 : experience > 2 ? 2 : experience;
  int w = level == -1 ? 0 : 3 * level;
  if (score >= m_scores[level + 1]) w++;
  if (score >= h_scores[level + 1]) w++;

  // The last three scores, the oldest dropping out.
  int stored = 0;
  while (stored < 3 && last_scores[stored] != -1) stored++;
  if (stored == 3) {
    last_scores[0] = last_scores[1];
    last_scores[1] = last_scores[2];
    stored = 2;
  }
  last_scores[stored++] = score;
  if (lesson_score == -1) {
    lesson_score = score;
  } else {
    int sum = 0;
    for (int k = 0; k < stored; k++) sum += last_scores[k];
    lesson_score = sum / stored;
  }

  int promoted = 0;
  if (lesson_score >= 65 && stored >= 2 && score >= 65) {
    promoted = 1;
    if (lesson_score >= 80 && stored == 3 && score >= 80) promoted = 2;
  }

  const int l = lesson_number;
  if (!speaks()) {
    if (promoted > experience) {
      offer = 3;
      experience = static_cast<signed char>(promoted);
    }
    return 1;
  }
  instructor_services.speech_stop();
  if (promoted <= experience) {
    play_wrapup(w, l, experience);
    return 1;
  }
  offer = 3;
  if (promoted >= 1) {
    const int k = 2 - promoted;
    const uint16_t id = uint16_t(PROMOTION_SPEECH + 2 * l + k);
    // Lesson 33's ids are two of the fixed speeches: its promotion is
    // written only. A promotion without its speech still shows its text.
    bool write = true;
    if (l != 33 && ResInUse(id)) write = instructor_services.speech_play(id);
    if (write && promo_text[l]) instructor_services.notepad_write(promo_text[l] + Ref(k));
  } else {
    play_wrapup(w, l, promoted);
  }
  experience = static_cast<signed char>(promoted);
  return 1;
}

// A random byte is the generator's low eight bits.
void Instructor::play_wrapup(int w, int l, int level) {
  if (l < 0 || l >= LESSONS) return;
  if ((instructor_rand() & 0xFF) < 160) {
    if (wrap_ids[l] && instructor_services.speech_play(uint16_t(wrap_ids[l] + w)))
      instructor_services.notepad_write(wrap_text[l] + Ref(w));
    return;
  }
  int g;
  do {
    g = instructor_rand() % 5;
  } while (g == last_genwrap);
  last_genwrap = g;
  const int row = level < 0 ? 0 : level > 2 ? 2 : level;
  const int band = ((w % 3) + 3) % 3;
  const uint16_t id = genwrap_ids[row][band];
  if (id && instructor_services.speech_play(uint16_t(id + g)))
    instructor_services.notepad_write(genwrap_text[row][band] + Ref(g));
}

// --- the step speech of the script -----------------------------------------

void Lesson::audio_instructor_comment(int param) {
  if (last_spoken_step == step) return;
  const int flags = param >> 16, n = param & 0xFF;
  const bool tape = instructor_services.tape_playing();
  if ((flags & 1) && !tape) {
    step++;
    return;
  }
  const int l = lesson();
  uint16_t base = 0;
  Ref text = 0;
  if (l >= 0 && l < LESSONS) {
    if (tape) {
      base = dem_base_ids[l];
      text = demo_seg_text[l];
    } else if (instructor->experience == 0) {
      base = nov_seg_base_ids[l];
      text = nov_seg_text[l];
    } else if (instructor->experience == 1) {
      base = stu_seg_base_ids[l];
      text = stu_seg_text[l];
    }
  }
  if (base) {
    if (flags & 4) instructor_services.speech_stop();
    if (instructor_services.speech_play(uint16_t(base + n)) && text) instructor_services.notepad_write(text + Ref(n));
  }
  last_spoken_step = step;
  step++;
}

// --- experience --------------------------------------------------------------

// Only the first experience entry counts, so the level stays -1..2.
void Instructor::load_experience() {
  experience = 0;
  for (int& s : last_scores) s = -1;
  lesson_score = -1;
  DefaultPilotLog log;
  PilotLogEntry e;
  if (first_experience(*log, e) < 0) {
    log->make_record(LOG_EXPERIENCE);
    experience = -1;
  } else {
    experience = level_of(stored_score(e, lesson_number));
  }
  experience_at_start = experience;
}

// A new best stops at the level below the next one unless the pilot was
// promoted to it in this flight: 79 below master, 64 below student.
void Instructor::save_experience() {
  const int l = lesson_number;
  if (maneuver_count == 0 && l != 3 && l != 34) return;
  DefaultPilotLog log;
  int i = log->first_record(LOG_EXPERIENCE);
  for (int steps = log->entry_count(); i != -1 && steps-- > 0; i = log->next_record(i)) {
    PilotLogEntry e;
    if (!log->read_entry(e, i)) break;
    const int stored = stored_score(e, l);
    int v = stored;
    if (l == 3 || l == 34) {
      v = 99;
    } else if (lesson_score == -1) {
      v = 1;
    } else if (lesson_score > stored) {
      const int s = lesson_score;
      v = s >= 80 && experience < 2 ? 79 : s >= 65 && experience < 1 ? 64 : s;
    }
    put_experience(e, l, uint16_t(v));
    log->write_entry(e, i);
  }
}

bool Instructor::need_easier_lesson() {
  const int l = lesson_number;
  if (l < 0 || l >= LESSONS) return false;
  DefaultPilotLog log;
  PilotLogEntry e;
  if (first_experience(*log, e) < 0) return false;
  for (int p : prereqs[l])
    if (p >= 0 && stored_score(e, p) == 0) return true;
  return false;
}

void read_instructor_experience(int level[LESSONS]) {
  DefaultPilotLog log;
  PilotLogEntry e;
  const bool have = first_experience(*log, e) >= 0;
  for (int l = 0; l < LESSONS; l++) level[l] = have ? level_of(stored_score(e, l)) : -1;
}

// --- the birthday ---------------------------------------------------------------

// Up to three values: a month's name counts as its number (before a number
// read first); a year first is dropped, and so is a second of two values
// above 50 (a year). Month and day in either order. Every read stays in the
// text and a long number stops growing.
void birth_date(const char* text, int* month, int* day) {
  *month = 22;
  *day = 0;
  if (!text) return;
  int v[3] = {0, 0, 0}, n = 0;
  bool named = false;
  const char* p = text;
  while (*p && n < 3) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    if (!named && p[0] && p[1] && p[2]) {
      for (int m = 0; m < 12; m++) {
        if (tolower(uint8_t(p[0])) == kMonths[3 * m] && tolower(uint8_t(p[1])) == kMonths[3 * m + 1] &&
            tolower(uint8_t(p[2])) == kMonths[3 * m + 2]) {
          if (n == 1) {
            v[1] = v[0];
            v[0] = m + 1;
          } else {
            v[n] = m + 1;
          }
          n++;
          named = true;
          p += 3;
          break;
        }
      }
      if (n == 3) break;
    }
    while (*p && !isdigit(uint8_t(*p))) p++;
    if (!*p) break;
    int value = 0;
    for (; isdigit(uint8_t(*p)); p++)
      if (value < kNumberCap) value = value * 10 + (*p - '0');
    v[n++] = value;
  }
  if (n > 0 && v[0] > 50) {
    v[0] = v[1];
    v[1] = v[2];
    n--;
  }
  if (n == 2 && v[1] > 50) n--;
  if (n < 2) return;
  if (month_day(v[0], v[1])) {
    *month = v[0];
    *day = v[1];
  } else if (month_day(v[1], v[0])) {
    *month = v[1];
    *day = v[0];
  }
}
