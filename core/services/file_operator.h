#pragma once
// Background file copies: each FileOperator copies one file, or a queue of files, on a thread of
// its own through a temporary file that replaces the destination only once the copy is complete
// (and, for a checked queue, its MD5 digest matches). Progress and errors go to the command line;
// the completion callback runs on the GUI thread.
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

using file_list_t = std::shared_ptr<QStringList>;
using FileOperatorCallBack = std::function<void(bool success, file_list_t files)>;

class FileOperator : public QObject {
    Q_OBJECT
public:
    FileOperator(QString progress, QString checking, QString completion, FileOperatorCallBack callback,
                 bool verify);

signals:
    void progressMessage(QString mess, float fraction);
    void errorMessage(QString error);
    void runCallBack(FileOperatorCallBack f, bool success, file_list_t files);
    void done();

public slots:
    void addToQueue(QString dest, QString src, bool startNow);
    void queueComplete();
    void copyNextOnQueue();
    void copy(QString dest, QString src);
    void onError(QString mess);

private:
    void copy_one(const QString& dest, const QString& src);
    void finish();
    QString fill(const QString& text, float fraction) const;

    qint64 chunk_size_ = 1024;
    int write_timeout_ms_ = 5000;
    int progress_interval_ms_ = 100;
    FileOperatorCallBack callback_;
    QString progress_template_, checking_template_, completion_template_;
    QList<QPair<QString, QString>> queue_;   // (source, destination)
    file_list_t files_;
    int entry_number_ = 1;
    unsigned largest_queue_ = 0;
    bool queue_complete_ = false;
    bool finished_ = false;
    bool success_ = true;
    bool verify_ = false;
    int poll_delay_ms_ = 10;
    // The texts "@src" and "@dst" stand for in the copy under way.
    QString src_text_, dst_text_;
};

// Called once by the window framework when it makes the command line, before any operator:
// registers the types that travel through queued signals, makes the program-wide callback runner
// on the calling (GUI) thread and keeps a weak reference to the command line, whose slots
// showProgress(QString, float) and showError(QString) every operator's messages go to.
void register_file_operator_types(QObject* command_line);

// Tests only: called on the operator's thread with the temporary file once it is written and
// before it is checked; empty in the program.
extern std::function<void(const QString& temp)> file_copy_written_hook;

// One copy now, with the caller's progress and completion texts; no check.
void copy_file_with_messages(const QString& dest, const QString& src, const QString& progress,
                             const QString& completion, FileOperatorCallBack callback);
// One copy now with the standard texts.
void copy_file_in_background(const QString& dest, const QString& src, FileOperatorCallBack callback);
// A queue fed by queue_file_copy and closed by complete_file_queue; the checked one verifies each
// copy and stops at the first error.
QPointer<FileOperator> new_file_copy_queue(const QString& progress, const QString& completion,
                                           FileOperatorCallBack callback);
QPointer<FileOperator> new_checked_file_copy_queue(const QString& progress, const QString& completion,
                                                   const QString& checking, FileOperatorCallBack callback);
void queue_file_copy(const QPointer<FileOperator>& op, const QString& dest, const QString& src, bool start_now);
void complete_file_queue(const QPointer<FileOperator>& op);
// Sets the queue going once a producer has made the file it queued.
std::function<void()> make_copy_kick(const QPointer<FileOperator>& op);
