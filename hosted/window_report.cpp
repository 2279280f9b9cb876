/*
 * Turns a console window into a report table and lets the user pick its columns before it is
 * printed, saved as a PDF or written as CSV. The model settles rows, widths and default columns
 * once, when it is built, but reads cell text from the live window at each data() call. Ticks in
 * the dialog reach the model only through applyColumnChoices(), just before output.
 * open_window_report_dialog() is the way in and discards a dialog whose window has nothing to
 * print.
 */
#include "hosted/window_report.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSize>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "console/windows/boxs.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "reports/fixture_table_model.h"
#include "reports/report_document.h"
#include "reports/report_form.h"

namespace {

QString cell_line(const char* text) { return record_text(text, 40); }

}  // namespace

// Without a window the constructor returns early: kind stays -1 and there are no rows, so
// printability() gives 1.
CorvaneBoxesTableModel::CorvaneBoxesTableModel(unsigned id, QObject* parent) : ReportTableModel(parent), windowId(uint16_t(id)) {
    ConsoleWindow* w = console_window(int(id));
    if (!w) return;
    kind = w->kind;
    // The title may fill its array with no closing zero, so strnlen limits the read. A title of 30
    // bytes or more, counted in UTF-8 and not in characters, gives way to the name built below.
    const QByteArray title(w->title, int(strnlen(w->title, sizeof w->title)));
    if (!title.isEmpty() && title.size() < 30) setTableName(QString::fromUtf8(title));
    // The table name becomes part of the suggested file name, so a title with a slash is given up
    // too.
    if (tableName().contains(QLatin1Char('/'))) setTableName(QString());
    if (tableName().isEmpty()) {
        QString name = record_text(w->type_name, sizeof w->type_name);
        if (w->view_names && w->view_count) {
            // The view index is the low byte: a view of 0x0102 picks name 2, provided view_count
            // is above 2.
            const unsigned v = w->view & 0xFF;
            if (v < w->view_count) name += " - " + record_text(w->view_names[v], 16);
        }
        for (int t = 0; t < w->tab_count && t < window_max_tabs; ++t)
            if (w->tab_active[t]) name += " - " + record_text(w->tab_texts[t], 40);
        setTableName(name);
    }
    if (kind == 1) {
        const unsigned columns = std::min<unsigned>(w->columns, window_max_columns);
        columnWidths.resize(int(columns));
        defaultColumns.fill(false, int(columns));
        // Widths are in characters: the longest of title and cell texts, plus 2. A title of 5
        // characters starts the column at 7, and a cell of 9 raises it to 11.
        for (unsigned c = 0; c < columns; ++c) columnWidths[int(c)] = columnTitle(c).size() + 2;
        for (unsigned r = 0; r < w->rows; ++r) {
            rowItems.push_back(r);
            for (unsigned c = 0; c < columns; ++c) {
                const QString text = gridCellText(r, c).trimmed();
                columnWidths[int(c)] = std::max(columnWidths[int(c)], int(text.size()) + 2);
                if (!text.isEmpty()) defaultColumns[int(c)] = true;
            }
        }
    } else if (kind == 0) {
        columnWidths.resize(3);
        // A list has three columns, one for each text of an item; the third stays off until a kept
        // item has text in it.
        defaultColumns = {true, true, false};
        for (unsigned c = 0; c < 3; ++c) columnWidths[int(c)] = columnTitle(c).size() + 2;
        for (unsigned item = 0; item < w->item_count; ++item) {
            const QString texts[3] = {listItemText(item, 0).trimmed(), listItemText(item, 1).trimmed(),
                                      listItemText(item, 2).trimmed()};
            // An item with only its first text, or none, is left out and widens no column.
            // rowItems keeps the item numbers: with items 0, 2 and 5 kept, table row 1 is item 2.
            if (texts[1].isEmpty() && texts[2].isEmpty()) continue;
            rowItems.push_back(item);
            for (int c = 0; c < 3; ++c) columnWidths[c] = std::max(columnWidths[c], int(texts[c].size()) + 2);
            if (!texts[2].isEmpty()) defaultColumns[2] = true;
        }
    }
    rebuildUsedColumns();
}

