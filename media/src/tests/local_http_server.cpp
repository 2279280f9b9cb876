/*
 * Runs a python3 child process that serves a temporary folder over HTTP on the loopback address.
 * That folder links the two processes: serve() writes files which the script reads when a request
 * comes, and the script stores posted bodies which posted() reads back, so content can change
 * while the server runs. The port has to be settled before the child starts, since the child and
 * the URLs built here both use it.
 */
#include "media/src/tests/local_http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Files for GET; a POST's body is kept as posted-<n>.json and answered with post-answer.json.
const char* const server_script = R"PY(
import functools, http.server, os, sys
folder, port = sys.argv[1], int(sys.argv[2])
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        n = len([f for f in os.listdir(folder) if f.startswith('posted-')]) + 1
        with open(os.path.join(folder, 'posted-%d.json' % n), 'wb') as f:
            f.write(body)
        try:
            with open(os.path.join(folder, 'post-answer.json'), 'rb') as f:
                answer = f.read()
        except OSError:
            answer = b'{}'
        self.send_response(200)
        self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
http.server.ThreadingHTTPServer(('127.0.0.1', port), functools.partial(Handler, directory=folder)).serve_forever()
)PY";

}  // namespace

// Port 0 lets the system pick an unused port; the probe closes on return, so that the child can
// bind the same number.
quint16 LocalHttpServer::free_port() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

LocalHttpServer::LocalHttpServer() {
    port_ = free_port();
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start("python3", {"-c", QString::fromLatin1(server_script), folder_.path(), QString::number(port_)});
    // Without a python3 to run, ok_ stays false and no connection is tried.
    if (!process_.waitForStarted(5000)) return;
    QElapsedTimer t;
    t.start();
    // A started process is not yet a listening one, so connecting is retried for about 10 seconds.
    while (!ok_ && t.elapsed() < 10000) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port_);
        ok_ = s.waitForConnected(100);
        if (!ok_) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

LocalHttpServer::~LocalHttpServer() {
    process_.terminate();
    // The child should be gone before folder_ is removed, which happens after process_ is
    // destroyed.
    process_.waitForFinished(3000);
}

void LocalHttpServer::serve(const QString& name, const QByteArray& bytes) {
    const QString path = folder_.path() + "/" + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QString LocalHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }

QString LocalHttpServer::url(const QString& name) const { return baseUrl() + name; }

QString LocalHttpServer::host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

void LocalHttpServer::answerPosts(const QByteArray& json) { serve(QStringLiteral("post-answer.json"), json); }

// A POST that never came and one with an empty body both give an empty array.
QByteArray LocalHttpServer::posted(int n) const {
    QFile f(folder_.path() + QStringLiteral("/posted-%1.json").arg(n));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
