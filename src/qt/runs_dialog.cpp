/*
 * Puts the panel's recorded runs into a table and turns clicks on it into calls on the panel. Data
 * flows one way to the screen: reload() takes the history into the model, then rebuilds the
 * table's items from the model's rows. Actions go the other way, to the panel or its history, and
 * where they alter the runs the changed_ callback follows. Outcomes such as a failed save are put
 * on the panel's status line, which said() has redrawn.
 */
#include "qt/runs_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "report/report_plot.h"
#include "ui/runs_report.h"
#include "ui/step_panel.h"

namespace kestrion {

namespace {

// The run number rides in the first column's item, under this role.
constexpr int kRunNumberRole = Qt::UserRole + 1;

}  // namespace

// The order in the body matters at its end: reload() needs the column count, and it runs with the
// signals already connected, so it relies on loading_ to keep the first filling from counting as
// user input.
RunsDialog::RunsDialog(QWidget* parent, StepPanel& panel,
                       std::function<std::string(int64_t)> clockText, std::function<void()> changed,
                       ExportFiles& files)
    : QDialog(parent),
      panel_(panel),
      changed_(std::move(changed)),
      files_(files),
      model_(std::move(clockText)),
      table_(new QTableWidget(this)),
      remove_(new QPushButton(QStringLiteral("Remove run"), this)),
      open_(new QPushButton(QStringLiteral("Open run\u2026"), this)),
      putInForm_(new QPushButton(QStringLiteral("Put in form"), this)),
      export_(new QPushButton(QStringLiteral("Export table\u2026"), this)),
      report_(new QPushButton(QStringLiteral("Save report\u2026"), this)),
      tvz_(new QLineEdit(this)),
      keepRuns_(new QCheckBox(QStringLiteral("Keep runs in the library"), this)) {
  setWindowTitle(QStringLiteral("Runs"));
  setModal(false);
  table_->setColumnCount(static_cast<int>(model_.columnCount()));
  QStringList headers;
  for (const std::string& head : model_.heads()) headers << QString::fromStdString(head);
  table_->setHorizontalHeaderLabels(headers);
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Stops typing into cells. The check boxes still answer a click, because that depends on the
  // item's flags and not on the edit triggers.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setSectionsClickable(true);
  tvz_->setPlaceholderText(QStringLiteral("from the file"));
  tvz_->setMaximumWidth(90);
  tvz_->setToolTip(
      QStringLiteral("Seconds a sample, for an export file, which carries no Tvz; empty: times "
                     "in samples"));
  // Seven significant digits, so a period of 1/3000 s reads 0.0003333333. With no period known the
  // box stays empty and shows its placeholder.
  if (const auto period = panel_.period()) tvz_->setText(QString::number(*period, 'g', 7));
  keepRuns_->setChecked(panel_.keepingRuns());
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(open_);
  buttons->addWidget(new QLabel(QStringLiteral("Tvz"), this));
  buttons->addWidget(tvz_);
  buttons->addWidget(new QLabel(QStringLiteral("s"), this));
  buttons->addWidget(keepRuns_);
  buttons->addStretch();
  buttons->addWidget(putInForm_);
  buttons->addWidget(export_);
  buttons->addWidget(report_);
  buttons->addWidget(remove_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addLayout(buttons);
  // cellChanged also fires for changes made by code, not just by the user; onItemChanged() tells
  // them apart by loading_.
  connect(table_, &QTableWidget::cellChanged, this, &RunsDialog::onItemChanged);
  connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &RunsDialog::onHeaderClicked);
  connect(remove_, &QPushButton::clicked, this, &RunsDialog::removeSelected);
  connect(open_, &QPushButton::clicked, this, &RunsDialog::openRun);
  connect(putInForm_, &QPushButton::clicked, this, &RunsDialog::putInForm);
  connect(export_, &QPushButton::clicked, this, &RunsDialog::exportTable);
  connect(report_, &QPushButton::clicked, this, &RunsDialog::saveReport);
  connect(keepRuns_, &QCheckBox::toggled, this, [this](bool on) { panel_.setKeepingRuns(on); });
  resize(1100, 320);
  reload();
}

// Rebuilds every row instead of updating cells, so it serves equally after a sort, a removal or a
// newly opened run.
void RunsDialog::reload() {
  // setItem() below emits cellChanged. Without this flag each rebuilt row would write its check
  // state back to the history and call changed_().
  loading_ = true;
  model_.load(panel_.runs());
  const auto& rows = model_.rows();
  table_->setRowCount(static_cast<int>(rows.size()));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const RunsRow& row = rows[r];
    for (std::size_t column = 0; column < row.cells.size(); ++column) {
      auto* item = new QTableWidgetItem(QString::fromStdString(row.cells[column].text));
      // Setting the flags outright leaves out editing and dragging; only the first column gets the
      // check box flag added.
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      if (row.cells[column].number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (column == 0) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(row.shown ? Qt::Checked : Qt::Unchecked);
        // A row's position changes with the sorting, so handlers look a run up by this number and
        // never by its row index.
        item->setData(kRunNumberRole, row.number);
      }
      // The table takes ownership of the item and deletes the one that was in the cell before.
      table_->setItem(static_cast<int>(r), static_cast<int>(column), item);
    }
  }
  QHeaderView* head = table_->horizontalHeader();
  // The arrow is only drawn here: the table's own sorting is never switched on, and the order of
  // the rows is the model's.
  head->setSortIndicatorShown(model_.sortColumn().has_value());
  if (model_.sortColumn())
    head->setSortIndicator(static_cast<int>(*model_.sortColumn()),
                           model_.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
  table_->resizeColumnsToContents();
  // If this changes the box, toggled fires and hands the panel the value it has just given, which
  // alters nothing.
  keepRuns_->setChecked(panel_.keepingRuns());
  loading_ = false;
}

// With no sort column yet, the comparison counts as a different column and sorts ascending.
// Clicking column 3 three times gives ascending, descending, ascending; a click on column 5 then
// starts ascending again.
void RunsDialog::onHeaderClicked(int column) {
  const auto index = static_cast<std::size_t>(column);
  // A second click on the same head turns the order round.
  const bool ascending = model_.sortColumn() != index || !model_.ascending();
  model_.sortBy(index, ascending);
  reload();
}

void RunsDialog::onItemChanged(int row, int column) {
  if (loading_ || column != 0) return;
  QTableWidgetItem* item = table_->item(row, 0);
  if (item == nullptr) return;
  panel_.runs().setShown(item->data(kRunNumberRole).toUInt(), item->checkState() == Qt::Checked);
  changed_();
}

// The set puts the numbers in ascending order, whatever order the rows have on screen or were
// selected in.
std::vector<unsigned> RunsDialog::selectedRuns() const {
  std::set<unsigned> numbers;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows())
    numbers.insert(table_->item(index.row(), 0)->data(kRunNumberRole).toUInt());
  return {numbers.begin(), numbers.end()};
}

