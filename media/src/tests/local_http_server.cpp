#include "media/src/tests/local_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

quint16 LocalHttpServer::free_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

LocalHttpServer::LocalHttpServer() {
    port_ = free_port();
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("python3", {"-m", "http.server", "--bind", "127.0.0.1", "--directory", folder_.path(),
                               QString::number(port_)});
    if (!process_.waitForStarted(5000)) return;
    QElapsedTimer t;
    t.start();
    while (!ok_ && t.elapsed() < 10000) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port_);
        ok_ = s.waitForConnected(100);
        if (!ok_) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

LocalHttpServer::~LocalHttpServer() {
    process_.terminate();
    process_.waitForFinished(3000);
}

void LocalHttpServer::serve(const QString& name, const QByteArray& bytes) {
    QFile f(folder_.path() + "/" + name);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QString LocalHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }

QString LocalHttpServer::url(const QString& name) const { return baseUrl() + name; }
