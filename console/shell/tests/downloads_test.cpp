// Downloads against a local HTTP server (python3 -m http.server on 127.0.0.1): a file replaces
// its target whole, an HTML error page and an unreachable server leave nothing behind, only a page
// declared "DOCTYPE HTML" as written counts as one, and the file queue checks each MD5 before it
// replaces the old file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "console/shell/cv_message_box.h"
#include "console/shell/file_downloader.h"
#include "console/shell/tests/shell_test_application.h"
#include "media/src/tests/local_http_server.h"
#include "media/src/media_log.h"
#include "media/src/url_downloader.h"
#include "console/windows/window_widgets.h"

namespace {

// Network replies and timers need the event loop, so waiting means running it in slices of up to
// 20 ms. The condition is asked once more at the end, so the answer is right even when it comes
// true in the last slice.
bool wait_until(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The server and the large file are shared by the whole suite, as starting a server for each test
// would be slow; the temporary directory belongs to one test, so its listing shows only what that
// test left.
class Downloads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shell_test_application();
        QByteArray big(1572864, '\0');
        // The term i * 7 repeats every 256 bytes, and i >> 9 shifts it by one every 512: byte 0 is
        // 0 but byte 512 is 1. A lost or doubled block therefore changes the contents.
        for (int i = 0; i < big.size(); ++i) big[i] = char(i * 7 + (i >> 9));
        server = new LocalHttpServer;
        ASSERT_TRUE(server->ok()) << "the local HTTP server did not come up";
        server->serve("library.zip", big);
        server->serve("small.txt", "new contents");
        library = big;
    }
    static void TearDownTestSuite() {
        delete server;
    }
    void TearDown() override {
        delete window_widget(message_box_window_id);
        // Objects waiting for deletion are destroyed now, while the test's directory still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ASSERT_TRUE leaves only this helper, which must return void for it; the test itself goes on.
    // The file is closed on return, so the bytes are in place before a download starts.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        // The marker tells a file that cannot be opened from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static QString url(const char* name) { return server->url(name); }
    QString local(const char* name) const { return here.path() + "/" + name; }

    // Runs one download to its end; the signals it sent, in order.
    QStringList fetch(UrlDownloader* d) {
        QStringList said;
        QObject::connect(d, &UrlDownloader::downloaded, [&] { said << "downloaded"; });
        QObject::connect(d, &UrlDownloader::error, [&] { said << "error"; });
        QObject::connect(d, &UrlDownloader::finished, [&] { said << "finished"; });
        // The result is not checked: after a timeout the list lacks "finished" and the caller's
        // comparison fails.
        wait_until([&] { return said.contains("finished"); });
        return said;
    }

    static inline LocalHttpServer* server = nullptr;
    static inline QByteArray library;
    QTemporaryDir here;
};

}  // namespace

// The share received, and none while the answer gives no length: never a division by zero.
TEST(DownloadShare, IsAFractionOrNoneWithoutALength) {
    struct Case {
        qint64 received, total;
        float share;
    };
    // More bytes than announced stop at 1, as 150 of 100 shows. A total of 0 or -1 gives -1, a
    // value no real share can have. All the expected values are exact in a float, so plain
    // equality is enough.
    for (const Case& c : {Case{0, 100, 0.0f}, Case{50, 100, 0.5f}, Case{100, 100, 1.0f}, Case{150, 100, 1.0f},
                          Case{10, 0, -1.0f}, Case{0, 0, -1.0f}, Case{10, -1, -1.0f}})
        EXPECT_EQ(UrlDownloader::fraction_of(c.received, c.total), c.share) << c.received << " of " << c.total;
}

TEST_F(Downloads, AFileReplacesItsTargetWhole) {
    // The target already exists and is much shorter than the new file, so this tests a replacement
    // and not just a creation.
    write(local("library.zip"), "old library");
    UrlDownloader d(url("library.zip"), local("library.zip"));
    EXPECT_EQ(fetch(&d), (QStringList{"downloaded", "finished"}));
    EXPECT_EQ(read(local("library.zip")), library);
}

