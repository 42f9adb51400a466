// piletext TEXTS FILE [LESSONS LESSRES [--lesson-texts SHEETS]]
//          [--speech FOLDER [--speech-cache DIR]]:
// writes the string file FILE (a compound resource per string file of the
// folder TEXTS, an item per text, each terminated). With LESSONS, the folder
// of the 35 lesson scripts, it also writes their tables into LESSRES and
// their titles into FILE as string resource 554; with --lesson-texts, the
// folder of the lessons' fact sheets and templates, each lesson's own texts
// too. With --speech, the lines of the speech folder and the lessons' own
// speech are spoken (VELIVAR_PILE_SPEECH: none; subset, the default: the
// fixed lines and the lessons of lesson_speech_subset; or full) and stored
// in FILE beside the texts, uncompressed, each under its speech id; spoken
// lines are kept in the cache folder. Each file appears whole or not at
// all.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "lessons.h"
#include "lessontexts.h"
#include "pilesound.h"
#include "piletext.h"
#include "res.h"

namespace {

constexpr int kTitles = 554;

// The file written under another name and moved into place whole.
bool write_file(const std::string& name, const std::function<bool(ResFileNum)>& body) {
  const std::string temp = name + ".new";
  const ResFileNum f = ResOpenResFile(temp.c_str(), ROM_CREATE);
  bool ok = f >= 0 && body(f);
  if (f >= 0 && ResCloseResFile(f) != 0) ok = false;
  if (!ok || std::rename(temp.c_str(), name.c_str()) != 0) {
    std::remove(temp.c_str());
    fprintf(stderr, "piletext: cannot write %s\n", name.c_str());
    return false;
  }
  return true;
}

bool write_strings(ResFileNum f, const std::vector<PiletextResource>& resources) {
  for (const PiletextResource& r : resources) {
    bool ok = ResMakeCompound(Id(r.id), 0, f, 0);
    for (size_t i = 0; ok && i < r.items.size(); i++)
      ok = ResAddRef(MKREF(Id(r.id), unsigned(i)), r.items[i].c_str(), uint32_t(r.items[i].size() + 1));
    if (!ok || ResWrite(Id(r.id)) < 0) return false;
  }
  return true;
}

// Stored whole: speech is streamed from the file as it lies.
bool write_speech(ResFileNum f, const std::map<uint16_t, std::vector<uint8_t>>& spoken) {
  for (const auto& [id, body] : spoken) {
    void* p = ResMalloc(body.size());
    if (!p) return false;
    memcpy(p, body.data(), body.size());
    if (!ResMake(id, p, uint32_t(body.size()), 0, f, 0)) {
      ResFree(p);
      return false;
    }
    if (ResWrite(id) < 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  std::string speech_folder, speech_cache, sheets_folder;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--speech" && i + 1 < argc)
      speech_folder = argv[++i];
    else if (a == "--speech-cache" && i + 1 < argc)
      speech_cache = argv[++i];
    else if (a == "--lesson-texts" && i + 1 < argc)
      sheets_folder = argv[++i];
    else
      args.push_back(a);
  }
  if ((args.size() != 2 && args.size() != 4) || (!sheets_folder.empty() && args.size() != 4)) {
    fprintf(stderr,
            "usage: %s TEXTS FILE [LESSONS LESSRES [--lesson-texts SHEETS]] [--speech FOLDER [--speech-cache DIR]]\n",
            argv[0]);
    return 2;
  }
  std::vector<PiletextResource> resources;
  std::vector<LessonScript> lessons;
  std::string error;
  if (!piletext_read_folder(args[0], &resources, &error) || !piletext_check_formats(resources, &error) ||
      (args.size() == 4 && !lesson_read_folder(args[2], &lessons, &error))) {
    fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  if (args.size() == 4) {
    for (const PiletextResource& r : resources)
      if (r.id == kTitles) {
        fprintf(stderr, "%s: the titles (%d) come from the lesson scripts, not from %s\n", argv[0], kTitles,
                args[0].c_str());
        return 1;
      }
    PiletextResource titles{kTitles, {}};
    for (const LessonScript& s : lessons) titles.items.push_back(s.title);
    resources.push_back(titles);
  }
  LessonTexts lesson_texts;
  if (!sheets_folder.empty()) {
    std::vector<PiletextFile> sheets;
    if (!piletext_folder_files(sheets_folder, &sheets, &error) ||
        !lesson_texts_make(sheets, lessons, &lesson_texts, &error)) {
      fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
      return 1;
    }
    for (const PiletextResource& r : lesson_texts.resources) {
      if (std::any_of(resources.begin(), resources.end(), [&](const PiletextResource& x) { return x.id == r.id; })) {
        fprintf(stderr, "%s: string %d comes from the lesson texts, not from %s\n", argv[0], r.id, args[0].c_str());
        return 1;
      }
      resources.push_back(r);
    }
  }

  std::map<uint16_t, std::vector<uint8_t>> spoken;
  const PileSpeechSet set = pilesound_speech_set(getenv("VELIVAR_PILE_SPEECH"));
  if (!speech_folder.empty() && set != PileSpeechSet::None) {
    std::vector<PiletextFile> files;
    std::vector<PiletextSpeech> lines;
    if (!piletext_folder_files(speech_folder, &files, &error) ||
        !piletext_speech_lines(files, resources, set == PileSpeechSet::Full, &lines, &error)) {
      fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
      return 1;
    }
    for (const PiletextSpeech& l : lesson_speech_lines(lesson_texts, set == PileSpeechSet::Full)) {
      if (std::any_of(lines.begin(), lines.end(), [&](const PiletextSpeech& x) { return x.id == l.id; })) {
        fprintf(stderr, "%s: speech %d is both a lesson's and one of %s\n", argv[0], l.id, speech_folder.c_str());
        return 1;
      }
      lines.push_back(l);
    }
    std::vector<PileSpeechLine> said;
    for (const PiletextSpeech& l : lines) said.push_back({uint16_t(l.id), l.text, PileSpeechForm::Movie});
    PileSpeechOptions options;
    options.cache_dir = speech_cache;
    spoken = pilesound_speech(said, options);
  }

  ResStartup();
  bool ok = write_file(args[1], [&](ResFileNum f) { return write_strings(f, resources) && write_speech(f, spoken); });
  if (ok && args.size() == 4) ok = write_file(args[3], [&](ResFileNum f) { return lesson_write(f, lessons); });
  ResShutdown();
  return ok ? 0 : 1;
}
