// Test doubles for a window logic whose surroundings a test does not look
// at closely: a channel that takes every request and frees it, one that
// also logs them, a notice box that counts, and export files that offer no
// temporary (and tell what a name is as the disk does).
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

#include "common/reading_files.h"
#include "link/messages.h"
#include "model/export_files.h"
#include "model/settings.h"
#include "ui/message_box.h"

namespace kestrion::test {

struct DiscardingChannel : MessageChannel {
  bool post(const Message& m) override {
    ++posts;
    releasePayload(Direction::ToComm, m);
    return true;
  }
  int posts = 0;
};

// Takes every request and keeps what the experiments look at: the sets
// written and the sample counts asked for, and every id but MSG_WAKE.
struct RequestLog : MessageChannel {
  bool post(const Message& m) override {
    if (refuse) return false;
    if (m.id != MSG_WAKE) ids.push_back(m.id);
    if (m.id == MSG_REG_SET) sets.push_back(*reinterpret_cast<const regSettings_float*>(m.lParam));
    if (m.id == MSG_MEAS_HT) counts.push_back(static_cast<unsigned>(m.lParam));
    releasePayload(Direction::ToComm, m);
    return true;
  }
  bool refuse = false;
  std::vector<unsigned> ids;
  std::vector<regSettings_float> sets;
  std::vector<unsigned> counts;
};

struct CountingBox : MessageBoxView {
  void show(const char*, const char*) override { ++shown; }
  int shown = 0;
};

// No temporary beside any target; `inPlace` says whether the target may be
// written in place instead.
struct NoTemporaryFiles : ExportFiles {
  explicit NoTemporaryFiles(bool writesInPlace = false) : inPlace(writesInPlace) {}
  std::FILE* createTemporaryBeside(const char*, char*, std::size_t) override { return nullptr; }
  bool isWrittenInPlace(const char*) override { return inPlace; }
  bool commit(std::FILE*) override { return false; }
  bool replace(const char*, const char*) override { return false; }
  PathKind kindOf(const char* path) override { return kindOnDisk(path); }
  bool inPlace;
};

}  // namespace kestrion::test