TEST_F(Downloads, AnHtmlErrorPageAndAnUnreachableServerLeaveNoFile) {
    // The server answers an unknown name with its own HTML page, whose title becomes the middle
    // error line.
    UrlDownloader missing(url("no-such-file.zip"), local("page.zip"));
    EXPECT_EQ(fetch(&missing), (QStringList{"error", "finished"}));
    ASSERT_EQ(missing.errors.size(), 3) << missing.errors.join('|').toStdString();
    EXPECT_EQ(missing.errors[0], "There was a problem with the download:");
    EXPECT_EQ(missing.errors[1], "Error response") << "the page's title";
    EXPECT_EQ(missing.errors[2], "See log file for more details.");
    EXPECT_FALSE(QFile::exists(local("page.zip")));

    write(local("kept.zip"), "kept");
    // Nothing is expected to listen on a free port, so the connection fails before any page
    // arrives; without a page there is one error line instead of three.
    UrlDownloader unreachable(QStringLiteral("http://127.0.0.1:%1/library.zip").arg(LocalHttpServer::free_port()), local("kept.zip"));
    EXPECT_EQ(fetch(&unreachable), (QStringList{"error", "finished"}));
    EXPECT_EQ(unreachable.errors.size(), 1);
    EXPECT_EQ(read(local("kept.zip")), "kept");
    // Both downloads used this directory, so the listing also covers what the first one might have
    // left.
    EXPECT_EQ(QDir(here.path()).entryList(QDir::Files), QStringList{"kept.zip"}) << "no half-written file stays";
}

// The page test reads the declaration as written: a lower-case one is a file like any other.
TEST_F(Downloads, OnlyAPageDeclaredInCapitalsIsTakenForAnErrorPage) {
    struct Case {
        const char* name;
        QByteArray page;
        QStringList said;
        QString title;  // the middle error line, when the page is taken for an error page
    };
    // These pages are served as files that exist, so only their contents can mark them as errors.
    // A page without a title still gives three error lines, with the middle one empty.
    const Case cases[] = {
        {"caps.zip", "<!DOCTYPE HTML><html><head><title>404 Not Found</title></head></html>", {"error", "finished"},
         "404 Not Found"},
        {"untitled.zip", "<!DOCTYPE HTML><html><body>gone</body></html>", {"error", "finished"}, ""},
        {"lower.zip", "<!doctype html><html><head><title>404 Not Found</title></head></html>",
         {"downloaded", "finished"}, ""},
    };
    for (const Case& c : cases) {
        server->serve(c.name, c.page);
        // The old contents differ from every page, which lets the final read tell a kept target
        // from a replaced one.
        write(local(c.name), "old");
        UrlDownloader d(url(c.name), local(c.name));
        EXPECT_EQ(fetch(&d), c.said) << c.name;
        if (c.said.first() == "error") {
            EXPECT_EQ(d.errors, (QStringList{"There was a problem with the download:", c.title,
                                             "See log file for more details."})) << c.name;
            EXPECT_EQ(read(local(c.name)), "old") << c.name << ": the target stays";
        } else {
            EXPECT_TRUE(d.errors.isEmpty()) << c.name;
            EXPECT_EQ(read(local(c.name)), c.page) << c.name << ": written like any file";
        }
    }
}

TEST_F(Downloads, TheQueueAsksWithTheTotalSizeAndChecksEachMd5BeforeReplacing) {
    const QByteArray big = library;
    const QString right = QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex());
    const QString wrong = QString(32, QLatin1Char('0'));
    // This is the correct digest of the file in the wrong case, so only the comparison of letters
    // can refuse it.
    const QString capitals =
        QString::fromLatin1(QCryptographicHash::hash("new contents", QCryptographicHash::Md5).toHex()).toUpper();
    write(local("heads.zip"), "the old library");
    write(local("small.txt"), "old small");
    write(local("icons.txt"), "old icons");

    // The sizes given here add up to 12 + 1572840 + 12 = 1572864 bytes, which is 1.5 times 1048576
    // and so "1.50 MB". The announced total comes from these arguments: the library is really 24
    // bytes longer than stated and still arrives.
    FileDownloader q;
    q.addFile(url("small.txt"), local("small.txt"), "small.txt", 12, wrong, false);
    q.addFile(url("library.zip"), local("heads.zip"), "Heads library", 1572864 - 24, right, false);
    q.addFile(url("small.txt"), local("icons.txt"), "icons.txt", 12, capitals, false);
    QSignalSpy done(&q, &FileDownloader::done), arrived(&q, &FileDownloader::downloadedfile);
    q.askToDownload(false);
    ASSERT_NE(q.confirmationBox(), nullptr);
    EXPECT_EQ(q.confirmationBox()->text(), "There are new files available");
    EXPECT_TRUE(q.confirmationBox()->informativeText().endsWith("The download is approximately 1.50 MB"))
        << q.confirmationBox()->informativeText().toStdString();
    // Nothing is fetched until the operator agrees; this click starts the queue.
    q.confirmationBox()->button(CvMessageBox::ButtonOk)->click();

    // The same accessor later returns the closing report, so the text tells the two boxes apart,
    // and it may return null in between.
    ASSERT_TRUE(wait_until([&] { return q.confirmationBox() && q.confirmationBox()->text() == "Some files failed to download"; }));
    // The queue goes on after a wrong MD5: the first file is refused, the second arrives and the
    // third is refused.
    EXPECT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived.at(0).at(0).toString(), local("heads.zip"));
    EXPECT_EQ(read(local("heads.zip")), big);
    EXPECT_EQ(read(local("small.txt")), "old small") << "a wrong MD5 never removes the file that was there";
    EXPECT_EQ(read(local("icons.txt")), "old icons") << "an MD5 in capitals is no lower-case digest: no match";
    // The report lists the display names of the refused files in queue order.
    EXPECT_TRUE(q.confirmationBox()->informativeText().contains("small.txt<br/>icons.txt<br/>"));
    EXPECT_FALSE(q.confirmationBox()->informativeText().contains("Heads library"));
    q.confirmationBox()->button(CvMessageBox::ButtonCancel)->click();
    EXPECT_EQ(done.size(), 1);
    // The listing is sorted by name and holds just the three targets, so the refused downloads
    // were removed.
    EXPECT_EQ(QDir(here.path()).entryList(QDir::Files), (QStringList{"heads.zip", "icons.txt", "small.txt"}));
}

