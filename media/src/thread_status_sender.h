#pragma once
// The status receiver a long job on a worker thread is given when its reports must reach objects
// on other threads: every report becomes a signal, queued to receivers that live elsewhere.
#include "media/library/status_receiver.h"

#include <QObject>
#include <QString>
#include <cstddef>

class ThreadStatusSender : public QObject, public IStatusReceiver {
    Q_OBJECT
public:
    using QObject::QObject;
    void error(const QString& message) override;
    void status(const QString& message) override;
    void progress(size_t done, size_t total, const QString& message) override;
    void partProgress(size_t done, size_t total, const QString& message) override;

signals:
    void errorSignal(QString message);
    void statusSignal(QString message);
    void progressSignal(size_t done, size_t total, QString message);
    void partProgressSignal(size_t done, size_t total, QString message);
};
