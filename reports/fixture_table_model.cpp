/*
 * Turns the show's patch into table rows and serves them as cells and headers. buildRows walks the
 * patched heads, filters them by the options, looks up each head's position in the layout list and
 * sorts the result. A view's column number is an index into columns, which gives the Column id
 * that cellText, headerData and sort work with. The sort rule is kept in order, so rebuilding
 * after reloadData or setOptions keeps the last order chosen.
 */
#include "reports/fixture_table_model.h"

#include <QHash>
#include <QSize>
#include <algorithm>
#include <cstring>

#include "core/heads/gel_table.h"
#include "core/heads/personality.h"
#include "core/show/channel_slots.h"
#include "core/show/layout_items.h"

// The search stops at size, so a field filled to its last byte without a NUL is read in full and
// no further.
QString record_text(const char* text, size_t size) {
    if (!text) return QString();
    const void* end = std::memchr(text, 0, size);
    const size_t length = end ? size_t(static_cast<const char*>(end) - text) : size;
    return QString::fromUtf8(text, int(length));
}

QString dmx_address_text(int universe, int address) {
    if (address == 0) return QString();
    return QStringLiteral("%1-%2").arg(universe, 2, 10, QLatin1Char('0')).arg(address, 3, 10, QLatin1Char('0'));
}

QString hang_name(uint32_t hang) {
    // The higher bytes are ignored: 0x0103 gives the same name as 3.
    switch (hang & 0xFF) {
    case 1: return FixtureTableModel::tr("Bottom Rear");
    case 2: return FixtureTableModel::tr("Bottom Front");
    case 3: return FixtureTableModel::tr("Top Rear");
    case 4: return FixtureTableModel::tr("Top Front");
    case 5: return FixtureTableModel::tr("Top Boom");
    case 6: return FixtureTableModel::tr("Bottom Boom");
    default: return QString();
    }
}

