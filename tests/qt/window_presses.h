// Pressing the main window's buttons from a Qt test. A request just after
// the port opened may still find it closed or the link busy: pressUntil
// presses again, a few times, closing the notices between, until what the
// press should bring holds.
#pragma once

#include <QMessageBox>
#include <QTest>
#include <functional>

#include "qt/main_window.h"

namespace kestrion::test {

inline void press(MainWindow& window, int id) {
  QTest::mouseClick(window.controls().control(id), Qt::LeftButton);
}

inline bool pressUntil(MainWindow& window, int id, const std::function<bool()>& done,
                       int timeoutMs) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    press(window, id);
    if (QTest::qWaitFor(done, timeoutMs)) return true;
    for (QMessageBox* box : window.notifications().openBoxes()) box->close();
  }
  return false;
}

}  // namespace kestrion::test
