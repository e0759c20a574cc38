#include "qt/qt_controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <cstring>

#include "qt/cached_group_box.h"
#include "qt/elided_label.h"

namespace kestrion {

namespace {

constexpr int kDialogFontPixels = 11;
// New samples are painted at most every 100 ms: a buffer that comes sooner
// after the last paint, or shortly before the panel's tick, waits for the
// next buffer or the tick and is painted with it. Smooth enough to watch a
// step response rise.
constexpr int kTraceFrameMs = 100;

QRect qRect(const Rect& r) {
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QString textOf(const QWidget* w) {
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
  if (auto* combo = qobject_cast<const QComboBox*>(w)) return combo->currentText();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(w)) return fullTextOf(*label);
  if (auto* group = qobject_cast<const QGroupBox*>(w)) return group->title();
  return {};
}

void setTextOf(QWidget* w, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->setText(text);
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->setEditText(text);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->setText(text);
  if (auto* label = qobject_cast<QLabel*>(w)) {
    // The panel's lines keep to their rows: the rest goes to the tooltip.
    if (label->wordWrap()) return setElidedText(*label, text);
    return label->setText(text);
  }
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->setTitle(text);
}

}  // namespace

QtControls::QtControls(QWidget& client, const QTimer& paintTimer,
                       std::function<bool()> plainBackdrop, std::function<void(int)> onClick)
    : client_(client),
      traces_(client, kTraceFrameMs, paintTimer),
      plainBackdrop_(std::move(plainBackdrop)),
      onClick_(std::move(onClick)) {}

QWidget* QtControls::make(const ControlSpec& spec) {
  const QString caption = QString::fromUtf8(spec.caption);
  const int id = spec.id;
  switch (spec.style) {
    case StyleSet::GroupBox:
      return new CachedGroupBox(caption, &client_, plainBackdrop_);
    case StyleSet::Label: {
      auto* label = new QLabel(caption, &client_);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case StyleSet::EditBox:
      return new QLineEdit(caption, &client_);
    case StyleSet::PushButton:
    case StyleSet::RadioButton:
    case StyleSet::CheckBox: {
      QAbstractButton* button = nullptr;
      if (spec.style == StyleSet::PushButton)
        button = new QPushButton(caption, &client_);
      else if (spec.style == StyleSet::RadioButton)
        button = new QRadioButton(caption, &client_);
      else
        button = new QCheckBox(caption, &client_);
      QObject::connect(button, &QAbstractButton::clicked, [this, id] { onClick_(id); });
      return button;
    }
    case StyleSet::ComboBox: {
      auto* combo = new QComboBox(&client_);
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      return combo;
    }
  }
  return nullptr;
}

void QtControls::createControl(const ControlSpec& spec) {
  QWidget* w = make(spec);
  if (w == nullptr) return;
  w->setGeometry(spec.x, spec.y, spec.width, spec.height);
  if (spec.extra & EXTRA_DIALOG_FONT) {
    // The panel's rows are 14 pixels apart: the dialog size of the font.
    QFont font = w->font();
    font.setPixelSize(kDialogFontPixels);
    w->setFont(font);
    if (auto* label = qobject_cast<QLabel*>(w)) label->setWordWrap(true);
  }
  // Qt stacks a sibling over those made before it, and the table makes every
  // group box before the controls it frames (an inner box included): each box
  // lies behind its members and takes none of their clicks. Lowering boxes
  // would put an inner box behind the outer one.
  w->show();
  controls_.emplace_back(spec.id, w);
}

void QtControls::addComboString(int id, const char* text) {
  auto* combo = find<QComboBox>(id);
  if (combo == nullptr) return;
  // The first entry added would become the selection; the box starts with
  // none.
  const int selected = combo->currentIndex();
  combo->addItem(QString::fromUtf8(text));
  combo->setCurrentIndex(selected);
}

QWidget* QtControls::control(int id) const {
  for (const auto& [controlId, w] : controls_)
    if (controlId == id) return w;
  return nullptr;
}

int QtControls::GetWindowText(int id, char* buf, int size) {
  if (size <= 0) return 0;
  const QByteArray bytes = textOf(control(id)).toUtf8();
  const int n = std::min(static_cast<int>(bytes.size()), size - 1);
  std::memcpy(buf, bytes.constData(), static_cast<std::size_t>(n));
  buf[n] = '\0';
  return n;
}

void QtControls::SetDlgItemText(int id, const char* text) {
  if (QWidget* w = control(id)) setTextOf(w, QString::fromUtf8(text));
}

void QtControls::EnableDlgItem(int id, bool enabled) {
  if (QWidget* w = control(id)) w->setEnabled(enabled);
}

int QtControls::IsDlgButtonChecked(int id) {
  auto* button = find<QAbstractButton>(id);
  return button != nullptr && button->isChecked() ? 1 : 0;
}

void QtControls::CheckRadioButton(int first, int last, int check) {
  for (int id = first; id <= last; ++id) {
    auto* button = find<QAbstractButton>(id);
    if (button == nullptr) continue;
    // An auto-exclusive button refuses to be cleared while it is the checked
    // one; clearing all three must be possible.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(id == check);
    button->setAutoExclusive(exclusive);
  }
}

int QtControls::GetComboSelection(int id) {
  auto* combo = find<QComboBox>(id);
  return combo != nullptr ? combo->currentIndex() : -1;
}

void QtControls::SetComboSelection(int id, int index) {
  auto* combo = find<QComboBox>(id);
  if (combo == nullptr) return;
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void QtControls::InvalidateRect(const Rect& r) {
  client_.update(qRect(r));
}

void QtControls::InvalidateTraces(const Rect* rects, int count) {
  QRegion changed;
  for (int i = 0; i < count; ++i) changed += qRect(rects[i]);
  traces_.add(changed);
}

}  // namespace kestrion
