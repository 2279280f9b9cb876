/*
 * Copies files on a low-priority thread that each FileOperator starts for itself. The free
 * functions create an operator and post queued calls to it, so the copying and the queue
 * bookkeeping run on that thread. Each file is written under a temporary name, optionally read
 * back and compared by MD5, then renamed over its destination. Failures travel as errorMessage,
 * which clears the success flag; finish hands that flag and the source list to the callback on the
 * runner's thread and ends the operator's thread, after which both objects delete themselves.
 */
#include "core/services/file_operator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdio>

#include "core/input/console_log.h"

namespace {

// Runs the completion callbacks on the thread it was made on: the GUI thread.
class CallBackRunner : public QObject {
    Q_OBJECT
public slots:
    void callBack(FileOperatorCallBack f, bool success, file_list_t files) {
        if (f) f(success, files);
    }
};

CallBackRunner* callback_runner = nullptr;
// Becomes null when the target is destroyed, and operators made afterwards skip the message
// connections.
QPointer<QObject> progress_target;
std::atomic<int> operator_counter{0};

QString default_progress() { return QStringLiteral("Copying @src -> @dst : @pc"); }
QString default_checking() { return QStringLiteral("Checking @dst : @pc"); }
QString default_completion() { return QStringLiteral("Copied @src -> @dst"); }

FileOperator* make_operator(QString progress, QString checking, QString completion, FileOperatorCallBack callback,
                            bool verify) {
    // Registers on first need; passing the present target back leaves it unchanged. The runner
    // then belongs to the thread of this first caller.
    if (!callback_runner) register_file_operator_types(progress_target);
    return new FileOperator(std::move(progress), std::move(checking), std::move(completion), std::move(callback),
                            verify);
}

}  // namespace

// Called on the operator's thread with the temporary file's path, after that file is closed and
// before it is checked and renamed.
std::function<void(const QString&)> file_copy_written_hook;

// Queued calls can carry these two argument types only once they are registered. The first call
// fixes the thread the callbacks run on; a later call just changes the progress target.
void register_file_operator_types(QObject* command_line) {
    qRegisterMetaType<FileOperatorCallBack>("FileOperatorCallBack");
    qRegisterMetaType<file_list_t>("file_list_t");
    if (!callback_runner) callback_runner = new CallBackRunner;
    progress_target = command_line;
}

FileOperator::FileOperator(QString progress, QString checking, QString completion, FileOperatorCallBack callback,
                           bool verify)
    : callback_(std::move(callback)),
      progress_template_(std::move(progress)),
      checking_template_(std::move(checking)),
      completion_template_(std::move(completion)),
      files_(std::make_shared<QStringList>()),
      verify_(verify) {
    // The errors are emitted on the operator's own thread, so this connection runs onError
    // directly: the success flag is already cleared when the emit returns, and finish reports it
    // correctly.
    connect(this, &FileOperator::errorMessage, this, &FileOperator::onError);
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("FileOp-%1").arg(++operator_counter));
    moveToThread(thread);
    // done stops the event loop, and the finished thread then has the operator and itself deleted.
    // Callers therefore hold the operator by QPointer.
    connect(this, &FileOperator::done, thread, &QThread::quit);
    connect(thread, &QThread::finished, this, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Queued to the command line's thread: the slots run there.
    if (QObject* line = progress_target) {
        // Connected by name, so the target's class need not be known here; it must have slots with
        // exactly these signatures.
        connect(this, SIGNAL(progressMessage(QString, float)), line, SLOT(showProgress(QString, float)));
        connect(this, SIGNAL(errorMessage(QString)), line, SLOT(showError(QString)));
    }
    connect(this, &FileOperator::runCallBack, callback_runner, &CallBackRunner::callBack, Qt::QueuedConnection);
    thread->start(QThread::LowestPriority);
}

// Adding an entry reopens a queue already marked complete. largest_queue_ keeps the greatest
// length seen: three entries added before the first copy make "@tot" 3, and it stays 3 while the
// queue shrinks.
void FileOperator::addToQueue(QString dest, QString src, bool startNow) {
    queue_complete_ = false;
    // Stored as source, destination, the reverse of the parameter order; copyNextOnQueue reads the
    // pair that way.
    queue_.append({src, dest});
    files_->append(src);
    if (unsigned(queue_.size()) > largest_queue_) largest_queue_ = unsigned(queue_.size());
    if (startNow) QTimer::singleShot(0, this, &FileOperator::copyNextOnQueue);
}

