// The guard of the set in force: what each ending must write back, and what
// it says the board holds afterwards.
#include "model/set_in_force.h"

#include <gtest/gtest.h>

#include "model/settings_fields.h"

namespace kestrion {
namespace {

regSettings_float psd(float k) {
  regSettings_float s{};
  s.iRegul = REGUL_PSD;
  s.iTvz = 1.0f / 32;
  s.iK = k;
  s.iTi = 0.5f;
  s.iTd = 0.0625f;
  return s;
}

TEST(SetInForceGuard, NothingSentNeedsNothingWrittenAndSaysNothing) {
  SetInForceGuard guard(psd(1));
  guard.portLost();
  EXPECT_EQ(guard.writeBack(), std::nullopt);
  EXPECT_FALSE(guard.mayHoldExperiment());
  EXPECT_EQ(guard.state(), RestoreState::Untouched);
  EXPECT_EQ(guard.text(), "");
}

TEST(SetInForceGuard, AfterASendTheSetInForceGoesBackOnce) {
  SetInForceGuard guard(psd(1));
  guard.sending(psd(2));
  guard.sending(psd(3));
  ASSERT_TRUE(guard.writeBack());
  EXPECT_TRUE(sameSettings(*guard.writeBack(), psd(1)));
  EXPECT_TRUE(guard.mayHoldExperiment());
  EXPECT_EQ(guard.text(),
            "not written back yet: the board may still hold K=3 Ti=0.5 Td=0.0625 (the last set "
            "sent), not the set in force");
  guard.writtenBack();
  EXPECT_EQ(guard.state(), RestoreState::InForceBack);
  EXPECT_FALSE(guard.mayHoldExperiment());
  EXPECT_EQ(guard.writeBack(), std::nullopt) << "back already";
  EXPECT_EQ(guard.text(), "the set in force is back on the board");
}

TEST(SetInForceGuard, AnAppliedBestIsWrittenInsteadOfTheSetInForce) {
  SetInForceGuard guard(psd(1));
  guard.sending(psd(2));
  guard.applyBest(psd(2.5f));
  ASSERT_TRUE(guard.writeBack());
  EXPECT_EQ(guard.writeBack()->iK, 2.5f);
  guard.writeBackFailed();
  EXPECT_EQ(guard.text(),
            "the write-back failed: the board may still hold K=2 Ti=0.5 Td=0.0625 (the last set "
            "sent), not the best set");
  SetInForceGuard applied(psd(1));
  applied.sending(psd(2));
  applied.applyBest(psd(2));
  applied.writtenBack();
  EXPECT_EQ(applied.state(), RestoreState::BestApplied);
  EXPECT_EQ(applied.text(), "the best set is on the board");
}

// A lost port takes nothing: nothing is written, and the text says what
// the board may hold (an ON-OFF set in its own words).
TEST(SetInForceGuard, ALostPortWritesNothingAndSaysWhatTheBoardMayHold) {
  regSettings_float relay = psd(1);
  relay.iRegul = REGUL_ONOFF;
  relay.iHyst = 0.1f;
  SetInForceGuard guard(psd(1));
  guard.sending(relay);
  guard.portLost();
  EXPECT_EQ(guard.writeBack(), std::nullopt);
  EXPECT_TRUE(guard.mayHoldExperiment());
  EXPECT_EQ(guard.state(), RestoreState::PortLost);
  EXPECT_EQ(guard.text(),
            "the port is gone: the board may still hold ON-OFF, hysteresis 0.1 V (the last set "
            "sent), not the set in force");
  guard.sending(psd(2));  // a later send does not bring the port back
  EXPECT_EQ(guard.state(), RestoreState::PortLost);
}

}  // namespace
}  // namespace kestrion
