// The "Runs" window on Qt: a non-modal dialog showing the runs table
// (ui/runs_table.h), one row a run with its set and figures, a check box a
// row that shows or hides the run in the plot's overlay, sorting by a click
// on a column's head, and the buttons Open run…, Put in form, Export table…,
// Save report… (the report page of the runs shown) and Remove run, with the Tvz box for files that
// carry none and the switch that keeps new runs in the library.
//
// Contract: UI thread only. The dialog reads the panel's history each time
// reload() is called and changes it only through the panel. The file
// dialogs are the panel host's (PanelHost::fileChooser), which tests answer
// without a modal dialog; a cancel does nothing.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "model/export_files.h"
#include "ui/runs_table.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace kestrion {

class StepPanel;

class RunsDialog final : public QDialog {
  Q_OBJECT

 public:
  // `clockText` writes a run's time; `changed` is called after the user
  // showed, hid, removed or opened runs. The table's CSV is written through
  // `files`.
  RunsDialog(QWidget* parent, StepPanel& panel, std::function<std::string(int64_t)> clockText,
             std::function<void()> changed, ExportFiles& files);

  // Shows the history as it is now.
  void reload();

  QTableWidget& table() const { return *table_; }
  QPushButton& removeButton() const { return *remove_; }
  QPushButton& openButton() const { return *open_; }
  QPushButton& putInFormButton() const { return *putInForm_; }
  QPushButton& exportButton() const { return *export_; }
  QPushButton& reportButton() const { return *report_; }
  QLineEdit& tvzBox() const { return *tvz_; }
  QCheckBox& keepRunsBox() const { return *keepRuns_; }
  const RunsTable& model() const { return model_; }

 private:
  void onItemChanged(int row, int column);
  void onHeaderClicked(int column);
  void removeSelected();
  void openRun();
  void putInForm();
  void exportTable();
  void saveReport();
  // The run numbers of the selected rows.
  std::vector<unsigned> selectedRuns() const;
  // The panel's status line, shown now.
  void said();

  StepPanel& panel_;
  std::function<void()> changed_;
  ExportFiles& files_;
  RunsTable model_;
  QTableWidget* table_;
  QPushButton* remove_;
  QPushButton* open_;
  QPushButton* putInForm_;
  QPushButton* export_;
  QPushButton* report_;
  QLineEdit* tvz_;
  QCheckBox* keepRuns_;
  bool loading_ = false;
};

}  // namespace kestrion
