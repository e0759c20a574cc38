/*
 * Shows the panel's run history as a table and carries the user's edits back to it. reload()
 * rebuilds the rows from the history; ticking a box or pressing the button finds the run through
 * the number kept in its row's first item, changes the history, then calls changed_. The loading_
 * flag separates the two directions, so that filling the table is not taken for an edit.
 */
#include "qt/runs_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

#include "model/metrics_text.h"
#include "ui/step_panel.h"

namespace kestrion {

namespace {
// The run number rides in the first column's item, under this role.
constexpr int kRunNumberRole = Qt::UserRole + 1;
}  // namespace

RunsDialog::RunsDialog(QWidget* parent, StepPanel& panel,
                       std::function<std::string(int64_t)> clockText, std::function<void()> changed)
    : QDialog(parent),
      panel_(panel),
      clockText_(std::move(clockText)),
      changed_(std::move(changed)),
      table_(new QTableWidget(this)),
      remove_(new QPushButton(QStringLiteral("Remove run"), this)) {
  setWindowTitle(QStringLiteral("Runs"));
  setModal(false);
  table_->setColumnCount(static_cast<int>(kRunColumnCount));
  QStringList headers;
  for (const char* column : kRunColumns) headers << QString::fromUtf8(column);
  table_->setHorizontalHeaderLabels(headers);
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(remove_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addLayout(buttons);
  connect(table_, &QTableWidget::cellChanged, this, &RunsDialog::onItemChanged);
  connect(remove_, &QPushButton::clicked, this, &RunsDialog::removeSelected);
  resize(900, 300);
  // Runs after cellChanged is connected, so loading_ alone keeps this first filling from reaching
  // the history.
  reload();
}

void RunsDialog::reload() {
  // Placing an item makes the table emit cellChanged; without the flag, onItemChanged would write
  // back rows that are still being filled.
  loading_ = true;
  const auto& runs = panel_.runs().runs();
  table_->setRowCount(static_cast<int>(runs.size()));
  int row = 0;
  for (const Run& run : runs) {
    const std::vector<std::string> cells = runRow(run, clockText_(run.takenAtMs));
    for (std::size_t column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(QString::fromStdString(cells[column]));
      // Replaces an item's default flags, which include editing and checking; the first column
      // gets its check box back below.
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      if (column == 0) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(run.shown ? Qt::Checked : Qt::Unchecked);
        item->setData(kRunNumberRole, run.number);
      }
      table_->setItem(row, static_cast<int>(column), item);
    }
    ++row;
  }
  table_->resizeColumnsToContents();
  loading_ = false;
}

void RunsDialog::onItemChanged(int row, int column) {
  // The check box and the run number both sit in column 0, so a change elsewhere has nothing for
  // the history.
  if (loading_ || column != 0) return;
  QTableWidgetItem* item = table_->item(row, 0);
  if (item == nullptr) return;
  panel_.runs().setShown(item->data(kRunNumberRole).toUInt(), item->checkState() == Qt::Checked);
  changed_();
}

void RunsDialog::removeSelected() {
  // Collects run numbers, not row indexes: a number still names the same run after another one is
  // removed.
  std::set<unsigned> numbers;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows())
    numbers.insert(table_->item(index.row(), 0)->data(kRunNumberRole).toUInt());
  if (numbers.empty()) return;
  for (unsigned number : numbers) panel_.runs().remove(number);
  reload();
  changed_();
}

}  // namespace kestrion
