// Run files: written and read back with every field, runs with gaps and an
// unknown set, and files this reader must refuse.
#include "model/run_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kestrion {
namespace {

// Parses and checks the result code in one step. A mismatch fails the test but does not stop it,
// so the caller still gets `out` and goes on; the message shows the first 200 characters of the
// text.
RunFile parsed(const std::string& text, RunFileError expected = RunFileError::Ok) {
  RunFile out;
  EXPECT_EQ(parseRunFile(text.data(), text.size(), out), expected) << text.substr(0, 200);
  return out;
}

// A first-order step from rest with the actuator at its limit for a while:
// values that are not short in decimal (1/170 V steps).
RunFile stepRun() {
  // Builds the complete run that the other tests copy and then damage. The set's fields get
  // different values, so a reader that swaps two of them is caught.
  RunFile run;
  run.host = "kestrion 9.8.7";
  run.port = "USB0";
  run.localTime = "2026-12-21T22:05:13+01:00";
  run.takenAtMs = 1797887113123;
  regSettings_float s{};
  s.iRegul = REGUL_BPSD;
  s.iW = 3.5f;
  // 0.1015625 is 26 / 256, exact in binary; the period below is the same number.
  s.iTvz = 0.1015625f;
  s.iK = 1.7f;
  s.iTi = 2.25f;
  s.iTd = 0.3f;
  s.iN = 8;
  s.iBeta = 0.9f;
  s.iFltr = 3;
  s.iAwindup = 0.125f;
  s.iHyst = 0.01f;
  run.settings = s;
  run.period = 0.1015625;
  run.requested = 120;
  // The time constant is 15 samples, so 120 samples span eight of them. The last y rounds to 595 /
  // 170 = 3.5, equal to W, and the run counts as settled.
  for (unsigned k = 0; k < 120; ++k) {
    const float y =
        static_cast<float>(std::round(3.5 * (1 - std::exp(-double(k) / 15.0)) * 170) / 170);
    // Ten samples at the 12 V limit, then the remaining error plus one 1/170 step, which gives
    // long decimals for the round trip.
    const float u = k < 10 ? 12.0f : static_cast<float>(3.5 - y + 1.0 / 170);
    run.samples.push_back(StepSample{k, 3.5, y, u});
  }
  run.model = RunModel{LagModel{1.02, 1.5, 0.25, 0.2}, 1.75};
  // Must come last: the figures and notes are worked out from the samples, requested count and
  // period set above.
  completeRun(run);
  return run;
}

TEST(RunFile, EveryFieldReadsBackAsWritten) {
  const RunFile run = stepRun();
  const RunFile back = parsed(runFileText(run));
  EXPECT_EQ(back.host, run.host);
  EXPECT_EQ(back.port, run.port);
  EXPECT_EQ(back.localTime, run.localTime);
  EXPECT_EQ(back.takenAtMs, run.takenAtMs);
  ASSERT_TRUE(back.settings);
  const regSettings_float &a = *run.settings, &b = *back.settings;
  EXPECT_EQ(b.iRegul, a.iRegul);
  // Walks the float fields through member pointers and compares them exactly, since the text must
  // carry enough digits to restore the same float.
  for (float regSettings_float::*f :
       {&regSettings_float::iW, &regSettings_float::iTvz, &regSettings_float::iK,
        &regSettings_float::iTi, &regSettings_float::iTd, &regSettings_float::iN,
        &regSettings_float::iBeta, &regSettings_float::iFltr, &regSettings_float::iAwindup,
        &regSettings_float::iHyst})
    EXPECT_EQ(b.*f, a.*f);
  EXPECT_EQ(back.period, run.period);
  EXPECT_EQ(back.requested, run.requested);
  ASSERT_EQ(back.samples.size(), run.samples.size());
  for (std::size_t i = 0; i < run.samples.size(); ++i) {
    EXPECT_EQ(back.samples[i].number, run.samples[i].number);
    EXPECT_EQ(back.samples[i].w, run.samples[i].w);
    EXPECT_EQ(back.samples[i].y, run.samples[i].y) << i;
    EXPECT_EQ(back.samples[i].u, run.samples[i].u) << i;
  }
  ASSERT_TRUE(back.model);
  EXPECT_EQ(back.model->model.gain, run.model->model.gain);
  EXPECT_EQ(back.model->model.tau1, run.model->model.tau1);
  EXPECT_EQ(back.model->model.tau2, run.model->model.tau2);
  EXPECT_EQ(back.model->model.deadTime, run.model->model.deadTime);
  EXPECT_EQ(back.model->fitErrorPercent, run.model->fitErrorPercent);
  EXPECT_EQ(back.notes, run.notes);
  // The period was written, so the figures read back are in seconds and not in sample counts.
  EXPECT_FALSE(back.figures.timesInSamples);
  EXPECT_EQ(back.figures.riseTime, run.figures.riseTime);
  EXPECT_EQ(back.figures.itae, run.figures.itae);
  // Written again, the same bytes: nothing is lost or rounded on the way.
  EXPECT_EQ(runFileText(back), runFileText(run));
}

TEST(RunFile, MissingSamplesAndAnUnknownSetSurvive) {
  RunFile run = stepRun();
  run.settings.reset();
  run.period.reset();
  run.model.reset();
  // The later block goes first. Erasing sample 5 before it would shift the positions, and index 30
  // would then hold sample 31.
  run.samples.erase(run.samples.begin() + 30, run.samples.begin() + 50);
  run.samples.erase(run.samples.begin() + 5);
  // Emptied so that the one note counted below can only come from the next completeRun.
  run.notes.clear();
  completeRun(run);
  ASSERT_EQ(run.notes.size(), 1u);
  // A lone gap is given as its number and consecutive ones as a range: 1 + 20 missing of 120
  // leaves the 99 samples checked below.
  EXPECT_EQ(run.notes[0], "samples missing: 5, 30..49");
  const std::string text = runFileText(run);
  // An unknown set is written out as a word, and it must read back as no settings rather than as a
  // set of zeros.
  EXPECT_NE(text.find("\"settings\": \"unknown\""), std::string::npos);
  const RunFile back = parsed(text);
  EXPECT_FALSE(back.settings);
  EXPECT_FALSE(back.period);
  EXPECT_FALSE(back.model);
  EXPECT_TRUE(back.figures.timesInSamples);
  EXPECT_EQ(back.figures.missingIds, run.figures.missingIds);
  EXPECT_EQ(back.samples.size(), 99u);
  EXPECT_EQ(back.notes, run.notes);
}

TEST(RunFile, ARunStillMovingAtItsEndIsNotSettled) {
  RunFile run;
  run.period = 0.1;
  run.requested = 20;
  // y climbs 0.2 a sample and ends at 3.8, still moving and short of W = 5.
  for (unsigned k = 0; k < 20; ++k) run.samples.push_back(StepSample{k, 5, 0.2 * k, 5});
  completeRun(run);
  EXPECT_EQ(run.notes, std::vector<std::string>{"not settled"});
  run = stepRun();
  EXPECT_TRUE(run.notes.empty());
}

TEST(RunFile, RefusesWhatItCannotRead) {
  const std::string good = runFileText(stepRun());
  // Returns a copy of the good text with the first match changed. The expectation guards against a
  // pattern that the writer no longer produces, which would leave the case testing nothing.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // Each edited case differs from the good file in one place, so the error can only come from that
  // place. Version 2 has an error of its own, apart from a foreign format. Turning sample 5 into a
  // second 4 shows that a repeated number is refused too, not just a falling one.
  const struct {
    std::string text;
    RunFileError error;
  } cases[] = {
      {"", RunFileError::NotJson},
      {good.substr(0, good.size() / 2), RunFileError::NotJson},
      {"[1, 2]", RunFileError::NotARun},
      {replaced("kestrion-run 1", "other 1"), RunFileError::NotARun},
      {replaced("kestrion-run 1", "kestrion-run 2"), RunFileError::NewerVersion},
      {replaced("\"requested\": 120", "\"requested\": \"many\""), RunFileError::BadField},
      {replaced("\"requested\": 120", "\"requested\": 257"), RunFileError::BadField},
      {replaced("\"tvz\": 0.1015625", "\"tvz\": -1"), RunFileError::BadField},
      {replaced("[5, 3.5,", "[4, 3.5,"), RunFileError::BadField},  // ids must ascend
      {replaced("\"regul\": 2", "\"regul\": 300"), RunFileError::BadField},
  };
  for (const auto& c : cases) {
    RunFile out;
    // A marker set before parsing: a refused file must leave the caller's run as it was, not half
    // filled.
    out.port = "untouched";
    EXPECT_EQ(parseRunFile(c.text.data(), c.text.size(), out), c.error) << c.text.substr(0, 80);
    EXPECT_EQ(out.port, "untouched");
  }
}

}  // namespace
}  // namespace kestrion
