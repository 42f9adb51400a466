/*
 * Reads folders of "number: text" files into string resources and speech lines. piletext_parse is
 * the common reader: for a string file the numbers are items, which piletext_items turns into a
 * vector indexed by item, and for a speech file they are speech ids. The string resources have to
 * be read before the speech, because a speech text may point at a string item and no speech may
 * take a string's id. After a failure an output may hold part of the result.
 */
#include "piletext.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "instrtab.h"
#include "qzsprintf.h"

namespace {

// Returns false so that a parser can report and leave in one statement; a null error drops the
// message.
bool fail(std::string* error, int line, const std::string& what) {
  if (error) *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

}  // namespace

bool piletext_unescape(const std::string& raw, std::string* out, std::string* why) {
  out->clear();
  for (size_t i = 0; i < raw.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    // A tab is below 0x20, so it is refused within a text as well.
    if (c >= 0x80 || c < 0x20) {
      *why = "only printable ASCII in an English text";
      return false;
    }
    if (c != '\\') {
      *out += char(c);
      continue;
    }
    // A backslash that ends the text sees 0 as its next character and is refused like an unknown
    // escape.
    const char next = i + 1 < raw.size() ? raw[i + 1] : 0;
    if (next != 'n' && next != '\\') {
      *why = "escape \\n or \\\\ only";
      return false;
    }
    *out += next == 'n' ? '\n' : '\\';
    // Passes the escape's second character, so that two backslashes and an n give a backslash and
    // the letter n, not a line break.
    i++;
  }
  return true;
}

bool piletext_parse(const std::string& text, std::map<int, std::string>* items, std::string* error) {
  items->clear();
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); number++) {
    // getline leaves the carriage return of a CR LF line end, which piletext_unescape would refuse
    // as a control character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // '#' counts only in the first column; after a blank it fails below for want of an item
    // number.
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    size_t i = 0;
    // The digit loop stops once item passes 65535, so it cannot overflow. "70000:" is reported as
    // too large, while "7000000:" stops with digits left before the colon and is reported as
    // malformed.
    int item = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && item <= 0xFFFF) item = item * 10 + (line[i++] - '0');
    if (i == 0 || i >= line.size() || line[i] != ':') return fail(error, number, "want \"item: text\"");
    if (item > 0xFFFF) return fail(error, number, "item past 65535");
    i++;
    if (i < line.size() && line[i] == ' ') i++;
    std::string out, why;
    if (!piletext_unescape(line.substr(i), &out, &why)) return fail(error, number, why);
    // emplace leaves an item already there alone, so a repeat is an error and never replaces the
    // first text.
    if (!items->emplace(item, out).second) return fail(error, number, "item " + std::to_string(item) + " given twice");
  }
  return true;
}

// Looks at the last part of the path only. The number must lie in 3..65535 and be followed by '-',
// '.' or the end: "556-game.txt" gives 556, "556game.txt" is refused. On failure *id is left as it
// was.
bool piletext_id_of(const std::string& file_name, int* id) {
  const std::string base = std::filesystem::path(file_name).filename().string();
  int v = 0;
  size_t i = 0;
  while (i < base.size() && base[i] >= '0' && base[i] <= '9' && v <= 0xFFFF) v = v * 10 + (base[i++] - '0');
  if (i == 0 || v < 3 || v > 0xFFFF || (i < base.size() && base[i] != '-' && base[i] != '.')) return false;
  *id = v;
  return true;
}

std::vector<std::string> piletext_items(const std::map<int, std::string>& items) {
  // A map is sorted, so its last key is the highest: items 0 and 3 make four texts. An empty map
  // has no last key to read, hence the test.
  std::vector<std::string> v(items.empty() ? 0 : size_t(items.rbegin()->first) + 1);
  for (const auto& [item, text] : items) v[size_t(item)] = text;
  return v;
}

