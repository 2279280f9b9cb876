#pragma once
// Any console window of cells or items as a table: printed, saved as a PDF or exported as CSV,
// with the window's columns to choose.
#include <QCheckBox>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QVector>

#include "reports/report_table_model.h"

class QGroupBox;
class QPrinter;
class QDialogButtonBox;

class CorvaneBoxesTableModel : public ReportTableModel {
    Q_OBJECT
public:
    explicit CorvaneBoxesTableModel(unsigned windowId, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // 0 printable, 1 no rows, 2 a window kind that cannot be printed.
    int printability() const;
    void rebuildUsedColumns();
    QList<QPair<bool, QString>> columnChoices() const;
    bool isColumnUsed(unsigned c) const;
    QString gridCellText(unsigned row, unsigned column) const;
    QString listItemText(unsigned item, int line) const;

public Q_SLOTS:
    void setUseColumn(uint i, bool b);

private:
    QString columnTitle(unsigned c) const;

    uint16_t windowId;
    int kind = -1;
    QVector<unsigned> usedColumns;
    QVector<int> columnWidths;
    QVector<bool> defaultColumns;
    QVector<unsigned> rowItems;
};

class CorvaneReportDialog : public QDialog {
    Q_OBJECT
public:
    CorvaneReportDialog(unsigned windowId, const QString& namePrefix, QWidget* parent);

    bool printable() const { return printableFlag; }
    QString defaultFileName() const;
    void applyColumnChoices();
    QList<QPointer<QCheckBox>> columnBoxes() const { return boxes; }
    QCheckBox* selectAllBox() const { return selectAllCheck; }

public Q_SLOTS:
    void pdf();
    void print();
    void csv();
    void resetColumns();
    void loadColumns();
    void selectAll(bool on);
    void selectAllOff(bool);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The table into the printer; accepted when done, else the warning in error_text's words.
    void printTable(QPrinter& printer, QString (*error_text)(int));

    CorvaneBoxesTableModel model;
    QString prefix;
    bool printableFlag = false;
    bool guard = false;
    QList<QPointer<QCheckBox>> boxes;
    QCheckBox* selectAllCheck = nullptr;
    QGroupBox* columnsGroup = nullptr;
};

// The console's Print Window: the dialog for the window, deleted when closed; a window without
// printable data is said in a message box and no dialog stays. The dialog, or null.
CorvaneReportDialog* open_window_report_dialog(unsigned windowId, const QString& showBaseName);
