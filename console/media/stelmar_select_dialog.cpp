/*
 * Lists the media-server entries of the embedded-player type and lets the operator tick one as the
 * console's player. The model copies number, head and name into its rows when updateTable() runs,
 * but never stores the tick: data() asks MSEXServer for the current player id on each call. A tick
 * in the view passes through a sorting proxy to setData(), which hands the new id to MSEXServer,
 * has both affected cells redrawn and emits a signal that the dialog passes on as its own. Later
 * changes to the server table appear only after another updateTable().
 */
#include "console/media/media_servers.h"
#include "console/media/stelmar_select_dialog.h"
#include "media/library/msex_service.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QSize>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <cstring>

namespace {

constexpr int check_column = 2;
const char* const column_titles[3] = {"Head Number", "Name", "Use this Player"};

}  // namespace

StelmarTableModel::StelmarTableModel(QObject* parent) : QAbstractTableModel(parent) {
    updateTable();
    MSEXServer::checkPlayerServerId();
}

void StelmarTableModel::updateTable() {
    // The reset brackets the whole refill, so the proxy and view drop their old indexes instead of
    // using them on rows that have gone.
    beginResetModel();
    rows_.clear();
    for (int i = 0; i < int(player_server_entries); ++i) {
        const MediaServerConfig c = media_server_config(i);
        if (c.type != embedded_player_entry_type) continue;
        // Skipped entries make row and table index differ, so the number is kept with the row:
        // matches at table indexes 0 and 3 become rows 0 and 1 with server numbers 1 and 4.
        // strnlen bounds the read when a name fills its array without a terminator.
        rows_.push_back({i + 1, c.first_head, QString::fromUtf8(c.name, int(strnlen(c.name, sizeof c.name)))});
    }
    endResetModel();
}

// The table is flat, so a valid parent, meaning a cell, has no children.
int StelmarTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.size(); }

int StelmarTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant StelmarTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section >= 0 && section < 3 ? QVariant(QString::fromLatin1(column_titles[section])) : QVariant();
    // The vertical header shows the entry's server number, not its position in the list.
    if (section >= 0 && section < rows_.size()) return QString::number(rows_[section].server_number);
    return {};
}

QVariant StelmarTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& r = rows_[index.row()];
    if (role == Qt::DisplayRole) {
        if (index.column() == 0) return QString::number(r.head_number);
        if (index.column() == 1) return r.name;
    } else if (role == Qt::CheckStateRole && index.column() == check_column) {
        // The player id counts from 0 and server_number from 1: with player id 3, the row numbered
        // 4 is ticked.
        return unsigned(r.server_number) == MSEXServer::playerServerId() + 1 ? Qt::Checked : Qt::Unchecked;
    } else if (role == Qt::SizeHintRole && index.column() == check_column) {
        return QSize(20, 20);
    }
    return {};
}

Qt::ItemFlags StelmarTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Without this flag the view's delegate would draw the box but ignore clicks on it.
    if (index.column() == check_column) f |= Qt::ItemIsUserCheckable;
    return f;
}

// Ticking a row makes it the player; unticking does nothing (another row must be ticked).
bool StelmarTableModel::setData(const QModelIndex& index, const QVariant& value, int) {
    if (!index.isValid() || index.row() >= rows_.size() || index.column() != check_column) return false;
    if (value.toInt() != Qt::Checked) return false;
    const unsigned id = unsigned(rows_[index.row()].server_number - 1);
    const unsigned old = MSEXServer::playerServerId();
    if (id == old) return false;
    // Stays 0 when the old player is not among the rows; row 0 is then just redrawn without need.
    int old_row = 0;
    for (int r = 0; r < rows_.size(); ++r)
        if (unsigned(rows_[r].server_number - 1) == old) old_row = r;
    // Must come before the dataChanged signals, because views answer them by calling data(), which
    // reads the id set here.
    MSEXServer::setPlayerServerId(id);
    const QModelIndex was = this->index(old_row, check_column);
    emit dataChanged(was, was);
    emit dataChanged(index, index);
    emit currentServerChanged(id);
    return true;
}

StelmarSelectDialog::StelmarSelectDialog(QWidget* parent)
    : QDialog(parent), model_(new StelmarTableModel(this)), view_(new QTableView) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("StelmarSelectDialog"));
    resize(400, 300);
    setWindowIcon(QIcon(QStringLiteral(":/img/Stelmar_icon.png")));
    setSizeGripEnabled(true);
    setWindowTitle(QStringLiteral("Select Stelmar Player"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    auto* inner = new QVBoxLayout(frame);
    inner->setObjectName(QStringLiteral("verticalLayout_2"));
    view_->setParent(frame);
    view_->setObjectName(QStringLiteral("stelmarTableView"));
    view_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked);
    view_->setProperty("showDropIndicator", false);
    view_->setAlternatingRowColors(true);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setSortingEnabled(true);
    view_->setCornerButtonEnabled(false);
    view_->horizontalHeader()->setProperty("showSortIndicator", true);
    view_->verticalHeader()->setProperty("showSortIndicator", true);
    inner->addWidget(view_);
    layout->addWidget(frame);
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->setStandardButtons(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Close has the reject role and ends up here. It cancels nothing, as setData() has already
    // passed on each tick.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(model_, &StelmarTableModel::currentServerChanged, this, &StelmarSelectDialog::serverIdChanged);
    auto* proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model_);
    view_->setModel(proxy);
}
