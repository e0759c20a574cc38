// The Runs window's table, whatever toolkit shows it: one row a run of the
// history with its number, time, set and figures, sorted by any column, and
// the same table as CSV. The set's columns come from the settings table
// (model/settings_fields.h) and the figures' from the figures table
// (model/figures.h), so a new field or figure is a new column.
//
// How a column sorts: numbers as numbers, texts as texts (bytes), and an
// unknown cell after every known one whichever way the column runs; rows
// that compare equal keep the history's order (oldest first).
//
// CSV: a head row, then one line a row in the table's order; numbers with
// '.' and no unit (the head names it, and the "times" column says whether a
// run's times are seconds or samples), an unknown cell empty, a text with a
// comma, a quote or a line break quoted with its quotes doubled; lines end
// in "\n".
//
// Contract: pure logic, no errors (a column out of range sorts nothing).
// Threading: the caller's (the window's UI thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/run_history.h"

namespace kestrion {

struct RunCell {
  std::string text;              // as the table shows it, with its unit
  std::string csv;               // as the CSV holds it
  std::optional<double> number;  // the value a numeric column sorts by
  bool known = true;             // false: sorts last, empty in CSV
};

struct RunsRow {
  unsigned number = 0;  // the run's number in the history
  bool shown = true;
  std::vector<RunCell> cells;
};

class RunsTable {
 public:
  // `clock` writes a run's time (ms since 1970 UTC) as the user reads it.
  explicit RunsTable(std::function<std::string(std::int64_t)> clock);

  // The columns' heads, as the table and as the CSV names them.
  const std::vector<std::string>& heads() const { return heads_; }
  const std::vector<std::string>& csvHeads() const { return csvHeads_; }
  std::size_t columnCount() const { return heads_.size(); }

  // The history's runs as rows, in the sort in force.
  void load(const RunHistory& history);
  // Sorts by `column`; the sort holds for later loads.
  void sortBy(std::size_t column, bool ascending);
  std::optional<std::size_t> sortColumn() const { return sortColumn_; }
  bool ascending() const { return ascending_; }

  const std::vector<RunsRow>& rows() const { return rows_; }
  std::string csv() const;

 private:
  void sortRows();

  std::function<std::string(std::int64_t)> clock_;
  std::vector<std::string> heads_, csvHeads_;
  std::vector<RunsRow> rows_;
  std::optional<std::size_t> sortColumn_;
  bool ascending_ = true;
};

}  // namespace kestrion
