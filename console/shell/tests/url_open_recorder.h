#pragma once
// Stands in for the desktop's handler of one URL scheme: keeps every URL it was asked to open.
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class UrlOpenRecorder : public QObject {
    Q_OBJECT
public:
    explicit UrlOpenRecorder(const QString& scheme);
    ~UrlOpenRecorder() override;
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url);

private:
    QString scheme_;
};
