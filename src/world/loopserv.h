// What world loading asks of the flight loop and its presentation: the
// game's data path, the file utilities and the end of the program on a full
// disk. The flight loop installs its own services; until it does, the
// headless ones serve (a data path of their own, an English message).
#pragma once

#include <string>

#include "datapath.h"

class LoopServices {
 public:
  virtual ~LoopServices() = default;
  // Name found along the game's data path, as it can be opened here.
  virtual bool find_data_file(const char* name, std::string& found) = 0;
  // Ends the program with the current language's disk-full message.
  virtual void disk_full() = 0;
};

class HeadlessLoop : public LoopServices {
 public:
  HeadlessLoop() = default;
  ~HeadlessLoop() override { DatapathFree(&path); }
  HeadlessLoop(const HeadlessLoop&) = delete;
  HeadlessLoop& operator=(const HeadlessLoop&) = delete;

  bool find_data_file(const char* name, std::string& found) override;
  // Fatal, exit code 1: "Disk full".
  void disk_full() override;

  Datapath path = {};  // the plain name, then these folders
};

// The services in use: the headless ones until the game installs its own
// (null puts them back).
LoopServices& loop_services();
void set_loop_services(LoopServices* s);

// Copies in blocks of 16,384 bytes; *length (when given) gets the bytes
// copied. False when the source cannot be opened or the target created. A
// block that does not write whole deletes the target and ends the program
// through disk_full; one that does not read deletes the target, warns with
// the reason and answers false.
bool copy_file(const char* source, const char* target, int* length = nullptr);
// Deletes a file; true.
bool del_file(const char* name);
