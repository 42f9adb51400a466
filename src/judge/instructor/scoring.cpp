// Scoring: while the script runs, the corrections the comment routines ask
// for are averaged step by step; the closing step turns them, with the exit
// heading and height, into a score out of 100 shown as a mark out of ten,
// names the worst part of the figure, and keeps the lesson score. At the end
// of the flight the lesson remark goes into the pilot log, with the awards
// of a pilot who became a master.
#include <cstdlib>
#include <cstring>

#include "certif.h"
#include "dbg.h"
#include "font.h"
#include "instrsvc.h"
#include "instrtab.h"
#include "instructor.h"
#include "pelorglob.h"
#include "pelorstr.h"
#include "pelortext.h"
#include "physics.h"
#include "pilotlog.h"
#include "prefs.h"
#include "qzsprintf.h"

namespace {

constexpr Fixpoint kZero = Fixpoint::from_raw(0);
constexpr int kSegmentGroups = 32;
constexpr int kWorstAngle = 100, kWorstAltitude = 101;
constexpr int kRemarkSize = 128;  // the flight record's comment, terminated
constexpr uint32_t kGroupAward = 0x10000;
constexpr uint16_t kCertificateSound = 1244;
constexpr fix kFeetPerMetre = 0x347AE;  // 3.28

Fixpoint F(int v) { return Fixpoint::from_int(v); }
int whole(Fixpoint v) { return fix_int(v.raw()); }
int magnitude(int v) { return v < 0 ? -v : v; }

// A row value as a correction: its size, counted only above 3.0.
Fixpoint correction(int v) {
  const int m = v < 0 ? (v < -32767 ? 32767 : -v) : (v > 32767 ? 32767 : v);
  return m > 3 ? F(m) : kZero;
}

// A random reference of remark group k (0..5).
Ref remark_of(int k) {
  const Ref first = logstring_bases[k];
  const int n = int(logstring_bases[k + 1] - first);
  return first + Ref(instructor_rand() % n);
}

}  // namespace

// --- the running means ------------------------------------------------------

void Instructor::update_averages() {
  const int s = lesson->step;
  if (s < 0 || s >= LESSON_STEPS) return;
  const Fixpoint n = F(++step_samples);
  const Fixpoint a = correction(comments.value[2]), b = correction(comments.value[1]),
                 c = correction(comments.value[3]);
  step_error_a[s] += (a - step_error_a[s]) / n;
  step_error_b[s] += (b - step_error_b[s]) / n;
  step_error_c[s] += (c - step_error_c[s]) / n;
}

// --- the score ----------------------------------------------------------------

// The steps' errors weighted, up to but not including the last step; the
// worst segment group is the one whose weighted errors sum highest (ties to
// the higher group).
Fixpoint Instructor::score_error() {
  const int l = lesson_number;
  const LessonTables& t = lesson->tables;
  Fixpoint sums[kSegmentGroups];
  for (Fixpoint& s : sums) s = kZero;
  Fixpoint total = kZero, weights = kZero;
  int last = t.last_step[l];
  if (last > LESSON_STEPS) last = LESSON_STEPS;
  for (int i = 0; i < last; i++) {
    const Fixpoint f = t.weight[l][i] * (step_error_a[i] + step_error_b[i] + step_error_c[i]);
    const int g = t.segment[l][i];
    if (g >= 0 && g < kSegmentGroups) sums[g] += f;
    total += f;
    weights += t.weight[l][i];
  }
  for (int g = 0; g < kSegmentGroups; g++) {
    if (sums[g] != kZero && sums[g] >= worst_segment_error) {
      worst_segment = g;
      worst_segment_error = sums[g];
    }
  }
  if (weights <= kZero) {
    dbg_stream << "zero total weight! in lesson " << l;
    DbgStreamFlush(dbg_stream, DSEV_ERROR);
    return kZero;
  }
  worst_segment_error = worst_segment_error / weights;
  return total / weights;
}

namespace {

// The path's share: 100 less three times the error, at least 0, taken in
// 64 bits (a large error would wrap in 16.16).
Fixpoint path_points(Fixpoint e) {
  int64_t p = int64_t(100) * 65536 - 3 * int64_t(e.raw());
  if (p < 0) p = 0;
  return Fixpoint::from_raw(fix(p));
}

}  // namespace

