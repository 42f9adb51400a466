// Each lesson's own texts (its string resource: introductions, the
// demonstration offer and wrap-up, tips, step texts, the easier-lesson
// advice, wrap-ups and promotions) and the speech that says them, made
// from a fact sheet per lesson and a file of templates, at the item
// numbers and speech ids the instructor reads them by.
//
// A sheet ("04-loop.txt", named by its lesson like the scripts) and the
// templates ("templates.txt") hold "key: text" lines; '#' starts a comment
// line and a text may hold "\n" (a line break) and "\\". A key given
// several times is a list, in order. The keys:
//   figure           the figure, as the templates name it ("the loop")
//   point, fault     its key points (sentences) and common faults
//   speed            the entry speed in knots
//   intro            four: the first time, then three for a returning pilot
//   novice tip, student tip, master tip   as many as the level hears
//   novice step N, student step N, demo step N   the step speech n = N
//   demo offer, demo done (one per variant), easier (two: said and
//   written, then said alone), wrap (nine, by 3 x level + the score band),
//   promotion (two: to master, to student)
// A sheet's key replaces the template's of the same name. Templates name
// {figure}, {Figure} (capitalised), {title}, {point}, {point2}, {point3},
// {fault}, {fault2}, {speed}, {altitude} (the script's minimum altitude)
// and {prereq} (the titles of the lessons to fly first); a sheet's texts
// may name them too.
#pragma once

#include <string>
#include <vector>

#include "lessons.h"
#include "piletext.h"

// A line the instructor says, of a lesson.
struct LessonSpeech {
  int lesson;
  int id;
  std::string text;
};

struct LessonTexts {
  std::vector<PiletextResource> resources;  // in order of id
  std::vector<LessonSpeech> speech;         // in order of id
};

// The sheets and the templates of a folder's files, expanded over the 35
// lesson scripts (for the titles and the step speech they play); false
// with a message naming the lesson or the file when a sheet lacks a text
// the instructor reads, gives one it never reads, or two texts would share
// an item.
bool lesson_texts_make(const std::vector<PiletextFile>& files, const std::vector<LessonScript>& lessons,
                       LessonTexts* out, std::string* error);

// The lessons whose speech the build makes unless asked for all of it.
extern const int lesson_speech_subset[3];
// The speech to make: every lesson's, or only the subset's.
std::vector<PiletextSpeech> lesson_speech_lines(const LessonTexts& texts, bool full);
