// The Tune dialog's model, headless: the test plays the window's experiment
// runner (begin, the steps, the ending) on a plant model, and reads what
// the dialog shows and asks of its window.
#include "tuning/tune_dialog.h"

#include <gtest/gtest.h>

#include "common/fake_form.h"
#include "model/figures.h"
#include "model/sampling_period.h"
#include "model/suggestion.h"
#include "sim/board.h"
#include "tuning/tune_dialog_layout.h"

namespace kestrion {
namespace {

using test::FakeForm;

// Stands in for the window: it keeps what the dialog asks for and runs nothing itself. The plan is
// only pointed to, and the tests drive it through that pointer as the runner would.
struct FakeHost final : TuneDialogHost {
  bool startExperiments(ExperimentPlan& p) override {
    // Counted before the busy check, so a test can tell a start that was refused (1) from one the
    // dialog never asked for (0).
    ++starts;
    if (busy) return false;
    plan = &p;
    return true;
  }
  void stopExperiments() override { ++stops; }
  void putInForm(const regSettings_float& set) override { inForm = set; }
  bool sendSettings(const regSettings_float& set) override {
    // A refused set is not recorded, so `sent` holds only sets the host accepted.
    if (busy) return false;
    sent = set;
    return true;
  }
  bool busy = false;
  int starts = 0, stops = 0;
  ExperimentPlan* plan = nullptr;
  std::optional<regSettings_float> inForm, sent;
};

// The emulated board's power-on set, converted from the board's fractions to the floats the dialog
// and the tuner work with.
regSettings_float defaultSet() {
  const regSettings_frac frac = sim::Board::defaultSettings();
  regSettings_float set{};
  Settings_frac2float2(&set, &frac);
  return set;
}

const LagModel kPlant{1.0, 0.5, 0.1, 0.0};

class TuneDialogTest : public ::testing::Test {
 protected:
  std::string cell(unsigned row, unsigned column) { return form.texts[tuneCellId(row, column)]; }
  bool enabled(int id) { return !form.disabled[id]; }
  // Start with the limits in the boxes; the runner begins from the set in force.
  void start(const char* overshoot = "5", const char* ms = "1.6", const char* budget = "4") {
    // The boxes must be filled before the click, because the click is what checks them and asks
    // the host to start.
    form.texts[ID_TUNE_OVERSHOOT] = overshoot;
    form.texts[ID_TUNE_MS] = ms;
    form.texts[ID_TUNE_BUDGET] = budget;
    dialog.onClick(ID_TUNE_START);
    // A start that was refused or never asked for leaves the plan null in a fresh fixture, and
    // then there is nothing to begin.
    if (host.plan != nullptr) host.plan->begin(inForce);
  }
  // Measures the pending step on the plant; false when there is none.
  bool step() {
    const std::optional<ExperimentStep> s = host.plan->pending();
    if (!s) return false;
    // The plant answers with exactly the set and the number of samples the step asks for, so a run
    // on it is repeatable and has no noise.
    host.plan->measured(predictStep(kPlant, s->set, s->samples).samples);
    return true;
  }
  // `text` comes without a full stop; the dialog adds it when it builds the status line.
  void end(ExperimentStop stop, RestoreState restore, const char* text) {
    host.plan->ended({stop, restore, text});
  }