// Just sets the flag: a pass that finds the queue empty afterwards does the finishing.
void FileOperator::queueComplete() {
    queue_complete_ = true;
}

void FileOperator::finish() {
    // Every entry queued to start at once starts a pass of its own: only the first pass to
    // find the queue done ends it, so the caller hears of the end once.
    if (finished_) return;
    finished_ = true;
    // Posted before done; the event carries its own copies of the arguments and does not depend on
    // the operator still existing.
    if (callback_) emit runCallBack(callback_, success_, files_);
    emit done();
}

// Handles one entry per pass and then returns to the event loop, so that posted additions and the
// completion mark get their turn between files.
void FileOperator::copyNextOnQueue() {
    if (finished_) return;
    // A checked queue gives up its remaining entries after the first error. An unchecked one
    // copies the rest and reports the failure at the end.
    if (!success_ && verify_) {
        queue_.clear();
        entry_number_ = 1;
        queue_complete_ = false;
        finish();
        return;
    }
    if (!queue_.isEmpty()) {
        // The queue is worked from its end: the entry added last is copied first.
        const QPair<QString, QString> entry = queue_.last();
        copy_one(entry.second, entry.first);
        // Relies on copy_one not running the event loop: an entry added during the copy would be
        // last and be dropped here instead.
        queue_.removeLast();
        ++entry_number_;
        QTimer::singleShot(1, this, &FileOperator::copyNextOnQueue);
        return;
    }
    if (queue_complete_) {
        finish();
        return;
    }
    // Waiting for more entries doubles the delay each time: 100 ms is still waited, the following
    // 200 is not. The operator is then left unfinished, and another kick makes a new pass.
    if (poll_delay_ms_ > 150) {
        log_printf("File copy queue stalled");
        return;
    }
    QTimer::singleShot(poll_delay_ms_, this, &FileOperator::copyNextOnQueue);
    poll_delay_ms_ *= 2;
}

void FileOperator::copy(QString dest, QString src) {
    files_->append(src);
    copy_one(dest, src);
    finish();
}

void FileOperator::onError(QString mess) {
    log_printf("File copy:%s", mess.toUtf8().constData());
    success_ = false;
}

// The percentage is cut, not rounded: a fraction of 3/7 gives "42%".
QString FileOperator::fill(const QString& text, float fraction) const {
    QString s = text;
    s.replace(QLatin1String("@src"), src_text_);
    s.replace(QLatin1String("@dst"), dst_text_);
    s.replace(QLatin1String("@pc"), QString::number(int(fraction * 100)) + "%");
    s.replace(QLatin1String("@fn"), QString::number(entry_number_));
    s.replace(QLatin1String("@tot"), QString::number(largest_queue_));
    return s;
}