QString CorvaneBoxesTableModel::columnTitle(unsigned c) const {
    const ConsoleWindow* w = console_window(windowId);
    if (!w || c >= unsigned(window_titled_columns)) return QString();
    return record_text(w->column_titles[c], 40);
}

// A column starts in use when the constructor marked it in defaultColumns and bit 0 of its window
// flags is set; one past window_titled_columns starts unused. Counting c upwards leaves
// usedColumns ascending, which setUseColumn() depends on.
void CorvaneBoxesTableModel::rebuildUsedColumns() {
    usedColumns.clear();
    const ConsoleWindow* w = console_window(windowId);
    for (int c = 0; c < defaultColumns.size(); ++c) {
        const bool in_view = w && c < window_titled_columns && (w->column_flags[c] & 1);
        if (defaultColumns[c] && in_view) usedColumns.push_back(unsigned(c));
    }
}

QList<QPair<bool, QString>> CorvaneBoxesTableModel::columnChoices() const {
    QList<QPair<bool, QString>> choices;
    for (int c = 0; c < columnWidths.size(); ++c) choices.push_back({isColumnUsed(unsigned(c)), columnTitle(unsigned(c))});
    return choices;
}

bool CorvaneBoxesTableModel::isColumnUsed(unsigned c) const { return usedColumns.contains(c); }

// Needs the live Boxs widget as well as the window record; if either is gone the text is empty.
// The three lines are joined with nothing between them.
QString CorvaneBoxesTableModel::gridCellText(unsigned row, unsigned column) const {
    const ConsoleWindow* w = console_window(windowId);
    auto* boxs = qobject_cast<Boxs*>(window_widget(windowId));
    if (!w || !boxs) return QString();
    WindowCell cell;
    std::memset(&cell, 0, sizeof cell);
    // Cells are numbered row by row: with 4 columns, row 2, column 1 is cell 9. The multiplier is
    // the window's own column count, not the one cut to window_max_columns, or later rows would
    // shift.
    boxs->itemText(int(row * w->columns + column), cell);
    return cell_line(cell.text1) + cell_line(cell.text2) + cell_line(cell.text3);
}

QString CorvaneBoxesTableModel::listItemText(unsigned item, int line) const {
    const ConsoleWindow* w = console_window(windowId);
    if (!w || !w->callbacks.itemText) return QString();
    WindowCell cell;
    std::memset(&cell, 0, sizeof cell);
    w->callbacks.itemText(windowId, item, &cell);
    return cell_line(line == 0 ? cell.text1 : line == 1 ? cell.text2 : cell.text3);
}

int CorvaneBoxesTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rowItems.size(); }
int CorvaneBoxesTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : usedColumns.size(); }

QVariant CorvaneBoxesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= usedColumns.size()) return QVariant();
    const unsigned c = usedColumns[section];
    if (role == Qt::DisplayRole) return columnTitle(c);
    if (role == report_column_width_role) return QSize(int(c) < columnWidths.size() ? columnWidths[int(c)] : 10, 1);
    return QVariant();
}

QVariant CorvaneBoxesTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowItems.size() || index.column() >= usedColumns.size())
        return QVariant();
    // Row and column are positions among the kept items and used columns, so both are turned back
    // into window numbers.
    const unsigned item = rowItems[index.row()], c = usedColumns[index.column()];
    if (kind == 1) return gridCellText(item, c);
    if (kind == 0) return listItemText(item, int(c));
    return QVariant();
}

// Adds or removes one window column and keeps usedColumns sorted, so that lower_bound stays valid.
// With columns 0, 2 and 3 in use, adding 1 puts it at position 1; adding 2 again changes nothing.
// The begin and end calls carry that position to attached views.
void CorvaneBoxesTableModel::setUseColumn(uint i, bool b) {
    const auto at = std::lower_bound(usedColumns.begin(), usedColumns.end(), i);
    const int place = int(at - usedColumns.begin());
    const bool present = at != usedColumns.end() && *at == i;
    if (b && !present) {
        beginInsertColumns(QModelIndex(), place, place);
        usedColumns.insert(place, i);
        endInsertColumns();
    } else if (!b && present) {
        beginRemoveColumns(QModelIndex(), place, place);
        usedColumns.remove(place);
        endRemoveColumns();
    }
}

