// Text for a word-wrapped label of fixed size (the panel's lines): as many
// whole lines as the label's height holds, the last cut with "…" when the
// text is longer, and then the whole text as the label's tooltip. A text
// that fits is shown as it is, with no tooltip.
//
// Contract: no errors; GUI thread only.
#pragma once

#include <QString>

class QLabel;

namespace kestrion {

void setElidedText(QLabel& label, const QString& text);
// The text last given to setElidedText, whole; the label's own text for any
// other label.
QString fullTextOf(const QLabel& label);

}  // namespace kestrion
