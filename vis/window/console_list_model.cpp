/*
 * Presents the global console_list as a four-column table: state mark, name, address and show
 * file. A row holds only the index of its entry and flags worked out from it, so the texts are
 * read from the entry each time a view asks. A slow timer drops silent consoles and sends a
 * discovery request, and a fast one rebuilds the rows. A rebuild resets the model only when the
 * rows differ; otherwise it just moves the current mark.
 */
#include "vis/window/console_list_model.h"

#include <QApplication>
#include <QBrush>
#include <QFontMetrics>
#include <QSize>
#include <QTimerEvent>

#include "core/input/engine_tick_source.h"
#include "core/input/setup_options.h"
#include "core/net/comms_links.h"
#include "core/net/console_follow.h"
#include "vis/settings.h"
#include "core/net/console_list.h"
#include "media/src/file_utils.h"

namespace Vis {

namespace {

constexpr double silent_ticks = 333.333;   // 10 s of engine ticks
constexpr uint16_t console_discovery = 32;

QString tr_list(const char* text) { return QCoreApplication::translate("ConsoleListModel", text); }

// The console linked now, else the one the operator asked for.
uint32_t preferred_console() {
    // The stored sync address counts only while a console link is up; 0 stands for none and lets
    // the requested address through.
    const uint32_t linked = any_link_is_console() ? setup_value(opt_show_data_sync_ip) : 0;
    return linked ? linked : requested_console_ip;
}

}  // namespace

ConsoleListModel::ConsoleListModel(QObject* parent) : QAbstractListModel(parent) {
    slowTimer = startTimer(1000, Qt::CoarseTimer);
    fastTimer = startTimer(150, Qt::CoarseTimer);
    updateConsoleList();
}

// A row can outlive its entry, since ageing empties entries and the row goes only at the next
// rebuild. A heard_tick of 0 marks an empty entry.
bool ConsoleListModel::entryUsed(const ConsoleRow& row) const {
    return row.entry >= 0 && row.entry < console_list_size && console_list[row.entry].heard_tick != 0;
}

// Returns 0 when there is no address to follow: the row is out of range, its entry is empty,
// remote control is off or the console is on another subnet.
uint32_t ConsoleListModel::consoleAddress(int row) const {
    if (row < 0 || size_t(row) >= rows.size()) return 0;
    const ConsoleRow& r = rows[size_t(row)];
    return entryUsed(r) && r.remoteControl && r.sameSubnet ? console_list[r.entry].ip : 0;
}

int ConsoleListModel::rowCount(const QModelIndex&) const { return int(rows.size()); }

int ConsoleListModel::columnCount(const QModelIndex&) const { return 4; }

// A console that cannot be followed stays listed but cannot be picked; data() shows the reason
// through its red text and tooltips.
Qt::ItemFlags ConsoleListModel::flags(const QModelIndex& index) const {
    if (index.row() < 0 || size_t(index.row()) >= rows.size()) return Qt::NoItemFlags;
    const ConsoleRow& r = rows[size_t(index.row())];
    if (entryUsed(r) && r.remoteControl && r.remoteAccess && r.sameSubnet) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::NoItemFlags;
}

QVariant ConsoleListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case 1: return tr_list("name");
        case 2: return tr_list("ip");
        case 3: return tr_list("showfile");
        default: return {};
        }
    }
    if (role == Qt::SizeHintRole) {
        // Widths are measured from sample strings in the application font, so the columns grow
        // with it.
        const QFontMetrics m(QApplication::font());
        const int h = m.height();
        switch (section) {
        case 0: return QSize(h, h);
        case 1: return QSize(m.horizontalAdvance(QStringLiteral(" 0123456789ABCDEF ")), h);
        case 2: return QSize(m.horizontalAdvance(QStringLiteral("000.000.000.000 ")), h);
        case 3: return QSize(m.horizontalAdvance(QStringLiteral("123456789012345678901234567890")), h);
        default: return {};
        }
    }
    return {};
}

