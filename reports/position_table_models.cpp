/*
 * Builds two read-only tables from the layout's item list, one row per head and one row per layout
 * object. Each constructor takes a snapshot: entries holds the row data by item id and ids holds
 * the row order, so data() goes from row to id to entry. Later changes to the layout need a new
 * model. Item ids have to be unique within a table, because a repeated id replaces the earlier
 * entry. Column titles and widths come from the two static header arrays, which must match the
 * column numbers used in data().
 */
#include "reports/position_table_models.h"

#include <QSize>
#include <QStringList>
#include <algorithm>

#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/show/layout_items.h"
#include "reports/fixture_table_model.h"

namespace {

// Six significant digits without trailing zeros: 1.25 stays "1.25" and 12.34567 becomes "12.3457".
QString general(float v) { return QString::number(double(v), 'g', 6); }
QString fixed1(float v) { return QString::number(double(v), 'f', 1); }

bool is_structure(uint32_t kind) { return kind == 0x10001 || kind == 0x10002 || kind == 0x10003 || kind == 0x20001; }

struct Header {
    const char* text;
    int width, lines;
};
const Header fixture_position_headers[13] = {
    {"Head", 6, 1},     {"Name", 20, 1},    {"Manufacturer", 20, 1}, {"Model", 20, 1}, {"Mode", 20, 1},
    {"Universe", 6, 1}, {"Address", 6, 1},  {"Pos X", 6, 1},         {"Pos Y", 6, 1},  {"Pos Z", 6, 1},
    {"Rot X", 6, 1},    {"Rot Y", 6, 1},    {"Rot Z", 6, 1},
};
const Header position_headers[5] = {
    {"Name", 20, 1}, {"Position", 30, 1}, {"Size", 30, 1}, {"Weight of fixtures", 13, 2}, {"DMX Universes", 12, 1},
};

// Serves both models: N comes from the array, so a section beyond its end yields an empty value.
// The width role packs the column's width in characters and its number of text lines into a QSize;
// ReportDocument::printTable() multiplies that width by the character width.
template <size_t N>
QVariant header_of(const Header (&headers)[N], int section, Qt::Orientation orientation, int role,
                   QString (*translate)(const char*)) {
    if (orientation != Qt::Horizontal || section < 0 || section >= int(N)) return QVariant();
    if (role == Qt::DisplayRole) return translate(headers[section].text);
    if (role == report_column_width_role) return QSize(headers[section].width, headers[section].lines);
    return QVariant();
}

// tr() has further default parameters, so its address does not fit header_of()'s function pointer;
// these wrappers do. Translation happens on each request, not when the static arrays are set up.
QString translate_fixture_position(const char* text) { return FixturePositionTableModel::tr(text); }
QString translate_position(const char* text) { return PositionTableModel::tr(text); }

}  // namespace

// The set has already dropped duplicates and sorted the numbers, so {3, 1} gives "1, 3".
QString universe_list_text(const std::set<int>& universes) {
    QStringList parts;
    for (int u : universes) parts << QString::number(u);
    return parts.join(QStringLiteral(", "));
}

FixturePositionTableModel::FixturePositionTableModel(QObject* parent) : ReportTableModel(parent) {
    setTableName(QStringLiteral("Positions"));
    for (const LayoutItem* item = layout_item_list; item; item = item->next) {
        if (item->type != layout_head) continue;
        const uint32_t c = item->channel;
        Entry e;
        e.head_number = item->head_number;
        // Both tests come before the table is indexed. A head that fails them keeps its row, with
        // empty texts and 0 for universe and address.
        if (channel_slot_table && valid_channel(c)) {
            const ChannelSlot& s = channel_slot_table[c];
            e.name = record_text(s.text, sizeof s.text);
            if (s.personality) {
                e.manufacturer = record_text(s.personality->manufacturer, sizeof s.personality->manufacturer);
                e.model = record_text(s.personality->short_name, sizeof s.personality->short_name);
                e.mode = record_text(s.personality->mode, sizeof s.personality->mode);
                // A head without a DMX address (a virtual dimmer) lists none, as the fixture sheet.
                if (!(s.patch_flags & patch_no_output)) {
                    // Channel 1025 gives universe 3, address 1, since 1024 / 512 is 2 with no
                    // remainder.
                    e.universe = int32_t((c - 1) / 512 + 1);
                    e.address = int32_t((c - 1) % 512 + 1);
                }
            }
        }
        e.x = item->x, e.y = item->y, e.z = item->z, e.rx = item->rx, e.ry = item->ry, e.rz = item->rz;
        entries.insert(item->id, e);
        ids.push_back(item->id);
    }
    // Rows follow the head number, not the layout order. The sort is not stable, so heads sharing
    // a number come in no fixed order.
    std::sort(ids.begin(), ids.end(),
              [this](uint32_t a, uint32_t b) { return entries[a].head_number < entries[b].head_number; });
}

