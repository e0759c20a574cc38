#include "qt/tune_dialog.h"

#include <QHideEvent>

#include "tuning/tune_dialog_layout.h"

namespace kestrion {

namespace {
// The progress line counts the seconds left by this tick.
constexpr int kTickMs = 250;
}  // namespace

QtTuneDialog::QtTuneDialog(QWidget* parent, TuneDialogHost& host)
    : QDialog(parent),
      controls_(
          *this, tick_, [] { return true; },
          [this](int id) {
            if (model_) model_->onClick(static_cast<unsigned>(id));
          }) {
  setWindowTitle(QString::fromUtf8(kTuneDialogTitle));
  setModal(false);
  setFixedSize(kTuneDialogWidth, kTuneDialogHeight);
  DoCreateTuneDialog(controls_);
  model_ = std::make_unique<TuneDialog>(controls_, host);
  clock_.start();
  tick_.setInterval(kTickMs);
  connect(&tick_, &QTimer::timeout,
          [this] { model_->tick(static_cast<uint64_t>(clock_.elapsed())); });
  tick_.start();
}

void QtTuneDialog::hideEvent(QHideEvent* event) {
  // A minimised dialog hides spontaneously and goes on; a closed one stops.
  if (!event->spontaneous()) model_->closing();
  QDialog::hideEvent(event);
}

}  // namespace kestrion
