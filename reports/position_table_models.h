#pragma once
// The layout's lists: every head placed in the 3D layout with its position and rotation, and the
// trusses and pipes with their size, the weight of their fixtures and the universes on them.
#include <QHash>
#include <QList>
#include <QSet>
#include <QVector>
#include <set>

#include "reports/report_table_model.h"

class FixturePositionTableModel : public ReportTableModel {
    Q_OBJECT
public:
    struct Entry {
        uint32_t head_number = 0;
        QString name, manufacturer, model, mode;
        int32_t universe = 0, address = 0;
        float x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0;
    };
    explicit FixturePositionTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QHash<uint32_t, Entry> entries;
    QVector<uint32_t> ids;
};

class PositionTableModel : public ReportTableModel {
    Q_OBJECT
public:
    struct Entry {
        uint32_t kind = 0;
        float x = 0, y = 0, z = 0, length = 0, width = 0, height = 0;
        QString name;
        float weight = 0;
        std::set<int> universes;
    };
    explicit PositionTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QString positionText(const Entry& e) const;
    QString sizeText(const Entry& e) const;

private:
    QHash<uint32_t, Entry> entries;
    QVector<uint32_t> ids;
};

// The universes in ascending order joined by ", "; empty when none.
QString universe_list_text(const std::set<int>& universes);
