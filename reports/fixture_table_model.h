#pragma once
// The fixture and dimmer patch sheets: one row per head of the patch, with its place in the 3D
// layout. A snapshot of the show when it is built; rebuilt only on request.
#include <QList>
#include <QVector>
#include <functional>

#include "reports/report_table_model.h"

struct FixtureRow {
    uint32_t head_number = 0;
    QString name, manufacturer, model, mode, gel, position;
    float weight = 0;
    int32_t universe[6] = {}, address[6] = {};
    int32_t channel = 0;
    uint32_t hang = 0;
    uint32_t beam_angle = 0;
};

class FixtureTableModel : public ReportTableModel {
    Q_OBJECT
public:
    enum Column {
        HeadNo = 258, HeadName, Gel, Dmx1, Dmx2, Dmx3, Dmx4, Dmx5, Dmx6,
        Position, Manufacturer, Model, Mode, Weight, Hang, BeamAngle
    };
    using Columns = QList<Column>;
    enum Option {
        IncludeFixtures = 0x01,
        IncludeDimmers = 0x02,
        IncludeVisualiserObjects = 0x08,
        IncludeMergedHeads = 0x10,
    };
    Q_DECLARE_FLAGS(Options, Option)

    FixtureTableModel(const Columns& columns, Options options, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;


public Q_SLOTS:
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void setColumns(const FixtureTableModel::Columns& cols);
    void setOptions(FixtureTableModel::Options options);
    void reloadData();

private:
    void buildRows();
    QString cellText(const FixtureRow& row, Column id) const;

    QVector<FixtureRow> rows;
    Columns columns;
    Options options;
    std::function<bool(const FixtureRow&, const FixtureRow&)> order;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(FixtureTableModel::Options)

// The universe-address text of a DMX address: 01-001, 12-512, 100-007; empty for address 0.
QString dmx_address_text(int universe, int address);
// The name of a hang code's low byte (1 "Bottom Rear" to 6 "Bottom Boom"); empty otherwise.
QString hang_name(uint32_t hang);
// The fixture sheet (head number order, or by first DMX address) and the dimmer sheet.
FixtureTableModel* make_fixture_sheet(bool by_dmx_address, QObject* parent);
FixtureTableModel* make_dimmer_sheet(QObject* parent);
// A fixed text field of the show records as text: UTF-8 up to its first NUL or its end.
QString record_text(const char* text, size_t size);
