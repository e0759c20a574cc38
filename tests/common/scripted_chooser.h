// A file chooser that answers from a script instead of a dialog: each call
// takes the next answer (nothing: the user cancelled; nothing either once
// the script is spent) and keeps the request it was asked.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/file_chooser.h"

namespace kestrion::test {

struct ScriptedChooser : FileChooser {
  explicit ScriptedChooser(const char* folderSeparators = "/") : separatorsHere(folderSeparators) {}

  std::optional<std::string> chooseSaveName(const FileRequest& request) override {
    return answer(request);
  }
  std::optional<std::string> chooseOpenName(const FileRequest& request) override {
    return answer(request);
  }
  const char* separators() const override { return separatorsHere; }

  std::optional<std::string> answer(const FileRequest& request) {
    asked.push_back(request);
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> next = answers.front();
    answers.pop_front();
    return next;
  }

  std::deque<std::optional<std::string>> answers;
  std::vector<FileRequest> asked;
  const char* separatorsHere;
};

}  // namespace kestrion::test