// Kind 2 is refused before the row test. Other kinds, including the -1 of a missing window, come
// down to whether there are rows.
int CorvaneBoxesTableModel::printability() const {
    if (kind == 2) return 2;
    return rowItems.isEmpty() ? 1 : 0;
}

// Builds the form only if the model has something to print. Otherwise it warns and returns with
// the widget pointers still null, so callers must ask printable() before showing the dialog.
CorvaneReportDialog::CorvaneReportDialog(unsigned windowId, const QString& namePrefix, QWidget* parent)
    : QDialog(parent), model(windowId), prefix(namePrefix) {
    const int state = model.printability();
    if (state != 0) {
        QMessageBox::warning(parent, tr("Print window"),
                             state == 2 ? tr("This window can not be printed.") : tr("This window does not contain any data."),
                             QMessageBox::Ok);
        return;
    }
    printableFlag = true;
    if (objectName().isEmpty()) setObjectName(QStringLiteral("CorvaneReportDialog"));
    resize(402, 436);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    inner->resize(382, 387);
    auto* inner_layout = new QVBoxLayout(inner);
    inner_layout->setObjectName(QStringLiteral("verticalLayout_2"));
    selectAllCheck = new QCheckBox(tr("Select all"), inner);
    selectAllCheck->setObjectName(QStringLiteral("selectAll"));
    columnsGroup = new QGroupBox(tr("Columns"), inner);
    columnsGroup->setObjectName(QStringLiteral("columnsBox"));
    columnsGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    inner_layout->addWidget(selectAllCheck);
    inner_layout->addWidget(columnsGroup);
    inner_layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scroll->setWidget(inner);
    layout->addWidget(scroll);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    setWindowTitle("Print " + model.tableName());
    // Buttons with ActionRole do not make the box emit accepted() or rejected(), so each is
    // connected to its own slot.
    QPushButton* csv_button = buttons->addButton(tr("Create CSV..."), QDialogButtonBox::ActionRole);
    QPushButton* print_button = buttons->addButton(tr("Print..."), QDialogButtonBox::ActionRole);
    QPushButton* pdf_button = buttons->addButton(tr("Create PDF..."), QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(csv_button, &QPushButton::clicked, this, &CorvaneReportDialog::csv);
    connect(print_button, &QPushButton::clicked, this, &CorvaneReportDialog::print);
    connect(pdf_button, &QPushButton::clicked, this, &CorvaneReportDialog::pdf);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this, &CorvaneReportDialog::resetColumns);
    connect(selectAllCheck, &QCheckBox::toggled, this, &CorvaneReportDialog::selectAll);
    auto* columns_layout = new QVBoxLayout(columnsGroup);
    columns_layout->setSpacing(1);
    loadColumns();
}

// Replaces the tick boxes with a new set. deleteLater() keeps an old box alive until the event
// loop runs, so it leaves the layout and the list at once. The columns group must already have its
// layout.
void CorvaneReportDialog::loadColumns() {
    for (const QPointer<QCheckBox>& box : boxes)
        if (box) {
            columnsGroup->layout()->removeWidget(box);
            box->deleteLater();
        }
    boxes.clear();
    for (const auto& choice : model.columnChoices()) {
        auto* box = new QCheckBox(choice.second, columnsGroup);
        // Set before the signal is connected, so filling in the boxes does not call
        // selectAllOff().
        box->setChecked(choice.first);
        columnsGroup->layout()->addWidget(box);
        boxes.push_back(box);
        connect(box, &QCheckBox::toggled, this, &CorvaneReportDialog::selectAllOff);
    }
    columnsGroup->adjustSize();
}