bool piletext_folder_files(const std::string& folder, std::vector<PiletextFile>* out, std::string* error) {
  out->clear();
  std::error_code ec;
  // With ec given, a folder that cannot be opened makes an empty loop instead of throwing, so ec
  // is tested after it. The files come in no set order.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".txt") out->push_back({e.path().string(), ""});
  if (ec) {
    *error = folder + ": " + ec.message();
    return false;
  }
  for (PiletextFile& f : *out) {
    std::ifstream in(f.path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Only the file stream is tested: an empty file sets the fail bit of text, not of in, and
    // counts as an empty text.
    if (!in) {
      *error = f.path + ": cannot read it";
      return false;
    }
    f.text = text.str();
  }
  return true;
}

bool piletext_read_folder(const std::string& folder, std::vector<PiletextResource>* out, std::string* error) {
  out->clear();
  std::vector<PiletextFile> files;
  if (!piletext_folder_files(folder, &files, error)) return false;
  std::set<int> ids;
  for (const PiletextFile& f : files) {
    int id = 0;
    if (!piletext_id_of(f.path, &id)) {
      *error = f.path + ": the name does not begin with a resource id";
      return false;
    }
    if (!ids.insert(id).second) {
      *error = f.path + ": a second file for resource " + std::to_string(id);
      return false;
    }
    std::map<int, std::string> items;
    std::string why;
    if (!piletext_parse(f.text, &items, &why)) {
      *error = f.path + ": " + why;
      return false;
    }
    out->push_back({id, piletext_items(items)});
  }
  // The directory's order is not fixed; sorting by id, which is unique by now, makes the result
  // the same on every run.
  std::sort(out->begin(), out->end(), [](const PiletextResource& a, const PiletextResource& b) { return a.id < b.id; });
  return true;
}

bool piletext_check_formats(const std::vector<PiletextResource>& resources, std::string* error) {
  for (int k = 0; k < instructor_format_count; k++) {
    const InstructorFormat& f = instructor_formats[k];
    const auto r = std::find_if(resources.begin(), resources.end(),
                                [&](const PiletextResource& x) { return x.id == int(f.id); });
    // A resource that is wholly absent is passed over, unlike a missing item of one that is
    // present.
    if (r == resources.end()) continue;
    const auto item = [&](int i) { return size_t(i) < r->items.size() ? r->items[size_t(i)] : std::string(); };
    const auto check = [&](const std::string& text, int i) {
      if (qz_format_takes(text.c_str(), f.kinds)) return true;
      char found[64] = "";
      qz_format_kinds(text.c_str(), found, sizeof found);
      *error = "string " + std::to_string(f.id) + " item " + std::to_string(i) + ": \"" + text + "\" takes \"" +
               found + "\", its reader gives \"" + f.kinds + "\"";
      return false;
    };
    // Joined items are checked as one format with line breaks between them, so the arguments may
    // be spread over several items; a mismatch is reported under the first.
    if (f.joined) {
      std::string text;
      for (int i = f.first; i <= f.last; i++) text += (i > f.first ? "\n" : "") + item(i);
      if (!check(text, f.first)) return false;
      continue;
    }
    for (int i = f.first; i <= f.last; i++)
      if (!check(item(i), i)) return false;
  }
  return true;
}

bool piletext_speech_lines(const std::vector<PiletextFile>& files, const std::vector<PiletextResource>& resources,
                           bool full, std::vector<PiletextSpeech>* out, std::string* error) {
  out->clear();
  std::set<int> ids;
  for (const PiletextFile& f : files) {
    // rfind from position 0 tests for a prefix. A skipped file is not parsed, so mistakes in it
    // show only when the full set is made.
    if (!full && std::filesystem::path(f.path).filename().string().rfind("full-", 0) == 0) continue;
    std::map<int, std::string> items;
    std::string why;
    if (!piletext_parse(f.text, &items, &why)) {
      *error = f.path + ": " + why;
      return false;
    }
    for (const auto& [id, said] : items) {
      std::string text = said;
      if (!text.empty() && text[0] == '@') {
        int res = -1, item = -1;
        char end = 0;
        // Exactly two conversions are wanted: "@556:5" gives 2, "@556" gives 1, and "@556:5x"
        // gives 3 because %c catches what follows the item.
        const auto r = sscanf(text.c_str() + 1, "%d:%d%c", &res, &item, &end) == 2
                           ? std::find_if(resources.begin(), resources.end(),
                                          [&](const PiletextResource& x) { return x.id == res; })
                           : resources.end();
        if (r == resources.end() || item < 0 || size_t(item) >= r->items.size()) {
          *error = f.path + ": speech " + std::to_string(id) + " says " + said + ", which is no string's item";
          return false;
        }
        text = r->items[size_t(item)];
      }
      // Tested after the reference is followed, so that pointing at an empty string item fails
      // too.
      if (text.empty()) {
        *error = f.path + ": speech " + std::to_string(id) + " says nothing";
        return false;
      }
      // Taken by value: clang 14 cannot capture a structured binding.
      const int speech = id;
      // Speech and strings are stored in the same resource file under their ids, so they must not
      // overlap.
      if (std::any_of(resources.begin(), resources.end(), [speech](const PiletextResource& x) { return x.id == speech; })) {
        *error = f.path + ": speech " + std::to_string(id) + " would take the id of a string resource";
        return false;
      }
      // piletext_parse has caught repeats within a file; this catches an id shared by two files.
      if (!ids.insert(id).second) {
        *error = f.path + ": speech " + std::to_string(id) + " given twice";
        return false;
      }
      out->push_back({id, text});
    }
  }
  std::sort(out->begin(), out->end(), [](const PiletextSpeech& a, const PiletextSpeech& b) { return a.id < b.id; });
  return true;
}

std::vector<std::string> piletext_location_names(const std::string& folder) {
  std::ifstream in(folder + "/556-game.txt");
  std::stringstream s;
  s << in.rdbuf();
  std::map<int, std::string> items;
  std::string error;
  if (!in || !piletext_parse(s.str(), &items, &error)) throw std::runtime_error("cannot read the location names: " + error);
  std::vector<std::string> names;
  // Location l has its name in item 5 + l, so 0..10 read items 5..15. An item given with an empty
  // text stays empty.
  for (int l = 0; l < 11; l++) names.push_back(items.count(5 + l) ? items[5 + l] : "Clubhouse");
  return names;
}