void Instructor::score_maneuver(int angle) {
  score_angle(angle);
  if (maneuver_score == -1) {
    worst_segment = -1;
    worst_segment_error = kZero;
    const Fixpoint x = Fixpoint::from_raw(0xC000) * path_points(score_error());
    const int q = 4 * (magnitude(angle_error) < 25 ? magnitude(angle_error) : 25);
    const Fixpoint y = (F(100) - F(q)) / F(4);
    if (F(75) - x < F(25) - y) worst_segment = kWorstAngle;
    maneuver_score = whole(x + y);
  }
  score_shown();
}

void Instructor::score_maneuver(int angle, int altitude) {
  score_altitude(altitude);
  score_angle(angle);
  if (maneuver_score == -1) {
    worst_segment = -1;
    worst_segment_error = kZero;
    const Fixpoint x = Fixpoint::from_raw(0xC000) * path_points(score_error());
    const int f = (magnitude(altitude_error) < 250 ? magnitude(altitude_error) : 250) / 5;
    const int q = 2 * (magnitude(angle_error) < 25 ? magnitude(angle_error) : 25);
    const Fixpoint y = (F(100) - F(f + q)) / F(4);
    if (F(75) - x < F(25) - y) worst_segment = q < f ? kWorstAltitude : kWorstAngle;
    maneuver_score = whole(x + y);
  }
  score_shown();
}

// The attempt counted once, with its wrap-up; the mark on row 1, 87 as 8.7.
void Instructor::score_shown() {
  if (!lesson->result_flag) {
    lesson->result_flag = static_cast<unsigned char>(audio_end_maneuver_comment());
    maneuver_count++;
  }
  char text[ComStrVar::size];
  qz_checked_snprintf(text, sizeof text, get_temp_string(itext::score), "dd", maneuver_score / 10, maneuver_score % 10);
  say(1, text);
}

void error_line(char* out, size_t size, int error, int shown, const char* perfect, Ref under, Ref over) {
  if (error == 0)
    qz_checked_snprintf(out, size, perfect, "");
  else
    qz_checked_snprintf(out, size, get_temp_string(error < 0 ? under : over), "d", shown);
}

// The first error of an attempt is kept; the line shows the one given.
void Instructor::score_angle(int a) {
  if (angle_error == -9999) angle_error = a;
  char text[ComStrVar::size];
  error_line(text, sizeof text, a, magnitude(a), get_temp_string(itext::perfect_heading), itext::angle_under,
             itext::angle_over);
  say(3, text);
}

void Instructor::score_altitude(int m) {
  if (altitude_error == -9999) altitude_error = m;
  const int metres = m < -32767 ? -32767 : m > 32767 ? 32767 : m;
  const int feet = whole(F(metres) * Fixpoint::from_raw(kFeetPerMetre));
  char text[ComStrVar::size];
  error_line(text, sizeof text, m, magnitude(feet), get_temp_string(itext::perfect_altitude), itext::altitude_under,
             itext::altitude_over);
  say(2, text);
}

// --- the worst segment ------------------------------------------------------

// Lessons 0 and 2 never name one, nor does 34, which has no names.
int Instructor::worst_seg_comment(Fixpoint elapsed) {
  const int l = lesson_number;
  if (l == 0 || l == 2 || l < 0 || l >= LESSONS - 1 || worst_segment == -1) return 0;
  const Ref ref = worst_segment == kWorstAltitude ? itext::worst_altitude
                  : worst_segment == kWorstAngle  ? itext::worst_angle
                                                  : MKREF(itext::worst, unsigned(badseg_base[l] + worst_segment));
  char text[512] = "";
  get_string(ref, text, sizeof text);
  if (comment_canvas && textfont) {
    const int mode = cur_vid_mode >= 0 && cur_vid_mode < 4 ? cur_vid_mode : 0;
    const bool pad_left = get_pref(Pref::fullscreen) & 1;
    const int v = curPelorMode;
    int width = comment_canvas->bm.w - icomm_indent[mode];
    if ((v == 1 || v == 2 || v == 5) && pad_left) width -= d_indent[mode];
    if ((v == 1 || v == 2 || v == 3 || v == 5) && (instructor_services.notepad_up() || pad_left))
      width -= instructor_services.notepad_width();
    if (width > 0) gr_font_string_wrap(textfont, text, short(width > 32767 ? 32767 : width));
  }
  say(1, text);
  return elapsed < F(2) ? 1 : 0;
}

