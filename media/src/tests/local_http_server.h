#pragma once
// A plain HTTP file server on 127.0.0.1 for download tests (python3's http.server): it serves
// the files of a folder of its own on a port nobody else held, and answers every POST with one
// fixed JSON body, keeping what was posted.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class LocalHttpServer {
public:
    // Starts the server and waits (seconds) until it takes connections; ok() says whether it did.
    LocalHttpServer();
    ~LocalHttpServer();
    bool ok() const { return ok_; }
    // Puts a file into the served folder (its folders made as needed).
    void serve(const QString& name, const QByteArray& bytes);
    QString url(const QString& name) const;
    QString baseUrl() const;
    // "127.0.0.1:<port>".
    QString host() const;
    // The answer to every POST from now on ({} until set), and the body of the n-th POST (from 1).
    void answerPosts(const QByteArray& json);
    QByteArray posted(int n) const;

    // A port no one listens on at this moment.
    static quint16 free_port();

private:
    QTemporaryDir folder_;
    QProcess process_;
    quint16 port_ = 0;
    bool ok_ = false;
};