// The error lines appear in the standard critical box over the progress box; the downloader ends
// only once the operator has closed it.
TEST_F(Downloads, AFailedDownloadIsShownInACriticalBoxAndEndsWhenItIsClosed) {
    FileDownloader q;
    q.addFile(url("no-such-file.zip"), local("gone.zip"), "gone.zip", 10, QString(), false);
    q.addFile(url("small.txt"), local("small.txt"), "small.txt", 12, QString(), false);
    QSignalSpy done(&q, &FileDownloader::done);
    q.askToDownload(false);
    // The box blocks in its own event loop: a timer inside that loop reads and closes it.
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        // The -1 means that no box has been seen yet. The timer can fire again before the box is
        // gone, and the check on this value keeps the first reading.
        int done_while_open = -1;
    } seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The cast gives null while no modal window is open or when it is of another class, so the
        // timer simply tries again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || seen.done_while_open >= 0) return;
        // Everything is read before the click, since the click ends the box. The count of done
        // signals at this moment shows whether the downloader waited.
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), done.size()};
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(20);
    q.confirmationBox()->button(CvMessageBox::ButtonOk)->click();
    ASSERT_TRUE(wait_until([&] { return done.size() == 1; }));
    // A little more event handling gives a second done signal the chance to arrive, so the count
    // below can catch it.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(seen.title, "Download failed");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.text, "There was a problem with the download:\nError response\nSee log file for more details.\n");
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.done_while_open, 0) << "the downloader ended while the operator was still reading";
    EXPECT_EQ(done.size(), 1);
    EXPECT_FALSE(QFile::exists(local("gone.zip")));
    EXPECT_FALSE(QFile::exists(local("small.txt"))) << "the files after a failed one are not fetched";
}

// A server that sends the start of a long answer and then holds the line, as a slow link does.
TEST_F(Downloads, CancelInTheProgressBoxEndsTheTransfer) {
    QTcpServer slow;
    // Port 0 lets the system choose a free port, which serverPort tells afterwards. The server
    // runs in the test's own event loop and answers only while that loop is being run.
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
    QPointer<QTcpSocket> peer;
    QByteArray asked;
    QObject::connect(&slow, &QTcpServer::newConnection, [&] {
        peer = slow.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            asked += peer->readAll();
            // A request may come in several pieces, so they are collected until the blank line
            // that ends its header.
            if (!asked.contains("\r\n\r\n")) return;
            // The answer promises 100000000 bytes and sends 65536, so the transfer cannot end by
            // itself and must still be running when Cancel is pressed.
            peer->write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 100000000\r\n\r\n");
            peer->write(QByteArray(65536, 'x'));
        });
    });
    FileDownloader q;
    q.addFile(QStringLiteral("http://127.0.0.1:%1/big.bin").arg(slow.serverPort()), local("big.bin"), "big.bin",
              100000000, QString(), false);
    QSignalSpy done(&q, &FileDownloader::done);
    q.askToDownload(false);
    q.confirmationBox()->button(CvMessageBox::ButtonOk)->click();
    // An empty write buffer means that the first piece has left the server's socket, so the client
    // has an answer to work on.
    ASSERT_TRUE(wait_until([&] { return peer && asked.contains("\r\n\r\n") && peer->bytesToWrite() == 0; }))
        << "the download never reached the server";
    // The progress box takes the window id the question had; the cast makes sure that it is the
    // progress box and not the question still standing there.
    auto* box = qobject_cast<CvProgressBox*>(window_widget(message_box_window_id));
    ASSERT_NE(box, nullptr) << "no progress box while the file arrives";
    box->button(CvMessageBox::ButtonCancel)->click();
    // The done signal must come within the click itself. The connection may take longer to close,
    // so the server's side is given up to three seconds to notice.
    EXPECT_EQ(done.size(), 1);
    EXPECT_TRUE(wait_until([&] { return !peer || peer->state() == QAbstractSocket::UnconnectedState; }, 3000))
        << "the transfer went on after the operator cancelled it";
    // Objects still waiting for deletion may hold a file, so they are destroyed before the
    // directory is listed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(QDir(here.path()).entryList(QDir::Files), QStringList{}) << "a cancelled download leaves nothing behind";
}

