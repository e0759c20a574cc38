// Puts the whole process into a decimal-comma locale for the lifetime of the
// object, both for the C library (printf, strtod) and for C++ streams, so a
// test can show that the core's number text does not follow the locale.
//
// The C library part needs a compiled German locale: an installed one is
// used, or one is built with localedef into a private folder (LOCPATH). When
// neither works, only the C++ global locale gets a comma; cLibrarySwitched()
// tells which.
#pragma once

#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

namespace kestrion::test {

class CommaLocale {
 public:
  CommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
      if (trySet(name)) break;
    if (!switched_) buildAndSet();
    std::locale::global(std::locale(std::locale::classic(), new Comma));
  }
  ~CommaLocale() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    if (!folder_.empty()) {
      unsetenv("LOCPATH");
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool cLibrarySwitched() const { return switched_; }

 private:
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };

  bool trySet(const char* name) {
    switched_ =
        std::setlocale(LC_ALL, name) != nullptr && std::localeconv()->decimal_point[0] == ',';
    if (!switched_) std::setlocale(LC_ALL, "C");
    return switched_;
  }

  void buildAndSet() {
    char folder[] = "/tmp/kestrion-locale-XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + folder_ + "/de_DE.UTF-8 >/dev/null 2>&1";
    // localedef exits non-zero for mere warnings; whether the locale loads
    // is what counts.
    std::system(command.c_str());
    setenv("LOCPATH", folder, 1);
    trySet("de_DE.UTF-8");
  }

  bool switched_ = false;
  std::string folder_;
};

}  // namespace kestrion::test