// The table is flat: a valid parent has no rows or columns below it.
int FixturePositionTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ids.size(); }
int FixturePositionTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 13; }

QVariant FixturePositionTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= ids.size()) return QVariant();
    const Entry e = entries.value(ids[index.row()]);
    const QString degree(QChar(0x00B0));
    switch (index.column()) {
    case 0: return QString::number(e.head_number);
    case 1: return e.name;
    case 2: return e.manufacturer;
    case 3: return e.model;
    case 4: return e.mode;
    case 5: return QString::number(e.universe);
    case 6: return QString::number(e.address);
    case 7: return general(e.x) + "m";
    case 8: return general(e.y) + "m";
    case 9: return general(e.z) + "m";
    case 10: return general(e.rx) + degree;
    case 11: return general(e.ry) + degree;
    case 12: return general(e.rz) + degree;
    default: return QVariant();
    }
}

QVariant FixturePositionTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return header_of(fixture_position_headers, section, orientation, role, &translate_fixture_position);
}

// Lists the layout objects in layout order, then adds up what hangs on them. The sums are complete
// when the constructor returns; data() only formats them.
PositionTableModel::PositionTableModel(QObject* parent) : ReportTableModel(parent) {
    setTableName(tr("Truss and Pipes"));
    for (const LayoutItem* item = layout_item_list; item; item = item->next) {
        if (item->type != layout_object) continue;
        Entry e;
        e.kind = item->model_code;
        e.x = item->x, e.y = item->y, e.z = item->z;
        e.length = item->length, e.width = item->width, e.height = item->height;
        e.name = record_text(item->name, sizeof item->name);
        entries.insert(item->id, e);
        ids.push_back(item->id);
    }
    // A second pass is needed because a head may stand before its object in the list, and its
    // group must exist before anything is added to it.
    for (const LayoutItem* item = layout_item_list; item; item = item->next) {
        if (item->type != layout_head) continue;
        const auto group = entries.find(item->parent_id);
        // Heads without a parent, or whose parent is not a listed object, count towards no row.
        if (item->parent_id == 0 || group == entries.end()) continue;
        const Personality* p = find_personality_by_id(item->head_type_id);
        if (!p) continue;
        // Weight is added for a head on channel 0 or with personality 1 too; the test below holds
        // back only the universe.
        group->weight += p->weight;
        // Channel 0 names no DMX address: it adds no universe.
        if (p->id != 1 && item->channel != 0) group->universes.insert(int((item->channel - 1) / 512 + 1));
    }
    // The note is text of the model and not a row; printTable() sets it below the last row.
    setNote(tr("Weights include only fixtures for which the weight is specified in Corvane.  The indicated weight "
               "does not include rigging, cableing or the truss itself."));
}

int PositionTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ids.size(); }
int PositionTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

// The arguments go in as x, y, z, but the format puts y last, outside the brackets. x 1, y 6, z -2
// reads "(1.0, -2.0) Trim: 6.0" for the listed kinds and "(1.0, -2.0) 6.0" for others.
QString PositionTableModel::positionText(const Entry& e) const {
    const QString format = is_structure(e.kind) ? tr("(%1, %3) Trim: %2") : QStringLiteral("(%1, %3) %2");
    return format.arg(fixed1(e.x), fixed1(e.y), fixed1(e.z));
}

QString PositionTableModel::sizeText(const Entry& e) const {
    QString format = QStringLiteral("(%1x%2x%3)");
    if (e.kind == 0x10001 || e.kind == 0x10002 || e.kind == 0x20001) format = tr("Length: %1 (%2x%3)");
    else if (e.kind == 0x10003) format = tr("Diameter %1 (%2x%3)");
    return format.arg(fixed1(e.length), fixed1(e.height), fixed1(e.width));
}

QVariant PositionTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= ids.size()) return QVariant();
    const Entry e = entries.value(ids[index.row()]);
    switch (index.column()) {
    case 0: return e.name;
    case 1: return positionText(e);
    case 2: return sizeText(e);
    case 3: return QString::number(double(e.weight), 'f', 1);
    case 4: {
        const QString text = universe_list_text(e.universes);
        // An object without universes returns an empty value, so its cell stays blank.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    default: return QVariant();
    }
}

QVariant PositionTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return header_of(position_headers, section, orientation, role, &translate_position);
}