  FakeForm form;
  FakeHost host;
  // Declared after the form and the host it works on, so that it is built after them and destroyed
  // before them.
  TuneDialog dialog{form, host};
  regSettings_float inForce = defaultSet();
};

TEST_F(TuneDialogTest, RowsFillAsTheExperimentsReportAndTheBestCanBePutInFormOrSent) {
  EXPECT_TRUE(form.checked[ID_TUNE_ITAE]) << "ITAE is the default objective";
  EXPECT_TRUE(enabled(ID_TUNE_START));
  EXPECT_FALSE(enabled(ID_TUNE_STOP));
  EXPECT_FALSE(enabled(ID_TUNE_SEND));
  // The tick carries the clock in milliseconds. Given before the start, it sets the moment from
  // which the first experiment's remaining time is counted.
  dialog.tick(10'000);
  start();
  ASSERT_NE(host.plan, nullptr);
  EXPECT_FALSE(enabled(ID_TUNE_START));
  EXPECT_FALSE(enabled(ID_TUNE_BUDGET));
  EXPECT_TRUE(enabled(ID_TUNE_STOP));

  // The identification: the set in force over 255 samples, measured "…".
  std::optional<ExperimentStep> s = host.plan->pending();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->samples, 255u);
  EXPECT_EQ(cell(0, 0), "1");
  EXPECT_EQ(cell(0, 1), "identification");
  EXPECT_EQ(cell(0, 2), "PSD K 3.000 Ti 0.500 Td 0.125");
  EXPECT_EQ(cell(0, 3), "255");
  EXPECT_EQ(cell(0, 5), "…");
  EXPECT_EQ(cell(1, 0), "");
  // The dialog shows 8.0 s for 255 samples, about 1/32 s each. No tick has come since the start,
  // so all of it is still left.
  EXPECT_EQ(form.texts[ID_TUNE_PROGRESS], "experiment 1 of 4: 255 samples, 8.0 s, 8.0 s left");
  // 3 s after the start at 10 000, so 5.0 of the 8.0 s remain.
  dialog.tick(13'000);
  EXPECT_EQ(form.texts[ID_TUNE_PROGRESS], "experiment 1 of 4: 255 samples, 8.0 s, 5.0 s left");
  // 20 s after the start, well past the 8.0 s, so the remaining time has to stop at zero.
  dialog.tick(30'000);
  EXPECT_EQ(form.texts[ID_TUNE_PROGRESS], "experiment 1 of 4: 255 samples, 8.0 s, 0.0 s left")
      << "an experiment that overruns has no time left, not less";

  // Handing over the samples ends the experiment: the "…" of its row gives way to figures, and the
  // next step can be asked for.
  host.plan->measured(predictStep(kPlant, s->set, s->samples).samples);
  EXPECT_NE(cell(0, 5), "…");
  EXPECT_NE(cell(0, 8), "—") << "the set in force's Ms on the identified model";
  // The confirmation: its prediction before it is measured.
  s = host.plan->pending();
  ASSERT_TRUE(s);
  EXPECT_EQ(cell(1, 1), "confirmation");
  EXPECT_LT(s->samples, 255u);
  // Column 4 holds the prediction and column 5 the measurement. "—" stands for no value and "…"
  // for one still to come, so here the first is known and the second is not.
  EXPECT_NE(cell(1, 4), "—");
  EXPECT_EQ(cell(1, 5), "…");
  EXPECT_LE(std::stod(cell(1, 8)), 1.6);
  const double seconds = s->samples * boardSamplingPeriod(inForce);
  // rfind with position 0 tests for a prefix. The comparison ends before the time left, which
  // depends on the clock and not on the step.
  EXPECT_EQ(form.texts[ID_TUNE_PROGRESS].rfind("experiment 2 of 4: " + std::to_string(s->samples) +
                                                   " samples, " + fixedText(seconds, 1) + " s, ",
                                               0),
            0u)
      << form.texts[ID_TUNE_PROGRESS];
  host.plan->measured(predictStep(kPlant, s->set, s->samples).samples);
  // Runs the remaining confirmations until the tuner has no further step, which the budget of 4
  // experiments guarantees.
  while (step()) {
  }
  EXPECT_FALSE(enabled(ID_TUNE_SEND)) << "nothing to send before the run has ended";
  // Only the runner's ending frees Start and offers the best set, since until then the board may
  // still hold a set under trial.
  end(ExperimentStop::Done, RestoreState::InForceBack, "The set in force is back on the board");

  const TuneResult& r = dialog.tuner()->result();
  ASSERT_TRUE(r.best);
  EXPECT_EQ(form.texts[ID_TUNE_STATUS], tuneEndText(r) + " The set in force is back on the board.");
  EXPECT_EQ(form.texts[ID_TUNE_PROGRESS], "");
  // `best` counts from 0, like the rows, while the text below numbers experiments from 1: best 1
  // is row 1 and "experiment 2".
  EXPECT_EQ(cell(static_cast<unsigned>(*r.best), 1), "confirmation, best");
  EXPECT_EQ(form.texts[ID_TUNE_BEST].rfind("Best: experiment " + std::to_string(*r.best + 1), 0),
            0u)
      << form.texts[ID_TUNE_BEST];
  EXPECT_TRUE(enabled(ID_TUNE_START));
  EXPECT_FALSE(enabled(ID_TUNE_STOP));
  ASSERT_TRUE(enabled(ID_TUNE_PUT_IN_FORM));
  ASSERT_TRUE(enabled(ID_TUNE_SEND));

  const regSettings_float& best = r.experiments[*r.best].set;
  dialog.onClick(ID_TUNE_PUT_IN_FORM);
  ASSERT_TRUE(host.inForm);
  EXPECT_EQ(host.inForm->iK, best.iK);
  EXPECT_FALSE(host.sent) << "Put in form sends nothing";
  // A refused send must not use up the best set: the same click succeeds below once the host is
  // free.
  host.busy = true;  // a relay test runs
  dialog.onClick(ID_TUNE_SEND);
  EXPECT_EQ(form.texts[ID_TUNE_STATUS],
            "The best set was not sent: another experiment is running.");
  host.busy = false;
  dialog.onClick(ID_TUNE_SEND);
  ASSERT_TRUE(host.sent);
  EXPECT_EQ(host.sent->iTi, best.iTi);
  // A run that ends by itself, and the sending after it, never ask the window to stop anything.
  EXPECT_EQ(host.stops, 0);
}

TEST_F(TuneDialogTest, StopMidWayEndsWithTheSetInForceBackAndNoBest) {
  start();
  ASSERT_TRUE(step());  // the identification
  ASSERT_TRUE(host.plan->pending());
  EXPECT_EQ(cell(1, 5), "…");
  // The click only passes the wish on to the window. The plan goes on until the runner cancels it,
  // which the test does itself below.
  dialog.onClick(ID_TUNE_STOP);
  EXPECT_EQ(host.stops, 1);
  // The runner cancels the plan, writes the set in force back, then ends.
  host.plan->cancel();
  EXPECT_FALSE(host.plan->pending());
  // Between the cancel and the ending the dialog shows that the set in force is being written
  // back.
  EXPECT_EQ(form.texts[ID_TUNE_PROGRESS], "Putting the set in force back…");
  end(ExperimentStop::Stopped, RestoreState::InForceBack, "The set in force is back on the board");
  // Only the identification was measured, so it alone counts: 255 samples, 8.0 s, and "experiment"
  // in the singular.
  EXPECT_EQ(form.texts[ID_TUNE_STATUS],
            "Ended: stopped. Board time 8.0 s in 1 experiment. The set in force is back on the "
            "board.");
  EXPECT_EQ(cell(1, 0), "") << "the experiment never measured leaves no row";
  EXPECT_NE(cell(0, 5), "");
  EXPECT_EQ(form.texts[ID_TUNE_BEST], "");
  EXPECT_FALSE(enabled(ID_TUNE_SEND));
  EXPECT_FALSE(enabled(ID_TUNE_PUT_IN_FORM));
  // The fake delivers the click although the button is disabled, so this shows that the handler
  // itself sends nothing without a best set.
  dialog.onClick(ID_TUNE_SEND);
  EXPECT_FALSE(host.sent);
  EXPECT_TRUE(enabled(ID_TUNE_START));

  // Started again, the rows are the new run's; closing the dialog stops it.
  start();
  // The figure left in this cell by the stopped run has been replaced by the mark of a measurement
  // under way.
  EXPECT_EQ(cell(0, 5), "…");
  // Closing during a run asks for a stop just as the button does: one from the first run and this
  // one make 2.
  dialog.closing();
  EXPECT_EQ(host.stops, 2);
  dialog.closing();
  EXPECT_EQ(host.stops, 3) << "a run not yet ended is stopped again";
}

TEST_F(TuneDialogTest, ALostPortSaysWhatTheBoardMayHold) {
  start();
  ASSERT_TRUE(step());
  ASSERT_TRUE(host.plan->pending());
  host.plan->cancel();
  end(ExperimentStop::PortLost, RestoreState::PortLost,
      "The port is gone: the board may still hold K=4.25 Ti=0.59 Td=0.08 (the last set sent), "
      "not the set in force");
  const std::string& status = form.texts[ID_TUNE_STATUS];
  // The dialog puts its own sentence for the lost port first and the runner's text after it; the
  // search spans the joint, so both must be there in that order.
  EXPECT_NE(status.find("The port is lost. The port is gone: the board may still hold K=4.25"),
            std::string::npos)
      << status;
  EXPECT_FALSE(enabled(ID_TUNE_SEND));
}

TEST_F(TuneDialogTest, AFailedMeasurementEndsTheRunWithItsReason) {
  start();
  ASSERT_TRUE(host.plan->pending());
  // Reported before the ending, as the runner would do it, so that the tuner's result already
  // holds the failure when the status is built.
  host.plan->measureFailed();
  end(ExperimentStop::NoAnswer, RestoreState::InForceBack, "The set in force is back on the board");
  // The status joins the tuner's error, the runner's reason for stopping and the state of the
  // board. The failed experiment adds neither to the count nor to the board time, and its row is
  // cleared.
  EXPECT_EQ(form.texts[ID_TUNE_STATUS],
            "Ended: failed. Board time 0.0 s in 0 experiments. An experiment could not be "
            "measured. The board did not answer. The set in force is back on the board.");
  EXPECT_EQ(cell(0, 0), "");
}

// The texts of the three boxes, one of them bad in each case, and the label with which the status
// must begin.
struct BadLimits {
  const char *overshoot, *ms, *budget, *named;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadLimits; without it a failing case would be printed as raw bytes.
void PrintTo(const BadLimits& c, std::ostream* os) {
  *os << "'" << c.overshoot << "' '" << c.ms << "' '" << c.budget << "'";
}

class TuneDialogLimits : public TuneDialogTest, public ::testing::WithParamInterface<BadLimits> {};

TEST_P(TuneDialogLimits, ABoxOutOfItsRangeSendsNothingAndIsNamed) {
  const BadLimits& c = GetParam();
  start(c.overshoot, c.ms, c.budget);
  // The limits are checked before the window is asked: not even a refused start is counted.
  EXPECT_EQ(host.starts, 0);
  EXPECT_EQ(form.texts[ID_TUNE_STATUS].rfind(c.named, 0), 0u) << form.texts[ID_TUNE_STATUS];
  EXPECT_TRUE(enabled(ID_TUNE_START));
}

// Covers empty text, text that is no number, trailing characters as in "1.6x", values outside the
// range on either side, and a fraction where a whole number of experiments is needed.
INSTANTIATE_TEST_SUITE_P(Boxes, TuneDialogLimits,
                         ::testing::Values(BadLimits{"", "1.6", "4", "Overshoot %"},
                                           BadLimits{"five", "1.6", "4", "Overshoot %"},
                                           BadLimits{"101", "1.6", "4", "Overshoot %"},
                                           BadLimits{"5", "0.9", "4", "Ms at most"},
                                           BadLimits{"5", "1.6x", "4", "Ms at most"},
                                           BadLimits{"5", "1.6", "0", "Experiments"},
                                           BadLimits{"5", "1.6", "9", "Experiments"},
                                           BadLimits{"5", "1.6", "2.5", "Experiments"}));

TEST_F(TuneDialogTest, LimitsTakeDecimalCommasBlanksAndTheObjective) {
  // Both buttons are set here because writing to `checked` directly does not clear the other one.
  form.checked[ID_TUNE_IAE] = true;
  form.checked[ID_TUNE_ITAE] = false;
  // The commas are read as decimal points and the blanks dropped: the limits become 2.5 % and 1.4,
  // which the confirmation is held to below.
  start(" 2,5 ", "1,4", "2");
  ASSERT_EQ(host.starts, 1) << form.texts[ID_TUNE_STATUS];
  EXPECT_EQ(dialog.tuner()->budget(), 2u);
  while (step()) {
  }
  end(ExperimentStop::Done, RestoreState::InForceBack, "The set in force is back on the board");
  const TuneResult& r = dialog.tuner()->result();
  // A budget of 2 leaves room for the identification and one confirmation, so index 1 is the only
  // candidate.
  EXPECT_EQ(r.experiments.size(), 2u);
  ASSERT_TRUE(r.experiments[1].robustness);
  EXPECT_LE(r.experiments[1].robustness->ms, 1.4);
  EXPECT_LE(*r.experiments[1].predicted->overshootPercent, 2.5);
  EXPECT_NE(form.texts[ID_TUNE_BEST].find(": IAE "), std::string::npos) << form.texts[ID_TUNE_BEST];
}

TEST_F(TuneDialogTest, AStartRefusedByTheWindowSaysSo) {
  host.busy = true;
  start();
  // The dialog did ask, unlike with a bad limit; it was the window that said no, so the buttons
  // must go back to their state before the click.
  EXPECT_EQ(host.starts, 1);
  EXPECT_EQ(form.texts[ID_TUNE_STATUS], "Another experiment is running: wait for it to end.");
  EXPECT_TRUE(enabled(ID_TUNE_START));
  EXPECT_FALSE(enabled(ID_TUNE_STOP));
}

}  // namespace
}  // namespace kestrion
