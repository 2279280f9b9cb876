#pragma once
// Which of the show's Stelmar entries of the media-server table is the console's own player: a
// table of those entries with a tick box each; ticking another row makes it the player.
#include <QAbstractTableModel>
#include <QDialog>
#include <QString>
#include <QVector>

class QTableView;

class StelmarTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Row {
        int server_number = 0;   // table index + 1
        int head_number = 0;
        QString name;
    };
    explicit StelmarTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void currentServerChanged(uint id);

public slots:
    void updateTable();

private:
    QVector<Row> rows_;
};

class StelmarSelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit StelmarSelectDialog(QWidget* parent = nullptr);
    StelmarTableModel* model() const { return model_; }
    QTableView* tableView() const { return view_; }

signals:
    void serverIdChanged(uint id);

private:
    StelmarTableModel* model_;
    QTableView* view_;
};
