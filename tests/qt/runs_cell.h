// The Runs window's cells by their column's head, so that tests name what
// they read and do not depend on where a column stands.
#pragma once

#include <QHeaderView>
#include <QString>
#include <QTableWidget>

namespace kestrion::test {

inline int runsColumn(const QTableWidget& table, const QString& head) {
  for (int c = 0; c < table.columnCount(); ++c)
    if (table.horizontalHeaderItem(c) != nullptr && table.horizontalHeaderItem(c)->text() == head)
      return c;
  return -1;
}

// The text of `row` under `head`; "(no such column)" when none is headed so.
inline QString cell(const QTableWidget& table, int row, const QString& head) {
  const int c = runsColumn(table, head);
  if (c < 0 || table.item(row, c) == nullptr) return QStringLiteral("(no such column)");
  return table.item(row, c)->text();
}

}  // namespace kestrion::test
