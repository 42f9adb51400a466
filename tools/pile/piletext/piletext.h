// String resources from text: a file per resource, named by the resource
// id and a word ("556-game.txt"), holding "item: text" lines. Blank lines
// and lines beginning with '#' are skipped; one blank after the colon is
// dropped; in a text "\n" is a line break and "\\" a backslash. Items not
// given are empty texts. The texts are the fonts' bytes: for English,
// ASCII only.
#pragma once

#include <map>
#include <string>
#include <vector>

// A text as a file gives it, its escapes made: false with the reason when
// it holds other than printable ASCII or an escape other than \n and \\.
bool piletext_unescape(const std::string& raw, std::string* out, std::string* why);
// The items of one file; false with a message naming the line.
bool piletext_parse(const std::string& text, std::map<int, std::string>* items, std::string* error);
// The resource id a file name begins with; false when it begins with none.
bool piletext_id_of(const std::string& file_name, int* id);
// Items 0 up to the highest given, the others empty.
std::vector<std::string> piletext_items(const std::map<int, std::string>& items);

// The text of every "*.txt" file of a folder; false with a message naming
// the folder or the file that cannot be read.
struct PiletextFile {
  std::string path, text;
};
bool piletext_folder_files(const std::string& folder, std::vector<PiletextFile>* out, std::string* error);

struct PiletextResource {
  int id;
  std::vector<std::string> items;
};
// Every "*.txt" file of the folder, in order of id; false with a message
// naming the file when one is not a string file or two give one id.
bool piletext_read_folder(const std::string& folder, std::vector<PiletextResource>* out, std::string* error);

// The texts that are formats (the instructor's) take the arguments their
// readers give them; false with a message naming the resource and item.
// An item missing from a file present is an empty text, which takes none.
bool piletext_check_formats(const std::vector<PiletextResource>& resources, std::string* error);

// Speech to make: the lines of the files of a speech folder, each "id:
// text" as in a string file, where a text "@RES:ITEM" says the text of
// that string item. Files whose name begins with "full-" are spoken only
// for the full set. False with a message naming the file and the line, or
// an id given twice, a string item not there, a line with no text.
struct PiletextSpeech {
  int id;
  std::string text;
};
bool piletext_speech_lines(const std::vector<PiletextFile>& files, const std::vector<PiletextResource>& resources,
                           bool full, std::vector<PiletextSpeech>* out, std::string* error);

// The locations' names, items 5..15 of the game's strings (556) in the
// folder's "556-game.txt"; a name not given is "Clubhouse". Throws when
// the file cannot be read.
std::vector<std::string> piletext_location_names(const std::string& folder);
