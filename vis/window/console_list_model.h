#pragma once
// The consoles the stand-alone visualiser has heard, as the table the operator picks the console
// to follow from: name, address and show of each, the console followed (or about to be) marked
// with a letter of its connection state, and rows that cannot be followed greyed out with a tool
// tip saying why. Consoles silent for 10 s drop out; the network is asked for new ones each second.
// GUI thread only: the console list is filled on the same thread.
#include <QAbstractListModel>
#include <cstdint>
#include <vector>

#include "vis/settings.h"

namespace Vis {

class ConsoleListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ConsoleListModel(QObject* parent = nullptr);

    // The address of the row's console when it can be followed from here (remote control on, same
    // subnet); 0 otherwise.
    uint32_t consoleAddress(int row) const;
    // The row marked as followed, -1 = none.
    int currentRow() const { return hasCurrentRow ? currentRow_ : -1; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public Q_SLOTS:
    void updateConsoleList();
    // Forgets every console heard and asks the network again.
    void refreshConsoleList();
    void setConnectionState(Vis::ConnectionState c);

protected:
    void timerEvent(QTimerEvent* event) override;
    // Drops consoles not heard for 10 s and asks the network for new ones.
    void ageConsoles();

private:
    struct ConsoleRow {
        int entry = 0;
        bool remoteControl = false, sameSubnet = false, remoteAccess = false, consoleFlag = false;
        bool operator==(const ConsoleRow& o) const {
            return entry == o.entry && remoteControl == o.remoteControl && sameSubnet == o.sameSubnet &&
                   remoteAccess == o.remoteAccess && consoleFlag == o.consoleFlag;
        }
    };
    bool entryUsed(const ConsoleRow& row) const;
    void rowChanged(int row);

    int slowTimer = 0, fastTimer = 0;
    int currentRow_ = 0;
    bool hasCurrentRow = false;
    std::vector<ConsoleRow> rows;
    int connectionState = 0;
};

}  // namespace Vis