// A file asked for through a temporary file arrives away from its target and is copied there
// whole once it is complete.
TEST_F(Downloads, AFileFetchedThroughATemporaryFileLeavesNothingBesideItsTargetWhileItArrives) {
    QTcpServer slow;
    ASSERT_TRUE(slow.listen(QHostAddress::LocalHost, 0));
    QPointer<QTcpSocket> peer;
    QByteArray asked;
    // The halves have different letters, so a missing or repeated half shows up. The header
    // announces all 131072 bytes, but only the first 65536 are sent until the directory has been
    // inspected.
    const QByteArray body = QByteArray(65536, 'a') + QByteArray(65536, 'b');
    QObject::connect(&slow, &QTcpServer::newConnection, [&] {
        peer = slow.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            asked += peer->readAll();
            if (!asked.contains("\r\n\r\n")) return;
            peer->write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n");
            peer->write(body.left(65536));
        });
    });
    write(local("heads.all"), "the old library");
    FileDownloader q;
    // The MD5 is that of the whole body, so the first half alone could not pass as complete. The
    // last argument, true here, asks for the temporary file.
    q.addFile(QStringLiteral("http://127.0.0.1:%1/heads.all").arg(slow.serverPort()), local("heads.all"), "heads.all",
              body.size(), QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex()),
              true);
    QSignalSpy done(&q, &FileDownloader::done), arrived(&q, &FileDownloader::downloadedfile);
    q.askToDownload(false);
    q.confirmationBox()->button(CvMessageBox::ButtonOk)->click();
    ASSERT_TRUE(wait_until([&] { return peer && asked.contains("\r\n\r\n") && peer->bytesToWrite() == 0; }))
        << "the download never reached the server";
    // The bytes have left the server but may not have been read yet; this lets the client take
    // them in and write them before its files are looked at.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    // The file being written may have no name yet: the process's open files show where it lies.
    QStringList open_here;
    // On Linux each entry here is a link to an open file, and the link names the directory even
    // when the file has no name in it. A plain listing would miss such a file.
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System))
        if (fd.symLinkTarget().startsWith(here.path())) open_here << fd.symLinkTarget();
    EXPECT_TRUE(open_here.isEmpty()) << "the half-arrived file lies beside its target: " << open_here.join(" ").toStdString();
    EXPECT_EQ(QDir(here.path()).entryList(QDir::Files), QStringList{"heads.all"});
    peer->write(body.mid(65536));
    // This call sends what is still in the buffer before it closes the connection, so the second
    // half is not cut off.
    peer->disconnectFromHost();
    ASSERT_TRUE(wait_until([&] { return done.size() == 1; })) << "the download never ended";
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(arrived.at(0).at(0).toString(), local("heads.all"));
    EXPECT_EQ(read(local("heads.all")), body);
    // After the copy neither the temporary file nor a second version of the target may remain in
    // the directory.
    EXPECT_EQ(QDir(here.path()).entryList(QDir::Files), QStringList{"heads.all"});
}

// Each line goes to the media log only while its category is on: debug lines stay out by default.
TEST_F(Downloads, LogLinesFollowTheirCategories) {
    struct Case {
        bool debug;
        bool completed_logged;
    };
    // Each round has its own log directory, so lines from one cannot be counted in the other.
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        QTemporaryDir logs;
        ASSERT_TRUE(start_media_log(logs.filePath("stelmar-server")));
        set_media_log_category(LogCategory::D, c.debug);
        // The path is asked for while the log is running and used after it has stopped.
        const QString path = media_log_file_path();
        {
            // The inner block destroys the downloader before the log is stopped; otherwise the
            // line from its destructor would come too late to be written.
            UrlDownloader d(url("small.txt"), local("small.txt"));
            EXPECT_EQ(fetch(&d), (QStringList{"downloaded", "finished"}));
        }
        stop_media_logger();
        const QByteArray text = read(path);
        // This line appears in both rounds, which shows that the log was working even when the two
        // debug lines are absent.
        EXPECT_TRUE(text.contains("Downloaded " + url("small.txt").toUtf8())) << text.constData();
        EXPECT_EQ(text.contains("Completed "), c.completed_logged) << "debug " << c.debug << ":\n" << text.constData();
        EXPECT_EQ(text.contains("UrlDownloader::~UrlDownloader() for "), c.completed_logged) << text.constData();
    }
}