namespace {

using Rule = std::function<bool(const FixtureRow&, const FixtureRow&)>;

bool by_head_number(const FixtureRow& a, const FixtureRow& b) { return a.head_number < b.head_number; }

// A text rule: equal texts by head number, in the same direction.
Rule text_rule(QString FixtureRow::*field, bool ascending, bool tie_on_head) {
    // Captures by value, since the rule is stored in order and outlives the call that made it.
    // Without tie_on_head, equal texts compare as false both ways, which std::sort takes as
    // equivalent. The tie on the head number follows the direction too, so descending order
    // reverses it as well.
    return [=](const FixtureRow& a, const FixtureRow& b) {
        const int c = QString::compare(a.*field, b.*field, Qt::CaseSensitive);
        if (c != 0 || !tie_on_head) return ascending ? c < 0 : c > 0;
        return ascending ? a.head_number < b.head_number : a.head_number > b.head_number;
    };
}

// Needs both the manufacturer "generic" and one of the three names, each matched whole and without
// regard to case.
bool is_visualiser_object(const Personality& p) {
    if (record_text(p.manufacturer, sizeof p.manufacturer).compare(QLatin1String("generic"), Qt::CaseInsensitive) != 0)
        return false;
    const QString name = record_text(p.short_name, sizeof p.short_name);
    for (const char* kind : {"camera", "bitmap", "moving object"})
        if (name.compare(QLatin1String(kind), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Splits a flat channel number that counts from 1 into universe and address, both from 1. Channel
// 512 gives 1 and 512; channel 513 gives 2 and 1. Channel 0 means no address and gives 0 and 0,
// which dmx_address_text shows as blank.
void set_address(FixtureRow& row, int entry, uint32_t channel) {
    row.universe[entry] = channel ? int32_t((channel - 1) / 512 + 1) : 0;
    row.address[entry] = channel ? int32_t((channel - 1) % 512 + 1) : 0;
}

struct ColumnInfo {
    int id;
    const char* header;
    int width;
};
const ColumnInfo column_info[] = {
    {FixtureTableModel::HeadNo, "Head No", 9},       {FixtureTableModel::HeadName, "Head Name", 10},
    {FixtureTableModel::Gel, "Gel", 15},             {FixtureTableModel::Dmx1, "DMX", 8},
    {FixtureTableModel::Dmx2, "DMX", 8},             {FixtureTableModel::Dmx3, "DMX", 8},
    {FixtureTableModel::Dmx4, "DMX", 8},             {FixtureTableModel::Dmx5, "DMX", 8},
    {FixtureTableModel::Dmx6, "DMX", 8},             {FixtureTableModel::Position, "Position", 29},
    {FixtureTableModel::Manufacturer, "Manufacturer", 16}, {FixtureTableModel::Model, "Model", 20},
    {FixtureTableModel::Mode, "Mode", 16},           {FixtureTableModel::Weight, "Weight", 9},
    {FixtureTableModel::Hang, "Hang", 13},           {FixtureTableModel::BeamAngle, "Beam Angle", 6},
};

const ColumnInfo* info_of(int id) {
    for (const ColumnInfo& c : column_info)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace

// order needs a rule before buildRows runs, because calling an empty std::function throws. Until
// sort picks another rule, rows stand in ascending head number order.
FixtureTableModel::FixtureTableModel(const Columns& cols, Options opts, QObject* parent)
    : ReportTableModel(parent), columns(cols), options(opts), order(&by_head_number) {
    setTableName(tr("Fixture Patch"));
    buildRows();
}

// Replaces all rows; callers wrap it in a model reset once views may be attached.
void FixtureTableModel::buildRows() {
    rows.clear();
    // Two maps join a head to its position: channel to parent id, then parent id to the object's
    // name. They are filled completely before the heads are read, so it doesn't matter whether a
    // parent comes before or after its heads in the layout list.
    QHash<uint32_t, uint32_t> parent_of_channel;
    QHash<uint32_t, QString> group_name;
    for (const LayoutItem* item = layout_item_list; item; item = item->next) {
        if (item->type == layout_head) parent_of_channel.insert(item->channel, item->parent_id);
        else if (item->type == layout_object) group_name.insert(item->id, record_text(item->name, sizeof item->name));
    }
    for (const ChannelSlot* s = patched_head_list; s; s = s->next_patched) {
        // Slots with a nonzero head_offset give no row of their own, which keeps the table at one
        // row per head.
        if (s->head_offset != 0 || !s->personality) continue;
        const Personality& p = *s->personality;
        // The option only lifts this exclusion. A visualiser object must still pass the dimmer or
        // fixture test that follows.
        if (is_visualiser_object(p) && !(options & IncludeVisualiserObjects)) continue;
        // Personality id 1 counts as a dimmer and every other id as a fixture, so with neither
        // option set the table is empty.
        if (!(options & (p.id == 1 ? IncludeDimmers : IncludeFixtures))) continue;
        if ((s->selection_flags & SEL_VDIM_ENTRY) && !(options & IncludeMergedHeads)) continue;
        // A multipart head is listed once, by its main part.
        if ((s->patch_flags & patch_multipart) && !(s->patch_flags & patch_main_part)) continue;
        FixtureRow row;
        row.head_number = s->head_number;
        row.name = record_text(s->text, sizeof s->text);
        row.manufacturer = record_text(p.manufacturer, sizeof p.manufacturer);
        row.model = record_text(p.short_name, sizeof p.short_name);
        row.mode = record_text(p.mode, sizeof p.mode);
        row.weight = p.weight;
        // For these rows window_half holds the beam angle at index 0 and the hang code at index 1.
        row.hang = s->window_half[1];
        row.beam_angle = s->window_half[0];
        // Gel 0 means none. An index past the table also leaves the text empty instead of reading
        // beyond it.
        if (s->gel != 0 && s->gel < gel_count) row.gel = record_text(gel_table[s->gel].name, sizeof gel_table[s->gel].name);
        row.channel = int32_t(s->channel);
        // Entry 0 is the head's own address and stays 0, so blank, when the patch has no output.
        // Entries 1 to 5 are the extra addresses and are filled either way.
        if (!(s->patch_flags & patch_no_output)) set_address(row, 0, head_part_base_channel(s->channel));
        for (int e = 0; e < 5; ++e) set_address(row, e + 1, s->extra_addresses[e]);
        const auto parent = parent_of_channel.constFind(s->channel);
        // A parent id that no layout object carries gives an empty position.
        if (parent != parent_of_channel.constEnd() && *parent) row.position = group_name.value(*parent);
        rows.push_back(row);
    }
    // std::sort isn't stable: rows that the rule finds equal can change places between rebuilds.
    std::sort(rows.begin(), rows.end(), order);
}

// The table is flat, so a valid parent, being a cell, has no rows or columns below it.
int FixtureTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows.size(); }
int FixtureTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns.size(); }

QString FixtureTableModel::cellText(const FixtureRow& row, Column id) const {
    switch (id) {
    case HeadNo: return QString::number(row.head_number);
    case HeadName: return row.name;
    case Gel: return row.gel;
    // Subtracting Dmx1 gives the entry 0 to 5, which holds only while the six ids stay consecutive
    // in the enum.
    case Dmx1: case Dmx2: case Dmx3: case Dmx4: case Dmx5: case Dmx6:
        return dmx_address_text(row.universe[id - Dmx1], row.address[id - Dmx1]);
    case Position: return row.position;
    case Manufacturer: return row.manufacturer;
    case Model: return row.model;
    case Mode: return row.mode;
    case Weight: return QString::number(double(row.weight), 'g', 6);
    case Hang: return hang_name(row.hang);
    // A beam angle of 0 is left blank, whereas a weight of 0 shows as "0".
    case BeamAngle: return row.beam_angle ? QString::number(row.beam_angle) + QChar(0x00B0) : QString();
    }
    return QString();
}

// Empty text becomes an invalid QVariant, so a blank cell reports no data rather than an empty
// string.
QVariant FixtureTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows.size() || index.column() >= columns.size())
        return QVariant();
    const QString text = cellText(rows[index.row()], columns[index.column()]);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant FixtureTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columns.size()) return QVariant();
    const ColumnInfo* info = info_of(columns[section]);
    if (!info) return QVariant();
    if (role == Qt::DisplayRole) return tr(info->header);
    if (role != report_column_width_role) return QVariant();
    int width = info->width;
    // The head name column fits its longest name within 10 to 40 characters: a longest name of 4
    // gives 10, 25 gives 25 and 60 gives 40. Each request scans all rows, so the width follows the
    // current data.
    if (info->id == HeadName) {
        width = 10;
        for (const FixtureRow& r : rows) width = std::max(width, int(r.name.size()));
        width = std::min(width, 40);
    }
    return QSize(width, 1);
}

