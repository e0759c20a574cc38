// The runs table's columns, cells, order and CSV.
#include "ui/runs_table.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "model/figures.h"
#include "model/metrics_text.h"
#include "model/settings_fields.h"

namespace kestrion {

namespace {

enum class ColumnKind { Run, Time, Setting, Figure, Ms, Pm, Times, File };

// `field` is set for Setting columns alone and `figure` counts for Figure columns alone; for the
// other kinds both keep their defaults and are not read.
struct Column {
  ColumnKind kind;
  const SettingsField* field = nullptr;
  Figure figure = Figure::Y0;
};

// The one place that sets the column order. Heads, CSV heads and cells are all built by walking
// this list, so an index means the same column in each of them.
std::vector<Column> columns() {
  std::vector<Column> out = {{ColumnKind::Run}, {ColumnKind::Time}};
  for (const SettingsField& f : kSettingsFields) out.push_back({ColumnKind::Setting, &f});
  for (std::size_t i = 0; i < kFigureCount; ++i)
    out.push_back({ColumnKind::Figure, nullptr, kFigures[i].figure});
  for (ColumnKind k : {ColumnKind::Ms, ColumnKind::Pm, ColumnKind::Times, ColumnKind::File})
    out.push_back({k});
  return out;
}

// Changes an ASCII letter only, without the locale, so a text that starts with a UTF-8 sequence
// stays whole.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// `unit` is an empty string, not null, for a field without a unit: its first character is read
// unchecked.
std::string withUnit(const std::string& name, const char* unit) {
  return unit[0] == '\0' ? name : name + " " + unit;
}

std::string head(const Column& c) {
  switch (c.kind) {
    case ColumnKind::Run:
      return "Run";
    case ColumnKind::Time:
      return "Time";
    case ColumnKind::Setting:
      return withUnit(capitalised(c.field->name), c.field->unit);
    case ColumnKind::Figure:
      return figureTitle(c.figure);
    case ColumnKind::Ms:
      return "Ms";
    case ColumnKind::Pm:
      return "PM";
    case ColumnKind::Times:
      return "Times";
    case ColumnKind::File:
      return "File";
  }
  return "";
}

// The CSV's head names the unit of the numbers below it; times in seconds
// (a run in samples says so in the "times" column).
std::string csvHead(const Column& c) {
  switch (c.kind) {
    case ColumnKind::Setting:
      return withUnit(c.field->name, c.field->unit);
    case ColumnKind::Figure:
      return figureHead(c.figure, false, false);
    case ColumnKind::Pm:
      return "PM deg";
    // The other heads are the table's in lower case, so "Run" becomes "run" and "File" becomes
    // "file".
    default: {
      std::string text = head(c);
      std::transform(text.begin(), text.end(), text.begin(), [](char ch) {
        return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
      });
      return text;
    }
  }
}

RunCell unknownCell() {
  RunCell cell;
  cell.text = TXT_UNKNOWN;
  cell.known = false;
  return cell;
}

RunCell textCell(std::string text) {
  RunCell cell;
  // Copied before the move below; in the other order the CSV text would be taken from a string
  // already emptied.
  cell.csv = text;
  cell.text = std::move(text);
  return cell;
}

// The sort goes by `value`, so the two texts may be rounded or carry a unit without changing the
// order.
RunCell numberCell(double value, std::string text, std::string csv) {
  RunCell cell;
  cell.text = std::move(text);
  cell.csv = std::move(csv);
  cell.number = value;
  return cell;
}

RunCell settingCell(const SettingsField& field, const regSettings_float& s) {
  switch (field.kind) {
    case FieldKind::Type:
      return textCell(regulatorName(s.iRegul));
    case FieldKind::Filter: {
      const float index = s.iFltr;
      // NaN fails this test too, so the cast below only meets numbers inside the entries. A
      // fraction shows the entry under it: 0.5 reads as entry 0 but sorts as 0.5.
      if (index >= 0 && index < kFilterChoices)
        return numberCell(index, kFilterEntries[static_cast<int>(index)],
                          kFilterEntries[static_cast<int>(index)]);
      return numberCell(index, parameterText(index), parameterText(index));
    }
    case FieldKind::Number:
      break;
  }
  const float value = s.*field.number;
  // Each comparison with NaN is false, so as a number it would tie with every value and upset the
  // sort.
  if (value != value) return unknownCell();  // NaN: a damaged form kept as it was
  return numberCell(value, parameterText(value), parameterText(value));
}

// The file's own name, without its folders.
std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whatever the run lacks (set, figure, robustness, time, file) becomes an unknown cell, never a
// zero that would sort among real values.
RunCell cellOf(const Column& c, const Run& run,
               const std::function<std::string(std::int64_t)>& clock) {
  const std::optional<Robustness>& r = run.robustness;
  switch (c.kind) {
    case ColumnKind::Run:
      return numberCell(run.number, std::to_string(run.number), std::to_string(run.number));
    case ColumnKind::Time:
      // Zero stands for no time known; the panel stores it when it has no host to ask for the
      // clock.
      if (run.takenAtMs == 0) return unknownCell();
      return numberCell(static_cast<double>(run.takenAtMs), clock(run.takenAtMs),
                        clock(run.takenAtMs));
    case ColumnKind::Setting:
      return run.settings ? settingCell(*c.field, *run.settings) : unknownCell();
    case ColumnKind::Figure: {
      // The figures table holds a pointer to the member of the metrics, so a new figure needs no
      // case here.
      const std::optional<double> value = run.metrics.*figureInfo(c.figure).value;
      if (!value) return unknownCell();
      return numberCell(*value, figureText(run.metrics, c.figure),
                        figureValue(run.metrics, c.figure));
    }
    case ColumnKind::Ms:
      if (!r) return unknownCell();
      // An unstable loop sorts with its Ms, which is past every stable one's.
      return numberCell(r->ms, r->stable ? fixedText(r->ms, 2) : "unstable",
                        r->stable ? fixedText(r->ms, 2) : "unstable");
    case ColumnKind::Pm:
      if (!r || !r->stable) return unknownCell();
      // A stable loop without a phase margin has no limit to it: 1e300 sorts it past the finite
      // margins, and the CSV gets plain ASCII.
      if (!r->phaseMarginDeg) return numberCell(1e300, "\u221e", "inf");
      return numberCell(*r->phaseMarginDeg, fixedText(r->phaseMarginDeg, 0) + "\u00b0",
                        fixedText(r->phaseMarginDeg, 0));
    case ColumnKind::Times:
      return textCell(run.metrics.timesInSamples ? "samples" : "s");
    case ColumnKind::File:
      return run.file.empty() ? unknownCell() : textCell(baseName(run.file));
  }
  return unknownCell();
}

// A file named a"b,c comes out as "a""b,c"; a field without a comma, quote or line break goes out
// as it is.
std::string csvField(const RunCell& cell) {
  if (!cell.known) return "";
  if (cell.csv.find_first_of(",\"\r\n") == std::string::npos) return cell.csv;
  std::string quoted = "\"";
  for (char c : cell.csv) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Whether `a` goes before `b` in a column sorted `ascending`; unknown cells
// last either way.
bool before(const RunCell& a, const RunCell& b, bool ascending) {
  if (a.known != b.known) return a.known;
  // Both are unknown here, so neither goes before the other and they keep the order they had.
  if (!a.known) return false;
  // Descending swaps the operands instead of negating the result: equal cells must give false both
  // ways, or the comparison is no valid order for stable_sort.
  if (a.number && b.number) return ascending ? *a.number < *b.number : *b.number < *a.number;
  return ascending ? a.text < b.text : b.text < a.text;
}

}  // namespace

// The heads are made once, as the columns do not depend on the history; columnCount() is therefore
// right before the first load.
RunsTable::RunsTable(std::function<std::string(std::int64_t)> clock) : clock_(std::move(clock)) {
  for (const Column& c : columns()) {
    heads_.push_back(head(c));
    csvHeads_.push_back(csvHead(c));
  }
}

// Builds every row anew, so references into rows() from before a load no longer hold. The sort
// chosen earlier is applied again at the end.
void RunsTable::load(const RunHistory& history) {
  const std::vector<Column> all = columns();
  rows_.clear();
  for (const Run& run : history.runs()) {
    RunsRow row;
    row.number = run.number;
    row.shown = run.shown;
    for (const Column& c : all) row.cells.push_back(cellOf(c, run, clock_));
    rows_.push_back(std::move(row));
  }
  sortRows();
}

void RunsTable::sortBy(std::size_t column, bool ascending) {
  // Returns before anything is stored, so a bad column leaves the earlier sort in force.
  if (column >= columnCount()) return;
  sortColumn_ = column;
  ascending_ = ascending;
  sortRows();
}

// Two passes: by run number, then by the chosen column. With the values 5, 3, 5 in runs 1, 2, 3,
// descending gives 1, 3, 2. Without the first pass, ties would keep the order of whatever sort
// came before.
void RunsTable::sortRows() {
  // The history's order first, so that equal cells keep it.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const RunsRow& a, const RunsRow& b) { return a.number < b.number; });
  if (!sortColumn_) return;
  const std::size_t c = *sortColumn_;
  const bool up = ascending_;
  std::stable_sort(rows_.begin(), rows_.end(), [c, up](const RunsRow& a, const RunsRow& b) {
    return before(a.cells[c], b.cells[c], up);
  });
}

std::string RunsTable::csv() const {
  std::string text;
  for (std::size_t i = 0; i < csvHeads_.size(); ++i) {
    if (i > 0) text += ',';
    // Heads pass through the same quoting as the cells, so a comma in a unit or name cannot shift
    // the columns.
    text += csvField(textCell(csvHeads_[i]));
  }
  text += '\n';
  // Runs whose check box is off are written too; `shown` plays no part here.
  for (const RunsRow& row : rows_) {
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      if (i > 0) text += ',';
      text += csvField(row.cells[i]);
    }
    text += '\n';
  }
  return text;
}

}  // namespace kestrion
