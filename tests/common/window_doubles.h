// Test doubles for a window logic whose surroundings a test does not look
// at closely: a channel that takes every request and frees it, a notice box
// that counts, and export files that offer no temporary.
#pragma once

#include <cstddef>
#include <cstdio>

#include "link/messages.h"
#include "model/export_files.h"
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
  bool inPlace;
};

}  // namespace kestrion::test
