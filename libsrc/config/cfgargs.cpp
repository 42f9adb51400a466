// The command line and the switch tables.
#include <cstring>
#include <string>

#include "cfgint.h"
#include "errtype.h"

static const CfgSwitchEntry* switch_table = nullptr;
static const CfgArgEntry* arg_table = nullptr;
static std::string separators = "=";

// The table pointers are kept, not copied, so the rows must outlive every later switch or save
// lookup.
void CfgSetSwitchTable(const CfgSwitchEntry* rows) { switch_table = rows; }
void CfgSetArgTable(const CfgArgEntry* rows) { arg_table = rows; }
void CfgSetSeparator(const char* chars) { separators = chars ? chars : ""; }

int CfgParseArgs(int argc, char** argv, CfgLetterHandler handler) {
  if (!cfg_started) return ERR_NOTSTARTED;
  for (int i = 1; i < argc; i++) {
    const char* word = argv[i];
    if (!word) continue;
    if (handler && (word[0] == '/' || word[0] == '-')) {
      // Letters can be bundled, and the first one the handler returns true for takes the rest of
      // the word. With "-abfoo" and only b taking a value, a is handled alone and key "b" gets
      // "foo".
      for (const char* p = word + 1; *p; p++) {
        if (!handler(*p)) continue;
        char key[2] = {*p, 0};
        const char* value = p + 1;
        // A letter at the end of the last word has nothing to take.
        if (!*value) value = i + 1 < argc && argv[i + 1] ? argv[++i] : "";
        cfg_set(key, value, CFG_PRI_ARGS);
        break;
      }
    } else if (word[0] == '+') {
      cfg_set(word + 1, "", CFG_PRI_ARGS);
    } else if (const char* sep = separators.empty() ? nullptr : strpbrk(word, separators.c_str())) {
      // The key ends at its first whitespace, so the single word "name =5" sets "name" to "5".
      std::string key(word, size_t(sep - word));
      for (size_t k = 0; k < key.size(); k++)
        if (cfg_is_space(key[k])) {
          key.resize(k);
          break;
        }
      // Nothing after the separator ("name=") removes the key instead of storing an empty value.
      if (sep[1])
        cfg_set(key.c_str(), sep + 1, CFG_PRI_ARGS);
      else
        CfgDeleteKey(key.c_str());
    }
  }
  return ERR_NONE;
}

static const char SWITCH_MARK[] = "@SWITCH:";
static const size_t SWITCH_MARK_LEN = sizeof SWITCH_MARK - 1;

bool CfgSwitchHandler(char letter) {
  if (!arg_table) return false;
  for (const CfgArgEntry* row = arg_table; row->letter; row++) {
    if (row->letter != letter) continue;
    switch (row->kind) {
      case CFG_ARG_SET_IF_ABSENT:
        // Present for this run, never written back.
        if (!CfgKeyExists(row->key)) {
          CfgSetValue(row->key, CFG_TEXT, CfgText(""));
          // CfgSetValue stores at CFG_PRI_PROGRAM and cfg_set never lowers a priority, so the 0
          // that keeps the key out of saved files has to be set afterwards.
          CfgSetPriority(row->key, 0);
        }
        break;
      case CFG_ARG_CLEAR:
        // The marker has the key written back as 0 at the next save.
        if (CfgKeyExists(row->key)) CfgSetValue((SWITCH_MARK + std::string(row->key)).c_str(), CFG_INT, CfgInt(0));
        CfgDeleteKey(row->key);
        break;
      // Breaks in the other cases let several rows share a letter; this return ends the scan and
      // makes CfgParseArgs take a value.
      case CFG_ARG_TAKES_VALUE:
        return true;
    }
  }
  return false;
}

int CfgSwitchPriority(const char*, const char* key) {
  // As a save filter, this turns a marker into its real key at 0. Returning 0 keeps the marker
  // itself out of the file, and CfgSaveFile's second pass finds the new key and appends it.
  if (strncmp(key, SWITCH_MARK, SWITCH_MARK_LEN) == 0) {
    CfgSetValue(key + SWITCH_MARK_LEN, CFG_INT, CfgInt(0));
    return 0;
  }
  if (switch_table)
    for (const CfgSwitchEntry* row = switch_table; row->key; row++)
      if (strcmp(row->key, key) == 0) return row->priority;
  CfgEntry* e = cfg_find(key);
  if (e && strcmp(e->value, SWITCH_MARK) == 0) return 0;
  return cfg_default_priority;
}