// The numbers are gathered before the first removal, while the table still matches the history.
// With nothing selected, neither the table nor the host is touched.
void RunsDialog::removeSelected() {
  const std::vector<unsigned> numbers = selectedRuns();
  if (numbers.empty()) return;
  for (unsigned number : numbers) panel_.runs().remove(number);
  reload();
  changed_();
}

void RunsDialog::said() {
  panel_.refresh();
}

// The Tvz text goes over as typed, without a check here. The status line is redrawn whether or not
// a run was opened, so a refusal is seen too.
void RunsDialog::openRun() {
  // The panel tells the host, which reloads this table.
  if (panel_.openRunAsked(tvz_->text().toStdString(), files_)) changed_();
  said();
}

void RunsDialog::putInForm() {
  const std::vector<unsigned> numbers = selectedRuns();
  // The form holds one set, so none or several selected rows give the notice instead of a silent
  // pick.
  if (numbers.size() != 1) {
    panel_.status.show("Put in form: select one run");
  } else {
    panel_.putInForm(numbers.front());
  }
  said();
}

void RunsDialog::exportTable() {
  // The CSV comes from the model as the last reload() left it, not from the table's items.
  panel_.exportTable(model_.csv(), files_);
  said();
}

void RunsDialog::saveReport() {
  // Collected before the file dialog opens, so the user is not asked for a name when there is
  // nothing to report.
  const std::vector<ReportRun> runs = shownReportRuns(panel_.runs(), model_);
  if (runs.empty()) {
    panel_.status.show(TXT_NO_RUN_SHOWN);
    said();
    return;
  }
  // The name goes to the report as chosen: it refuses a type it cannot write.
  const std::optional<std::string> name = panel_.host()->fileChooser().chooseSaveName(
      {"Save report",
       "",
       "report.pdf",
       {{"PDF document", ".pdf"}, {"PNG image", ".png"}, {"SVG image", ".svg"}}});
  // A cancel leaves the status line with its earlier text.
  if (!name) return;
  const std::string path = panel_.pathOf(name->c_str());
  const PlotFileError error =
      writeReport(runs, panel_.reportHeader(), kReportPerPage, path.c_str(), files_);
  // A null error text stands for success here; otherwise the line carries the reason the report
  // failed.
  panel_.status.show(reportSavedText(
      runs.size(), path, error == PlotFileError::Ok ? nullptr : plotFileErrorText(error)));
  said();
}

}  // namespace kestrion