QVariant ConsoleListModel::data(const QModelIndex& index, int role) const {
    if (index.row() < 0 || size_t(index.row()) >= rows.size()) return {};
    const ConsoleRow& r = rows[size_t(index.row())];
    if (!entryUsed(r)) return {};
    const ConsoleListEntry& e = console_list[r.entry];
    const bool current = hasCurrentRow && index.row() == currentRow_;
    // The length is capped at the field's size because a name that fills it may have no
    // terminator.
    const QString showFile = QString::fromUtf8(e.show_name, int(qstrnlen(e.show_name, sizeof e.show_name)));
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            if (!current) return QStringLiteral(" ");
            return connectionState == Connecting     ? QStringLiteral("t")
                   : connectionState == GrabbingShow ? QStringLiteral("s")
                   : connectionState == Synced       ? QStringLiteral("S")
                                                     : QStringLiteral("c");
        case 1: return QString::fromUtf8(e.name, int(qstrnlen(e.name, sizeof e.name)));
        case 2: return ip_address_text(e.ip);
        case 3: return showFile;
        default: return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        // Both missing is tested first, so that one tip names both settings; the single cases
        // follow.
        if (!r.remoteControl && !r.remoteAccess)
            return tr_list("Enable 'Remote Control' and 'Remote Access' on the console in order to connect to Quillon.");
        if (!r.remoteControl) return tr_list("Enable 'Remote Control' on the console in order to connect to Quillon.");
        if (!r.remoteAccess) return tr_list("Enable 'Remote Access' on the console in order to connect to Quillon.");
        if (current && connectionState == Connecting) return tr_list("Attempting to connect.  Check firewall settings on this PC.");
        return showFile;
    }
    if (role == Qt::ForegroundRole) {
        // Red on the name means a remote setting is off; red on the address means another subnet.
        if (index.column() == 1 && (!r.remoteControl || !r.remoteAccess)) return QBrush(Qt::red);
        if (index.column() == 2 && !r.sameSubnet) return QBrush(Qt::red);
    }
    return {};
}

void ConsoleListModel::rowChanged(int row) { Q_EMIT dataChanged(index(row, 0), index(row, 3)); }

void ConsoleListModel::updateConsoleList() {
    const uint32_t preferred = preferred_console();
    // Neither linked nor asked for: the first console heard that can be followed.
    const uint32_t fallback = preferred == 0 ? first_active_console_ip() : 0;
    const uint32_t own = setup_value(opt_ip_address), mask = setup_value(opt_subnet_mask);
    std::vector<ConsoleRow> fresh;
    int newCurrent = -1;
    for (int i = 0; i < console_list_size; ++i) {
        const ConsoleListEntry& e = console_list[i];
        if (e.heard_tick == 0) continue;
        ConsoleRow r;
        r.entry = i;
        // The two flags have opposite senses: this one set means off, while the remote access flag
        // set means on.
        r.remoteControl = (e.flags & hello_no_remote_control) == 0;
        r.sameSubnet = ((e.ip ^ own) & mask) == 0;
        r.remoteAccess = (e.flags & hello_remote_access) != 0;
        r.consoleFlag = (e.flags & hello_console) != 0;
        // The index is the row's place in fresh, not in console_list, so it is taken before the
        // push_back: with entries 0 and 3 in use and 3 matching, it is 1. The first match wins,
        // and the zero tests keep an unset address from matching.
        if (newCurrent < 0 && ((preferred != 0 && e.ip == preferred) || (fallback != 0 && e.ip == fallback)))
            newCurrent = int(fresh.size());
        fresh.push_back(r);
    }
    // A reset makes views drop their selection, so with a rebuild every 150 ms it is kept for real
    // changes in the rows.
    if (fresh == rows) {
        if (newCurrent >= 0) {
            if (hasCurrentRow && currentRow_ == newCurrent) return;
            if (hasCurrentRow) {
                // Cleared before the signal, so a view that reads the old row in answer already
                // finds it without its mark.
                hasCurrentRow = false;
                rowChanged(currentRow_);
            }
            currentRow_ = newCurrent;
            hasCurrentRow = true;
            rowChanged(currentRow_);
        } else if (hasCurrentRow) {
            hasCurrentRow = false;
            rowChanged(currentRow_);
        }
        return;
    }
    beginResetModel();
    rows = std::move(fresh);
    hasCurrentRow = newCurrent >= 0;
    currentRow_ = hasCurrentRow ? newCurrent : 0;
    endResetModel();
}

void ConsoleListModel::refreshConsoleList() {
    // The list is emptied first, so the update below clears the table at once and consoles return
    // as they are heard again.
    for (ConsoleListEntry& e : console_list) e = ConsoleListEntry{};
    send_comms_udp_request(console_discovery);
    updateConsoleList();
}

void ConsoleListModel::setConnectionState(Vis::ConnectionState c) {
    connectionState = c;
    // Only the mark in column 0 is drawn from the state, so the other cells need no repaint.
    if (hasCurrentRow) Q_EMIT dataChanged(index(currentRow_, 0), index(currentRow_, 0));
}

// An entry heard at tick 1000 survives tick 1333 and is dropped at 1334. Adding in double keeps
// the sum from wrapping. The rows are left alone here; the fast timer's next rebuild removes them.
void ConsoleListModel::ageConsoles() {
    const double now = double(current_engine_tick());
    for (ConsoleListEntry& e : console_list)
        if (e.heard_tick != 0 && double(e.heard_tick) + silent_ticks < now) e = ConsoleListEntry{};
    send_comms_udp_request(console_discovery);
}

void ConsoleListModel::timerEvent(QTimerEvent* event) {
    if (event->timerId() == slowTimer) ageConsoles();
    else if (event->timerId() == fastTimer) updateConsoleList();
    else QAbstractListModel::timerEvent(event);
}

}  // namespace Vis
