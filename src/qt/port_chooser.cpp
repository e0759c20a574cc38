/*
 * Gives a line edit a drop-down menu and inline completion, both fed by one port listing. Opening
 * the menu runs refresh, which lists through listNames and then rebuilds the entries; the box
 * taking the focus runs listNames alone. Both paths refill names_, the model the completer reads,
 * so the completer itself is set up once.
 */
#include "qt/port_chooser.h"

#include <QAction>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace kestrion {

namespace {

// A small downward triangle, the usual sign of a drop-down.
QIcon arrowIcon(const QWidget& w) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(w.palette().color(QPalette::Text));
  painter.drawPolygon(QPolygon({QPoint(2, 4), QPoint(10, 4), QPoint(6, 9)}));
  return QIcon(pixmap);
}

}  // namespace

PortChooser::PortChooser(QLineEdit& nameBox) : QObject(&nameBox), nameBox_(nameBox) {
  QAction* open = nameBox_.addAction(arrowIcon(nameBox_), QLineEdit::TrailingPosition);
  open->setToolTip(QStringLiteral("Ports found"));
  // popup emits aboutToShow before the menu appears, so the refresh connected below fills it in
  // time.
  QObject::connect(open, &QAction::triggered, this,
                   [this] { menu_.popup(nameBox_.mapToGlobal(QPoint(0, nameBox_.height()))); });
  QObject::connect(&menu_, &QMenu::aboutToShow, this, [this] { refresh(); });

  auto* completer = new QCompleter(&names_, this);
  completer->setCaseSensitivity(Qt::CaseInsensitive);
  // Inline: a popup would take the next click, and Open Port is the next
  // click; the menu shows the whole list.
  completer->setCompletionMode(QCompleter::InlineCompletion);
  nameBox_.setCompleter(completer);
  nameBox_.installEventFilter(this);
}

QString PortChooser::describe(const PortInfo& port) {
  QString text = QString::fromStdString(port.typedName) + QStringLiteral("  ");
  if (port.board) {
    text += QStringLiteral("kestrion-board on ") + QString::fromStdString(port.device);
  } else if (port.usb) {
    // With one part missing, trimmed drops the stray space; with both missing nothing is left, and
    // the description stands in.
    QString what = QString::fromStdString(port.manufacturer + " " + port.product).trimmed();
    if (what.isEmpty()) what = QString::fromStdString(port.description);
    // Four hex digits each, padded with zeros: vendor 0x403 and product 0x6001 give (0403:6001).
    // arg works on the literal alone, before the joining, so a percent sign in a product name
    // stays as it is.
    text += what + QStringLiteral(" (%1:%2)")
                       .arg(port.usbVendor, 4, 16, QLatin1Char('0'))
                       .arg(port.usbProduct, 4, 16, QLatin1Char('0'));
  } else {
    text += QString::fromStdString(port.device);
  }
  // Only the first holder is named; a held port with no holder listed gets no note.
  if (port.use == PortUse::Held && !port.holders.empty()) {
    const PortHolder& holder = port.holders.front();
    text += holder.pid == QCoreApplication::applicationPid()
                ? QStringLiteral(", open here")
                : QStringLiteral(", held by ") + QString::fromStdString(holder.program);
  } else if (port.use == PortUse::NoAccess)
    text += QStringLiteral(", no access (see the group dialout)");
  return text;
}

QStringList PortChooser::listNames(std::vector<PortInfo>& ports) {
  listPorts(ports);
  QStringList names;
  for (const PortInfo& port : ports) {
    if (!port.typedName.empty()) names << QString::fromStdString(port.typedName);
  }
  names_.setStringList(names);
  return names;
}

void PortChooser::refresh() {
  std::vector<PortInfo> ports;
  const QStringList names = listNames(ports);
  // This deletes the menu's old actions, so it must not run while one of them is emitting
  // triggered.
  menu_.clear();
  for (const PortInfo& port : ports) {
    if (port.typedName.empty()) continue;  // nothing the box could take
    const QString name = QString::fromStdString(port.typedName);
    QAction* pick = menu_.addAction(describe(port));
    // The name is captured by value: ports is gone by the time of a pick.
    QObject::connect(pick, &QAction::triggered, this, [this, name] {
      nameBox_.setText(name);
      nameBox_.setFocus();
    });
  }
  // The loop above skips the same ports as listNames, so no names means no entries.
  if (names.isEmpty()) menu_.addAction(QStringLiteral("No ports found"))->setEnabled(false);
}

bool PortChooser::eventFilter(QObject* watched, QEvent* event) {
  // The completer's names only: the focus also comes back from a pick in the
  // menu, whose actions must outlive their own signal.
  if (watched == &nameBox_ && event->type() == QEvent::FocusIn) {
    std::vector<PortInfo> ports;
    listNames(ports);
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kestrion
