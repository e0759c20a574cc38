// kestrion-completion TEMPLATE OUT: writes the bash completion of
// kestrion-cli, its settings' words filled in from the settings-field table
// (@SETTING_WORDS@, @TYPE_NAMES@, @FILTER_CHOICES@). Run by the build.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "model/settings_fields.h"

namespace {

using namespace kestrion;

// Joins the words with single blanks and keeps "=" on each name, the form in which a setting is
// typed. An empty `out` marks the first word, so no blank leads the list.
std::string settingWords() {
  std::string out;
  for (const SettingsField& f : kSettingsFields)
    out += (out.empty() ? "" : " ") + std::string(f.name) + "=";
  return out;
}

std::string typeNames() {
  std::string out;
  for (const RegulatorType& t : kRegulatorTypes)
    out += (out.empty() ? "" : " ") + std::string(t.name);
  return out;
}

// The choices are the numbers from 0 up to kFilterChoices - 1: a count of 3 would give "0 1 2".
std::string filterChoices() {
  std::string out;
  for (int i = 0; i < kFilterChoices; ++i) out += (i == 0 ? "" : " ") + std::to_string(i);
  return out;
}

void replace(std::string& text, const std::string& word, const std::string& by) {
  // The search goes on behind the text just put in, so a replacement that contains the word is not
  // expanded again. `word` must not be empty, or the loop would never end.
  for (std::size_t at = text.find(word); at != std::string::npos;
       at = text.find(word, at + by.size()))
    text.replace(at, word.size(), by);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kestrion-completion TEMPLATE OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    std::fprintf(stderr, "kestrion-completion: cannot read %s\n", argv[1]);
    return 1;
  }
  replace(text, "@SETTING_WORDS@", settingWords());
  replace(text, "@TYPE_NAMES@", typeNames());
  replace(text, "@FILTER_CHOICES@", filterChoices());
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the test, so that a write failing only when the buffer is flushed still reaches
  // the exit code.
  out.close();
  if (!out) {
    std::fprintf(stderr, "kestrion-completion: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
