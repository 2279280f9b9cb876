#pragma once
// The base of every table that can be printed or exported: a flat Qt table with a table name (the
// page header and the file names) and a note printed under it; and the file functions every
// report dialog shares.
#include <QAbstractTableModel>
#include <QString>

// Header data in this role: a size whose width is the column's width in characters.
inline constexpr int report_column_width_role = Qt::UserRole + 1;

class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(QObject* parent = nullptr);

    QString tableName() const { return name; }
    QString note() const { return noteText; }

    // Header line, then one line a row; fields joined by " ," and quoted where they hold a
    // comma, a quote or a line break, a text a spreadsheet would run as a formula (not a negative
    // number) with a leading ' (csv_cell); UTF-8 with LF line ends. False when the file
    // cannot be written completely; an old file of that name is then left as it was.
    bool writeCsv(const QString& path) const;

public Q_SLOTS:
    void setTableName(const QString& n);
    void setNote(const QString& n);

Q_SIGNALS:
    void tableNameChanged(QString name);
    void noteChanged(QString note);

private:
    QString name;
    QString noteText;
};

// The suggested path of a report file: the name with blanks and the characters \ / * ? ` , ; : " '
// turned into underscores, in the remembered report folder when it exists, else the documents folder.
QString report_save_path(const QString& suggested_name);
// Remembers the folder of a path the user chose; false (nothing to write) for an empty path or a
// folder that does not exist.
bool remember_report_folder(const QString& chosen_path);
// The base name of the show file: its file name without folder, up to the first full stop.
QString show_base_name(const char* show_file_name);