// Has no return value: each failure is emitted as an error and ends the copy, and the caller goes
// on to finish or to the next entry.
void FileOperator::copy_one(const QString& dest, const QString& src) {
    const QFileInfo src_info(src), dst_info(dest);
    src_text_ = src_info.fileName();
    dst_text_ = dst_info.fileName();
    // Copying a.shw to /backup/a.shw would read "a.shw -> a.shw", so the destination's folder is
    // shown instead.
    if (dst_text_ == src_text_) dst_text_ = QDir::toNativeSeparators(dst_info.path()) + QDir::separator();
    // In the destination's own folder, because a rename cannot cross file systems.
    const QString temp = dest + ".inprogress";

    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) {
        emit errorMessage(tr("Could not read %1 - %2").arg(src_text_, src));
        return;
    }
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        log_printf("File copy: Attempting to write to %s", temp.toUtf8().constData());
        emit errorMessage(tr("Could not write to %1").arg(dst_text_));
        return;
    }
    QCryptographicHash digest(QCryptographicHash::Md5);
    const qint64 size = in.size();
    QElapsedTimer timer;
    timer.start();
    QByteArray chunk;
    // An empty source skips the loop and still produces an empty destination.
    for (qint64 position = 0; position < size; position += chunk_size_) {
        if (position == 0 || timer.elapsed() > progress_interval_ms_) {
            emit progressMessage(fill(progress_template_, float(position) / float(size)), float(position) / float(size));
            timer.restart();
        }
        chunk = in.read(chunk_size_);
        if (verify_) digest.addData(chunk);
        qint64 written = 0;
        while (written < chunk.size()) {
            // The clock runs from the last progress message, not from the start of this write.
            if (timer.elapsed() > write_timeout_ms_) {
                emit errorMessage(tr("Copy %1 -> %2 timed out").arg(src_text_, dst_text_));
                return;
            }
            // A write may take less than offered: if 600 of 1000 bytes are accepted, the next
            // round offers the other 400.
            const qint64 n = out.write(chunk.constData() + written, chunk.size() - written);
            if (n <= 0) {
                emit errorMessage(tr("Copy %1 -> %2 failed").arg(src_text_, dst_text_));
                return;
            }
            written += n;
        }
    }
    // Kept before the reset, because the same object then digests the file read back.
    const QByteArray copied_digest = digest.result();
    digest.reset();
    in.close();
    // Buffered data may reach the disk only now, so a full disk can first show here; it must be
    // caught before the rename.
    if (!out.flush()) {
        emit errorMessage(tr("Copy %1 -> %2 failed").arg(src_text_, dst_text_));
        return;
    }
    out.close();

    if (file_copy_written_hook) file_copy_written_hook(temp);
    if (verify_) {
        emit progressMessage(tr("Synchronising filesystems"), 0);
        QFile back(temp);
        if (!back.open(QIODevice::ReadOnly)) {
            emit errorMessage(tr("Could not read %1 - %2").arg(temp, src));
            QFile::remove(temp);
            return;
        }
        timer.restart();
        const qint64 back_size = back.size();
        for (qint64 position = 0; position < back_size; position += chunk_size_) {
            if (position == 0 || timer.elapsed() > progress_interval_ms_) {
                const float f = float(position) / float(back_size);
                emit progressMessage(fill(checking_template_, f), f);
                timer.restart();
            }
            digest.addData(back.read(chunk_size_));
        }
        back.close();
        // The digest covers the whole temporary file, so a wrong length fails here too. The old
        // destination is still untouched.
        if (digest.result() != copied_digest) {
            QFile::remove(temp);
            emit errorMessage(tr("Checksum failed on %1.  %2 has not been copied.").arg(temp, src_text_));
            return;
        }
    }
    // One rename replaces the old destination: it is never removed before the new file is whole.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(dest).constData()) == 0) {
        emit progressMessage(tr("Synchronising filesystems"), 0);
        emit progressMessage(fill(completion_template_, 1), 1);
    } else {
        QFile::remove(temp);
        emit errorMessage(tr("Failed to rename %1 => %2").arg(temp, dest));
    }
}

void copy_file_with_messages(const QString& dest, const QString& src, const QString& progress,
                             const QString& completion, FileOperatorCallBack callback) {
    FileOperator* op = make_operator(progress, default_checking(), completion, std::move(callback), false);
    // The slot is found by its name at run time: renaming it or changing its parameters still
    // compiles but breaks the call.
    QMetaObject::invokeMethod(op, "copy", Qt::QueuedConnection, Q_ARG(QString, dest), Q_ARG(QString, src));
}

void copy_file_in_background(const QString& dest, const QString& src, FileOperatorCallBack callback) {
    copy_file_with_messages(dest, src, default_progress(), default_completion(), std::move(callback));
}

// No copying starts until an entry is queued with start_now or a kick arrives. Call
// complete_file_queue after the last entry, or the passes find no end to report.
QPointer<FileOperator> new_file_copy_queue(const QString& progress, const QString& completion,
                                           FileOperatorCallBack callback) {
    return make_operator(progress, default_checking(), completion, std::move(callback), false);
}

QPointer<FileOperator> new_checked_file_copy_queue(const QString& progress, const QString& completion,
                                                   const QString& checking, FileOperatorCallBack callback) {
    return make_operator(progress, checking, completion, std::move(callback), true);
}

void queue_file_copy(const QPointer<FileOperator>& op, const QString& dest, const QString& src, bool start_now) {
    if (op)
        QMetaObject::invokeMethod(op, "addToQueue", Qt::QueuedConnection, Q_ARG(QString, dest), Q_ARG(QString, src),
                                  Q_ARG(bool, start_now));
}

void complete_file_queue(const QPointer<FileOperator>& op) {
    if (op) QMetaObject::invokeMethod(op, "queueComplete", Qt::QueuedConnection);
}

// The function may outlive the operator: it holds a QPointer, and calling it after the deletion
// does nothing.
std::function<void()> make_copy_kick(const QPointer<FileOperator>& op) {
    return [op] {
        if (op) QMetaObject::invokeMethod(op, "copyNextOnQueue", Qt::QueuedConnection);
    };
}

#include "file_operator.moc"