void CorvaneReportDialog::resetColumns() {
    model.rebuildUsedColumns();
    loadColumns();
}

// Gives all boxes the state of Select all, so unticking it clears them. The guard stops each box's
// toggled signal from running selectAllOff(), which would untick Select all in the middle of the
// loop.
void CorvaneReportDialog::selectAll(bool on) {
    if (guard) return;
    guard = true;
    for (const QPointer<QCheckBox>& box : boxes)
        if (box) box->setChecked(on);
    guard = false;
}

// A box changed by hand unticks Select all. Without the guard that would call selectAll(false) and
// clear the other boxes.
void CorvaneReportDialog::selectAllOff(bool) {
    if (guard) return;
    guard = true;
    selectAllCheck->setChecked(false);
    guard = false;
}

// Boxes are counted in the order loadColumns() added them, which is window column order. A column
// already in the wanted state is left alone, so this can run again after a failed try.
void CorvaneReportDialog::applyColumnChoices() {
    uint n = 0;
    for (const QPointer<QCheckBox>& box : boxes) {
        if (!box) continue;
        model.setUseColumn(n, box->isChecked());
        ++n;
    }
}

// With prefix "show" and table "Cues - Main", report_save_path() is given "show_Cues-Main"; the
// callers add the extension.
QString CorvaneReportDialog::defaultFileName() const {
    QString table = model.tableName();
    table.replace(QStringLiteral(" - "), QStringLiteral("-"));
    return report_save_path(prefix + "_" + table);
}

void CorvaneReportDialog::csv() {
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Create CSV File"), defaultFileName() + ".csv",
                                                        tr("CSV Files (*.csv)"));
    // A cancelled file dialog returns an empty name, and this call is the only check on it. On
    // false the model's columns stay as they were.
    if (!remember_report_folder(chosen)) return;
    applyColumnChoices();
    // A file that could not be written is said, and the dialog stays for another try.
    if (!model.writeCsv(chosen)) {
        QMessageBox::warning(this, tr("Keldwyn Corvane"), tr("Could not write the CSV file %1").arg(chosen), QMessageBox::Ok);
        return;
    }
    accept();
}

void CorvaneReportDialog::pdf() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Create PDF"), defaultFileName() + ".pdf",
                                                        tr("PDF Files (*.pdf)"));
    if (!remember_report_folder(chosen)) return;
    printer.setOutputFileName(chosen);
    printTable(printer, &pdf_error_text);
}

// Shared end of print() and pdf(), which differ in how they set up the printer and in the function
// that words the error code. After a failure the dialog stays open.
void CorvaneReportDialog::printTable(QPrinter& printer, QString (*error_text)(int)) {
    applyColumnChoices();
    ReportDocument document(prefix);
    if (document.printTableReport(&printer, &model)) {
        accept();
        return;
    }
    QMessageBox::warning(this, tr("Keldwyn Corvane"), error_text(document.lastError), QMessageBox::Ok);
}

void CorvaneReportDialog::print() {
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer);
    dialog.setWindowTitle("Print " + model.tableName());
    if (dialog.exec() != QDialog::Accepted) return;
    printTable(printer, &print_error_text);
}

void CorvaneReportDialog::changeEvent(QEvent* event) {
    // The constructor may have returned before making the widgets, so the pointer is tested.
    // columnsGroup is made right after selectAllCheck and needs no test of its own.
    if (event->type() == QEvent::LanguageChange && selectAllCheck) {
        selectAllCheck->setText(tr("Select all"));
        columnsGroup->setTitle(tr("Columns"));
    }
    QDialog::changeEvent(event);
}

// The dialog has no parent and deletes itself on close, so a caller must not use the pointer after
// that. An unprintable one is never shown or closed, so it is deleted here.
CorvaneReportDialog* open_window_report_dialog(unsigned windowId, const QString& showBaseName) {
    auto* dialog = new CorvaneReportDialog(windowId, showBaseName, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!dialog->printable()) {
        delete dialog;
        return nullptr;
    }
    dialog->show();
    return dialog;
}
