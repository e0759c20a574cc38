/*
 * Joins the form's controls, the loop logic and the drawing widget. A change in a watched control
 * ends in refresh(), which has the logic read again and asks for a repaint only when it reports a
 * change. The paint then calls back into the logic with a canvas.
 */
#include "qt/loop_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <functional>
#include <utility>

#include "model/settings_fields.h"
#include "qt/qt_canvas.h"

namespace kestrion {

namespace {

// The drawing: it covers all of itself, so nothing is filled under it first.
class LoopDrawing final : public QWidget {
 public:
  explicit LoopDrawing(std::function<void(Canvas&, const Rect&)> draw) : draw_(std::move(draw)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(kLoopWindowArea.right, kLoopWindowArea.bottom);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    QPainterCanvas canvas(painter, &event->region());
    // The area is the whole widget even when only a part is repainted, so the drawing's scale does
    // not depend on the exposed region.
    draw_(canvas, Rect{0, 0, width(), height()});
  }

 private:
  std::function<void(Canvas&, const Rect&)> draw_;
};

}  // namespace

LoopWindow::LoopWindow(QWidget* owner, QtControls& form, StepPanel& panel)
    : QWidget(owner, Qt::Window),
      logic_(form, panel),
      drawing_(
          new LoopDrawing([this](Canvas& canvas, const Rect& area) { logic_.draw(canvas, area); })),
      bode_(new QRadioButton(QStringLiteral("Bode"))),
      nyquist_(new QRadioButton(QStringLiteral("Nyquist"))) {
  setWindowTitle(QStringLiteral("Loop"));
  bode_->setChecked(true);
  auto* views = new QHBoxLayout;
  views->addWidget(bode_);
  views->addWidget(nyquist_);
  views->addStretch();
  // Installed on the window, the layout makes the drawing and both buttons its children, which the
  // window then deletes.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(views);
  layout->addWidget(drawing_, 1);
  const auto choose = [this](LoopView view) {
    if (logic_.setView(view)) drawing_->update();
  };
  connect(bode_, &QRadioButton::clicked, this, [choose] { choose(LoopView::Bode); });
  connect(nyquist_, &QRadioButton::clicked, this, [choose] { choose(LoopView::Nyquist); });
  watchForm(form);
  // The result can be dropped: nothing has been painted yet, so the first paint shows this state.
  logic_.update();
}

void LoopWindow::watchForm(QtControls& form) {
  // qobject_cast gives null for a null pointer or another type, so a field without a line edit or
  // combo box is passed over.
  for (const SettingsField& field : kSettingsFields) {
    QWidget* control = form.control(field.controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
      connect(edit, &QLineEdit::textChanged, this, &LoopWindow::refresh);
    if (auto* combo = qobject_cast<QComboBox*>(control))
      connect(combo, &QComboBox::currentIndexChanged, this, &LoopWindow::refresh);
  }
  for (const RegulatorType& type : kRegulatorTypes)
    if (auto* button = qobject_cast<QAbstractButton*>(form.control(type.buttonId)))
      connect(button, &QAbstractButton::toggled, this, &LoopWindow::refresh);
}

void LoopWindow::refresh() {
  if (logic_.update()) drawing_->update();
}

}  // namespace kestrion
