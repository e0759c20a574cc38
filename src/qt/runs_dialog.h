// The "Runs" window on Qt: a non-modal dialog with one table row a run
// (number, time, settings, metrics), a check box a row that shows or hides the
// run in the plot's overlay, and a button that removes the selected runs.
//
// Contract: UI thread only. The dialog reads the panel's history each time
// reload() is called and changes it only through the panel's history.
#pragma once

#include <QDialog>
#include <functional>

class QTableWidget;
class QPushButton;

namespace kestrion {

class StepPanel;
class PanelHost;

class RunsDialog final : public QDialog {
  Q_OBJECT

 public:
  // `clockText` writes a run's time; `changed` is called after the user
  // showed, hid or removed runs.
  RunsDialog(QWidget* parent, StepPanel& panel, std::function<std::string(int64_t)> clockText,
             std::function<void()> changed);

  // Shows the history as it is now.
  void reload();
  QTableWidget& table() const { return *table_; }
  QPushButton& removeButton() const { return *remove_; }

 private:
  void onItemChanged(int row, int column);
  void removeSelected();

  StepPanel& panel_;
  std::function<std::string(int64_t)> clockText_;
  std::function<void()> changed_;
  QTableWidget* table_;
  QPushButton* remove_;
  bool loading_ = false;
};

}  // namespace kestrion
