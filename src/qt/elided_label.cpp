#include "qt/elided_label.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <QVariant>
#include <algorithm>

namespace kestrion {

namespace {

constexpr const char* kFullText = "kestrionFullText";

struct Wrapped {
  QStringList lines;
  bool overflows = false;  // a line wider than the width (a long word)
};

// `text` broken into lines of `width` as `mode` breaks them.
Wrapped wrap(const QString& text, const QFont& font, int width, QTextOption::WrapMode mode) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(mode);
  layout.setTextOption(option);
  Wrapped out;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    out.overflows = out.overflows || line.naturalTextWidth() > width;
    out.lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return out;
}

}  // namespace

void setElidedText(QLabel& label, const QString& text) {
  label.setProperty(kFullText, text);
  const QFontMetrics metrics(label.font());
  const int width = label.contentsRect().width();
  const int rows = std::max(1, label.contentsRect().height() / metrics.lineSpacing());

  // As the label wraps it: shown as it is when it fits.
  const Wrapped asLabel = wrap(text, label.font(), width, QTextOption::WordWrap);
  if (!asLabel.overflows && asLabel.lines.size() <= rows) {
    label.setText(text);
    label.setToolTip(QString());
    return;
  }
  // Otherwise the rows that fit, a long word broken anywhere, and the rest
  // of the text cut at the end of the last row.
  const Wrapped broken = wrap(text, label.font(), width, QTextOption::WrapAtWordBoundaryOrAnywhere);
  QStringList shown = broken.lines.mid(0, rows - 1);
  const QString rest = broken.lines.mid(rows - 1).join(QLatin1Char(' '));
  shown << metrics.elidedText(rest, Qt::ElideRight, width);
  label.setText(shown.join(QLatin1Char('\n')));
  label.setToolTip(text);
}

QString fullTextOf(const QLabel& label) {
  const QVariant full = label.property(kFullText);
  return full.isValid() ? full.toString() : label.text();
}

}  // namespace kestrion
