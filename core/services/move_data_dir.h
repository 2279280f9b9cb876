#pragma once
// Moves the six user-data folders to a new data folder on a thread of its own, reporting progress
// by signals. Renames where it can; otherwise copies entry by entry and leaves the source behind.
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>

class MoveDataDir : public QObject {
    Q_OBJECT
public:
    explicit MoveDataDir(QObject* parent = nullptr);
    ~MoveDataDir() override;
    // dest is the destination folder's path ending with a separator.
    void start(const QString& dest);
    const QString& destination() const { return destination_; }
    void set_destination(const QString& dest) { destination_ = dest; }

signals:
    void progressText(QString text);
    void progressMax(int max);
    void progress(int pos);
    void finished();
    void finishedCancelled();
    // Something could not be moved: the new folder must not be recorded. The text names it.
    void failed(QString text);

public slots:
    void cancel();
    void move_user_data_impl();

private:
    bool move_entry(const QString& dst, const QString& src, float& counter);

    QString failed_path_;
    QString destination_;
    QThread* thread_ = nullptr;
    std::atomic<bool> cancelled_{false};
};

// The folders a move carries, in order.
extern const char* const user_data_folders[6];