// column is a position in the current column list, not a Column id. For a column without a rule
// the rows are sorted again by the rule in force, whatever direction was asked for.
void FixtureTableModel::sort(int column, Qt::SortOrder sort_order) {
    if (column < 0 || column >= columns.size()) return;
    const bool up = sort_order == Qt::AscendingOrder;
    const Column id = columns[column];
    Rule rule;
    switch (id) {
    case HeadNo:
        rule = [up](const FixtureRow& a, const FixtureRow& b) { return up ? a.head_number < b.head_number : a.head_number > b.head_number; };
        break;
    case HeadName: rule = text_rule(&FixtureRow::name, up, false); break;
    case Gel: rule = text_rule(&FixtureRow::gel, up, true); break;
    case Manufacturer: rule = text_rule(&FixtureRow::manufacturer, up, true); break;
    case Model: rule = text_rule(&FixtureRow::model, up, true); break;
    case Mode: rule = text_rule(&FixtureRow::mode, up, true); break;
    case Dmx1: case Dmx2: case Dmx3: case Dmx4: case Dmx5: case Dmx6: {
        const int e = id - Dmx1;
        rule = [up, e](const FixtureRow& a, const FixtureRow& b) {
            // Addresses run from 1 to 512, so this key keeps universes apart: 1-512 gives 1024 and
            // 2-001 gives 1025. Blank addresses have key 0 and come first in ascending order.
            // Heads with the same address have no further tie rule.
            const int64_t ka = int64_t(a.universe[e]) * 512 + a.address[e], kb = int64_t(b.universe[e]) * 512 + b.address[e];
            return up ? ka < kb : ka > kb;
        };
        break;
    }
    default: break;   // Position, Weight, Hang and Beam Angle keep the current order
    }
    Q_EMIT layoutAboutToBeChanged();
    // An empty rule must not replace order, since the sort below would throw on calling it.
    if (rule) order = rule;
    std::sort(rows.begin(), rows.end(), order);
    Q_EMIT layoutChanged();
}

// Rows hold every field whatever columns are shown, so a new column list needs no rebuild.
void FixtureTableModel::setColumns(const Columns& cols) {
    beginResetModel();
    columns = cols;
    endResetModel();
}

void FixtureTableModel::setOptions(Options opts) {
    // Unchanged options return early, which spares views a reset and the loss of their selection.
    // To pick up changes in the show, call reloadData.
    if (opts == options) return;
    beginResetModel();
    options = opts;
    buildRows();
    endResetModel();
}

void FixtureTableModel::reloadData() {
    beginResetModel();
    buildRows();
    endResetModel();
}

FixtureTableModel* make_fixture_sheet(bool by_dmx_address, QObject* parent) {
    auto* model = new FixtureTableModel({FixtureTableModel::HeadNo, FixtureTableModel::Dmx1, FixtureTableModel::Position,
                                         FixtureTableModel::Hang, FixtureTableModel::Manufacturer, FixtureTableModel::Model,
                                         FixtureTableModel::Mode},
                                        FixtureTableModel::IncludeFixtures, parent);
    // 1 is the place of Dmx1 in the list above and has to follow if the columns are rearranged.
    if (by_dmx_address) model->sort(1, Qt::AscendingOrder);
    return model;
}

// Shows all six address entries, where the fixture sheet shows only the first. Merged heads and
// visualiser objects stay out, as their options aren't set.
FixtureTableModel* make_dimmer_sheet(QObject* parent) {
    auto* model = new FixtureTableModel({FixtureTableModel::HeadNo, FixtureTableModel::HeadName, FixtureTableModel::BeamAngle,
                                  FixtureTableModel::Gel, FixtureTableModel::Position, FixtureTableModel::Hang,
                                  FixtureTableModel::Dmx1, FixtureTableModel::Dmx2, FixtureTableModel::Dmx3,
                                  FixtureTableModel::Dmx4, FixtureTableModel::Dmx5, FixtureTableModel::Dmx6},
                                 FixtureTableModel::IncludeDimmers, parent);
    return model;
}
