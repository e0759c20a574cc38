// kestrion-cli's command line and its NAME=VALUE reader, fed arbitrary
// words and arbitrary settings.
//
// Input: the first 38 bytes are a settings record (nine floats: W, Tvz, K,
// Ti, Td, N, Beta, Awindup, Hyst; a type byte; a filter byte), printed as
// set's words and read back: every value must come back with the same bits,
// the type as the same choice, the filter as the same entry; a record holding
// a NaN prints words that are refused with a reason, since no number is NaN.
// The whole input is also a command line, one word a line, which the parser
// must accept or refuse with a reason, never escaping with an exception.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/settings_text.h"
#include "fuzz_check.h"

namespace kestrion::fuzz {
namespace {

constexpr float regSettings_float::*kNumbers[] = {
    &regSettings_float::iW,    &regSettings_float::iTvz,     &regSettings_float::iK,
    &regSettings_float::iTi,   &regSettings_float::iTd,      &regSettings_float::iN,
    &regSettings_float::iBeta, &regSettings_float::iAwindup, &regSettings_float::iHyst,
};
constexpr std::size_t kRecordBytes = sizeof kNumbers / sizeof kNumbers[0] * sizeof(float) + 2;

bool sameFloat(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void checkRoundTrip(const uint8_t* data, std::size_t size) {
  uint8_t bytes[kRecordBytes] = {};
  std::memcpy(bytes, data, std::min(size, sizeof bytes));
  regSettings_float printed{};
  std::size_t at = 0;
  for (auto field : kNumbers) {
    std::memcpy(&(printed.*field), bytes + at, sizeof(float));
    at += sizeof(float);
  }
  const int8_t types[] = {REGUL_NONE, REGUL_PSD, REGUL_BPSD, REGUL_ONOFF};
  printed.iRegul = types[bytes[at] % 4];
  printed.iFltr = static_cast<float>(bytes[at + 1] % 4);  // the form's four entries

  std::vector<std::string> words;
  std::istringstream lines(cli::formatSettingsText(printed));
  for (std::string line; std::getline(lines, line);) words.push_back(line);
  regSettings_float read{};
  std::string error;
  bool holdsNaN = false;
  for (auto field : kNumbers) holdsNaN = holdsNaN || std::isnan(printed.*field);
  if (holdsNaN) {
    FUZZ_CHECK(!cli::settingsFromAssignments(words, &read, error));
    FUZZ_CHECK(!error.empty());
    return;
  }
  FUZZ_CHECK(cli::settingsFromAssignments(words, &read, error));
  for (auto field : kNumbers) FUZZ_CHECK(sameFloat(read.*field, printed.*field));
  FUZZ_CHECK(read.iRegul == printed.iRegul);
  FUZZ_CHECK(read.iFltr == printed.iFltr);
}

void checkCommandLine(const uint8_t* data, std::size_t size) {
  std::vector<std::string> words{"kestrion-cli"};
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  cli::Options options;
  std::string error;
  if (!cli::parseArgs(static_cast<int>(argv.size()), argv.data(), options, error)) {
    FUZZ_CHECK(!error.empty());
    return;
  }
  if (options.help || options.version) return;
  FUZZ_CHECK(!options.commands.empty());
  FUZZ_CHECK(options.port.empty() || options.device.empty());
  for (const cli::Command& c : options.commands)
    if (cli::needsPort(c.kind)) FUZZ_CHECK(options.port.empty() != options.device.empty());
  FUZZ_CHECK(options.timeoutMs > 0 && options.timeoutMs <= 86400 * 1000);
  for (const cli::Command& c : options.commands)
    if (c.kind == cli::CommandKind::Measure) FUZZ_CHECK((c.samples & 0xFFu) != 0);
}

}  // namespace
}  // namespace kestrion::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  kestrion::fuzz::countInput(size);
  kestrion::fuzz::checkRoundTrip(data, size);
  kestrion::fuzz::checkCommandLine(data, size);
  return 0;
}
