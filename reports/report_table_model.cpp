/*
 * Keeps the name and note of a report table, writes a table as CSV and works out where report
 * files go. writeCsv sees the cells only through the Qt model functions, so a derived table needs
 * no export code of its own. report_save_path reads the report_folder setting to suggest a path,
 * and remember_report_folder updates it from the path chosen.
 */
#include "reports/report_table_model.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstring>

#include "core/platform/csv_cells.h"
#include "core/services/data_paths.h"
#include "reports/report_options.h"

ReportTableModel::ReportTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// The signal goes out even when the name is unchanged.
void ReportTableModel::setTableName(const QString& n) {
    name = n;
    Q_EMIT tableNameChanged(name);
}

void ReportTableModel::setNote(const QString& n) {
    noteText = n;
    Q_EMIT noteChanged(noteText);
}

namespace {

// Each field is quoted on its own before joining, so the separators stay outside the quotes: "2"
// and "01-001" become "2 ,01-001" and a line feed.
QByteArray csv_line(const QStringList& fields) {
    QByteArray line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i) line += " ,";
        line += QByteArray::fromStdString(csv_cell(fields[i].toUtf8().toStdString()));
    }
    return line + '\n';
}

}  // namespace

bool ReportTableModel::writeCsv(const QString& path) const {
    // QSaveFile collects the output in a temporary file and replaces the target only in commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const int columns = columnCount();
    QStringList fields;
    for (int c = 0; c < columns; ++c) fields << headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    file.write(csv_line(fields));
    for (int r = 0; r < rowCount(); ++r) {
        fields.clear();
        for (int c = 0; c < columns; ++c) fields << data(index(r, c), Qt::DisplayRole).toString();
        file.write(csv_line(fields));
    }
    // commit also fails when an earlier write failed, which is why the writes above are not
    // checked one by one.
    return file.commit();
}

QString report_save_path(const QString& suggested_name) {
    QString name = suggested_name;
    // "My Show-Fixture Patch.csv" becomes "My_Show-Fixture_Patch.csv". With the slashes gone, the
    // name cannot add a folder to the path.
    for (const QChar c : QStringLiteral(" \\/*?`,;:\"'")) name.replace(c, QLatin1Char('_'));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (report_folder[0]) {
        // A relative setting ("show", the default) names a folder of the data folder.
        const QString remembered = data_path(QString::fromUtf8(report_folder));
        if (QFileInfo(remembered).isDir()) folder = remembered;
    }
    return QDir::cleanPath(QDir(folder).absoluteFilePath(name));
}

bool remember_report_folder(const QString& chosen_path) {
    // A cancelled Qt save dialog returns an empty path.
    if (chosen_path.isEmpty()) return false;
    const QFileInfo info(chosen_path);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) return false;
    // A folder that does not fit the setting is not remembered: a cut path would name another one.
    const QByteArray utf8 = QFileInfo(folder).absoluteFilePath().toUtf8();
    // The size must stay below 160 because the closing zero is copied too: 159 bytes fill the
    // setting exactly. A longer path still returns true, since the file itself can be written.
    if (utf8.size() < int(sizeof report_folder)) std::memcpy(report_folder, utf8.constData(), size_t(utf8.size()) + 1);
    return true;
}

// "shows/Big.Tour.shw" gives "Big", a name without a full stop is kept whole, and null gives an
// empty string.
QString show_base_name(const char* show_file_name) {
    const QString file = QFileInfo(QString::fromUtf8(show_file_name ? show_file_name : "")).fileName();
    const int dot = file.indexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}
