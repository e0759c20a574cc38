// The few POSIX calls that the shared test fixtures make, for the MinGW
// build of the tests: private temporary folders and environment variables.
// Force-included into every test program of the Windows build.
#pragma once

#ifdef _WIN32

#include <direct.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>

// Replaces the trailing XXXXXX of `tmpl` and creates that folder; the
// template, or null when no folder could be made.
inline char* mkdtemp(char* tmpl) {
  const size_t size = strlen(tmpl) + 1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[260];
    if (size > sizeof name) return nullptr;
    memcpy(name, tmpl, size);
    if (_mktemp_s(name, size) != 0) return nullptr;
    if (_mkdir(name) == 0) {
      memcpy(tmpl, name, size);
      return tmpl;
    }
  }
  return nullptr;
}

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name) != nullptr) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

#endif
