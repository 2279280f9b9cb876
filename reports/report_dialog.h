#pragma once
// The "Reports" window: which plots and patch sheets the paperwork holds, printed or saved as a
// PDF; four buttons export single lists as CSV files.
#include <QDialog>
#include <memory>

#include "reports/report_form.h"

class QAbstractButton;
class ReportTableModel;
namespace Vis {
class Room;
}

class ReportDialog : public QDialog {
    Q_OBJECT
public:
    ReportDialog(std::shared_ptr<Vis::Room> room, QWidget* parent);

    const ReportForm& form() const { return ui; }
    void accept() override;

public Q_SLOTS:
    void print();
    void pdf();
    void fixtureCSV();
    void dimmerCSV();
    void positionCSV();
    void fixturePositionCSV();
    void buttonClicked(QAbstractButton* b);
    void setReportOptions(Vis::ReportOptions rp);

private:
    void exportCsv(ReportTableModel& model);

    ReportForm ui;
    Vis::ReportOptions storedOptions;
    std::shared_ptr<Vis::Room> room;
    QPushButton* printButton = nullptr;
};

// The visualiser window's File, Paperwork: the dialog on room 0, modal over parent.
void exec_report_dialog(QWidget* parent);
// The console's paperwork entry: the dialog on the live room, modeless, deleted when closed.
ReportDialog* open_paperwork_dialog(QWidget* parent);
// The suggested CSV name of a table: the show file without its extension, "-", the table name.
QString report_csv_name(const char* show_file_name, const QString& table_name);