// --- the lesson's end ---------------------------------------------------------

int Instructor::end_lesson_comment() {
  instructor_services.arrow_disable();
  if (wrote_comment) {
    instructor_services.speech_stop();
    return 0;
  }
  wrote_comment = 1;
  save_experience();
  DefaultPilotLog log;
  FlightRecord flight;
  log->read_current(flight);
  const int lesson_flight = log->current_flight();
  const int l = lesson_number;
  const char* title = l >= 0 && l < LESSONS && lesson->title[l] ? lesson->title[l] : "";

  // The remark: its group by what the flight changed; lessons 3 and 34
  // have one of their own and count as group 0 for the awards.
  char remark[kRemarkSize];
  int group = 0;
  if (l == 3 || l == 34) {
    qz_checked_snprintf(remark, sizeof remark, get_temp_string(itext::demo_remark), "s", title);
  } else {
    group = maneuver_count == 0 ? 4 : experience == experience_at_start ? 0 : experience + 1;
    if (group < 0 || group > 4) group = 0;
    const Ref r = remark_of(group);
    if (maneuver_count) {
      qz_checked_snprintf(remark, sizeof remark, get_temp_string(r), "sdd", title, lesson_score / 10,
                          lesson_score % 10);
      const size_t n = strlen(remark);
      qz_checked_snprintf(remark + n, sizeof remark - n, get_temp_string(remark_of(5)), "ds", maneuver_count,
                          get_temp_string(maneuver_count == 1 ? itext::attempt : itext::attempts));
    } else {
      qz_checked_snprintf(remark, sizeof remark, get_temp_string(r), "s", title);
    }
  }
  if (crd_incrash) add_insult(remark, kRemarkSize, -1, -1);
  memset(flight.comment, 0, sizeof flight.comment);
  memcpy(flight.comment, remark, strnlen(remark, sizeof flight.comment - 1));
  flight.set_lesson(uint16_t(l));
  log->write_current(flight);

  // A new master earns the lesson's award, and the group's certificate with
  // its last lesson; lesson 3 its award on the first take-off. Lessons of no
  // group (32, 34) earn none.
  const int g = l >= 0 && l < LESSONS ? gnums[l] : -1;
  if (g >= 0 && ((!instructor_override && group == 3) || (l == 3 && experience == -1))) {
    const int needed = nummans[g];
    const int done = get_completed_lessons(static_cast<signed char>(g)) + 1;
    log->end_flight();
    int award = log->start_flight(LOG_AWARD, flight.aircraft, flight.location);
    FlightRecord a;
    log->read_current(a);
    a.set_award_code(uint32_t(l));
    a.set_award_flight(lesson_flight);
    qz_checked_snprintf(a.comment, sizeof a.comment, get_temp_string(itext::award), "ddd", done, needed, g);
    log->write_current(a);
    if (done == needed) {
      certif_add_to_showlist(award);
      log->end_flight();
      award = log->start_flight(LOG_AWARD, flight.aircraft, flight.location);
      log->read_current(a);
      a.set_award_code(uint32_t(g) | kGroupAward);
      a.set_award_flight(lesson_flight);
      qz_checked_snprintf(a.comment, sizeof a.comment, get_temp_string(itext::certificate), "d", g);
      log->write_current(a);
    }
    int page = 0, next = 0;
    get_lesson_pref(page, next);
    if (next == l) set_lesson_pref(page, l + 1);
    certif_sfx = kCertificateSound;
    certif_add_to_showlist(award);
    instructor_services.end_flight();
  }
  instructor_services.speech_stop();
  return 0;
}

// Group certificates (bit 16 set) are not lessons of a group.
signed char get_completed_lessons(signed char group) {
  DefaultPilotLog log;
  int n = 0;
  int i = log->first_record(LOG_AWARD);
  for (int steps = log->entry_count(); i != -1 && steps-- > 0; i = log->next_record(i)) {
    PilotLogEntry e;
    if (!log->read_entry(e, i)) break;
    const uint32_t code = flight_of(e).award_code();
    if (code & kGroupAward) continue;
    const uint32_t lesson = code & 0xFF;
    if (lesson < uint32_t(LESSONS) && gnums[lesson] == group && n < 127) n++;
  }
  return static_cast<signed char>(n);
}
