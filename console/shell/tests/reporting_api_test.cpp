// The report server client: the texts of its answers, the offers it hands to the downloader (a
// newer version compared part by part, a server's file name kept to a plain name), and the
// pending request a failed send leaves in the working folder, without the token.
#include "console/shell/reporting_api.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <string>
#include <vector>

#include "console/shell/tests/shell_test_application.h"
#include "core/input/command_line_messages.h"
#include "core/files/head_library_jobs.h"
#include "core/input/console_log.h"
#include "core/input/base_task.h"
#include "core/input/core_startup.h"
#include "console/shell/tests/url_open_recorder.h"
#include "core/services/data_paths.h"
#include "media/src/tests/local_http_server.h"
#include "console/windows/window_widgets.h"

namespace {

std::vector<std::string> log_lines;
void keep_line(bool, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    log_lines.emplace_back(line);
}

template <typename Done>
bool wait_until(Done done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class ReportServerClient : public ::testing::Test {
protected:
    void SetUp() override {
        shell_test_application();
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(work.path()));
        client.init();
    }
    void TearDown() override {
        QDir::setCurrent(previous);
        report_server_settings() = ReportServerSettings{};
        delete window_widget(message_box_window_id);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList pending() const { return QDir(work.path()).entryList({"*.req"}, QDir::Files); }
    QString answer(const char* json) {
        QSignalSpy said(&client, &ReportingAPI::reply);
        client.handleAnswer(json, "{}");
        return said.isEmpty() ? QString("<none>") : said.last().at(0).toString() + "/" + said.last().at(1).toString();
    }

    QTemporaryDir work;
    QString previous;
    ReportingAPI client;
};

}  // namespace

TEST_F(ReportServerClient, AnswersBecomeTheirTexts) {
    struct Case {
        const char* answer;
        const char* text;
    } cases[] = {
        {R"({"module":"filetime","status":1,"file":"stable","version":"1.8.0.5"})",
         "Most recent version available is v1.8.0.5 but this is v1.8.0.5/0"},
        {R"({"module":"headsrequest","status":8400})", "There was an error processing your request. (8400)/1"},
        {R"({"module":"headsupdate","status":8401})", "Thank you for submitting your report/1"},
        {R"({"module":"filesubmit","status":0})", "There was an error processing your request. (0)/1"},
        {R"({"module":"filesubmit","status":12})", "Your file has been received. (12)/1"},
        {R"({"module":"statuscheck","status":3,"data":"Spot 300"})", "Personality file has been created for Spot 300/1"},
        {"not json", "There was an error processing your request./1"},
        // A key given twice is refused whole (the JSON reader would leak the first value), also
        // when written with an escape; the same key in two objects is no repeat.
        {R"({"module":"headsrequest","status":{"module":"x"},"status":3})", "There was an error processing your request./1"},
        {R"({"module":"filesubmit","st\u0061tus":[1],"status":12})", "There was an error processing your request./1"},
        {R"({"module":"statuscheck","status":3,"data":"Spot 300","more":{"status":[{"status":1}]}})",
         "Personality file has been created for Spot 300/1"},
        {R"({"module":"other","status":5})", "<none>"},
        {"[1,2]", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(answer(c.answer), c.text) << c.answer;
}

// Only an answer that does not parse ends the request; one that parses into no known module, a
// list included, leaves the client waiting for its downloader.
TEST_F(ReportServerClient, OnlyAnUnparsableAnswerEndsTheRequest) {
    const struct {
        const char* answer;
        bool ends;
    } cases[] = {
        {"not json", true},
        {"[1,2]", false},
        {R"({"module":"other","status":5})", false},
        {R"({"module":"filetime","status":0})", true},
    };
    for (const auto& c : cases) {
        QSignalSpy finished(&client, &ReportingAPI::finished);
        client.handleAnswer(c.answer, "{}");
        EXPECT_EQ(finished.count(), c.ends ? 1 : 0) << c.answer;
    }
}

TEST_F(ReportServerClient, AnAcceptedPersonalityRequestWaitsAsAStatusCheck) {
    EXPECT_EQ(answer(R"({"module":"headsrequest","status":8401,"data":"Spot 300"})"), "Your request was received (8401)/1");
    ASSERT_EQ(pending().size(), 1);
    QFile f(work.path() + "/" + pending().first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(o.value("module").toString(), "statuscheck");
    EXPECT_EQ(o.value("requestid").toInt(), 8401);
    EXPECT_EQ(o.value("data").toString(), "Spot 300");
}

TEST_F(ReportServerClient, VersionsCompareByPartsAndOfferedNamesStayInTheirFolder) {
    EXPECT_GT(compare_versions("1.10", "1.8.0.5"), 0) << "1.10 is newer, not 110 against 1805";
    EXPECT_LT(compare_versions("1.8.0.4", "1.8.0.5"), 0);
    EXPECT_EQ(compare_versions("1.8.0.5", "1.8.0.5"), 0);

    QSignalSpy finished(&client, &ReportingAPI::finished);
    client.handleAnswer(R"({"module":"filetime","status":1,"file":"beta","version":"1.8.0.6","url":"http://127.0.0.1:9/x",
                           "filename":"../../etc/setup.exe","filesize":500,"filehash":"0123456789abcdef0123456789ABCDEF"})",
                        "{}");
    ASSERT_NE(client.downloader(), nullptr);
    ASSERT_EQ(client.downloader()->queued(), 1);
    EXPECT_EQ(client.downloader()->queue().first()->target_path, "show/setup.exe") << "only a plain name in its folder";
    ASSERT_NE(client.downloader()->confirmationBox(), nullptr);
    EXPECT_TRUE(client.downloader()->confirmationBox()->informativeText().contains("Corvane v1.8.0.6<br/>"));
    EXPECT_TRUE(client.downloader()->confirmationBox()->informativeText().endsWith("500.00 bytes"));
    EXPECT_EQ(finished.size(), 0) << "the downloader ends the request";

    client.handleAnswer(R"({"module":"filetime","status":0})", "{}");
    EXPECT_EQ(finished.size(), 1);
}

// An installer is run once it is here, so only one with the server's digest is fetched: the
// downloader checks the file against it before handing it over.
TEST_F(ReportServerClient, AnInstallerOfferedWithoutItsChecksumIsNotFetched) {
    for (const char* hash : {"", R"(,"filehash":"")", R"(,"filehash":"0123")"}) {
        ReportingAPI offered;
        offered.init();
        QSignalSpy said(&offered, &ReportingAPI::reply), finished(&offered, &ReportingAPI::finished);
        offered.handleAnswer(QByteArray(R"({"module":"filetime","status":1,"file":"stable","version":"1.8.0.6",)"
                                        R"("url":"https://127.0.0.1:9/x","filename":"setup.exe","filesize":500)") +
                                 hash + "}",
                             "{}");
        ASSERT_EQ(said.size(), 1) << hash;
        EXPECT_EQ(said.at(0).at(0).toString(), "The offered installer has no checksum and is not downloaded") << hash;
        EXPECT_EQ(finished.size(), 1) << hash;
        EXPECT_EQ(offered.downloader()->queued(), 0) << hash;
    }
}

// A newer version whose file name cannot be used is an error, not a claim that none is newer.
TEST_F(ReportServerClient, ANewerInstallerWithoutAUsableNameIsAnError) {
    for (const char* name : {"", "..", "setup/", "."}) {
        ReportingAPI offered;
        offered.init();
        QSignalSpy said(&offered, &ReportingAPI::reply), finished(&offered, &ReportingAPI::finished);
        offered.handleAnswer(QByteArray(R"({"module":"filetime","status":1,"file":"stable","version":"1.8.0.6",)"
                                        R"("url":"https://127.0.0.1:9/x","filesize":500,"filehash":"0123456789abcdef0123456789ABCDEF",)"
                                        R"("filename":")") +
                                 name + "\"}",
                             "{}");
        ASSERT_EQ(said.size(), 1) << name;
        EXPECT_EQ(said.at(0).at(0).toString(), "The offered installer has no usable file name and is not downloaded") << name;
        EXPECT_EQ(said.at(0).at(1).toInt(), 1) << name;
        EXPECT_EQ(finished.size(), 1) << name;
        EXPECT_EQ(offered.downloader()->queued(), 0) << name;
    }
}

TEST_F(ReportServerClient, AnUnreachableServerLeavesOneRequestFileWithoutTheToken) {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 closed = probe.serverPort();
    probe.close();
    report_server_settings().base_url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed));
    report_server_settings().auth_token = "secret-token-1234";
    QSignalSpy finished(&client, &ReportingAPI::finished);
    client.requestLatestHeads();
    QElapsedTimer t;
    t.start();
    while (finished.isEmpty() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(finished.size(), 1);
    ASSERT_EQ(pending().size(), 1);
    QFile f(work.path() + "/" + pending().first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray kept = f.readAll();
    EXPECT_FALSE(kept.contains("secret-token-1234"));
    EXPECT_EQ(QJsonDocument::fromJson(kept).object(),
              (QJsonObject{{"module", "filetime"}, {"file", "heads"}, {"platform", ""}}));

    // Sent again, the file goes; the failed resend leaves a new one.
    finished.clear();
    client.resendPending();
    while (finished.isEmpty() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(pending().size(), 1);
}

TEST_F(ReportServerClient, WithoutAnAddressNothingIsSent) {
    QSignalSpy said(&client, &ReportingAPI::reply), finished(&client, &ReportingAPI::finished);
    client.requestLatestHeads();
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.at(0).at(0).toString(), "No report server is set");
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(pending().isEmpty());
}

// A server that moves is not followed: its answer (no JSON) is what the request gets, and the
// address it names hears nothing.
TEST_F(ReportServerClient, AServerThatRedirectsIsNotFollowed) {
    QTcpServer elsewhere, moved;
    ASSERT_TRUE(elsewhere.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(moved.listen(QHostAddress::LocalHost, 0));
    int heard_elsewhere = 0;
    QObject::connect(&elsewhere, &QTcpServer::newConnection, [&] {
        ++heard_elsewhere;
        delete elsewhere.nextPendingConnection();
    });
    const QByteArray answer = "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.1:" +
                              QByteArray::number(elsewhere.serverPort()) + "/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    QObject::connect(&moved, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = moved.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, answer] {
            s->readAll();
            s->write(answer);
            s->disconnectFromHost();
        });
    });
    report_server_settings().base_url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(moved.serverPort()));
    QSignalSpy said(&client, &ReportingAPI::reply), finished(&client, &ReportingAPI::finished);
    client.requestLatestHeads();
    ASSERT_TRUE(wait_until([&] { return !finished.isEmpty(); }, 5000)) << "waiting for the request to end";
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(heard_elsewhere, 0);
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.at(0).at(0).toString(), "There was an error processing your request.");
}

// A downloaded installer is opened by the desktop's handler as a file URL of its absolute path
// and the console quits for it (no restart); a refusal of the desktop is an error; no file is an
// error too.
TEST_F(ReportServerClient, ADownloadedInstallerIsRunAndTheConsoleQuitsForIt) {
    const QString absolute = QDir::current().absoluteFilePath("show/setup-1.8.0.6.exe");
    {
        UrlOpenRecorder desktop("file");
        shutdown_reset = true;
        run_downloaded_installer("show/setup-1.8.0.6.exe");
        ASSERT_EQ(desktop.opened.size(), 1);
        EXPECT_EQ(desktop.opened.first(), QUrl("file:///" + absolute));
        EXPECT_EQ(shutdown_request, 1u) << "the console quits so the installer can replace it";
        EXPECT_FALSE(shutdown_reset) << "without a restart";
        shutdown_request = 0;
    }
    // The test platform has no desktop to open files with: the desktop refuses.
    run_downloaded_installer("show/setup-1.8.0.6.exe");
    CommandLineMessage m = current_command_line_message();
    EXPECT_EQ(m.text, ("Could not run installer " + absolute).toStdString());
    EXPECT_TRUE(m.error);
    EXPECT_EQ(shutdown_request, 0u);
    run_downloaded_installer("");
    m = current_command_line_message();
    EXPECT_EQ(m.text, "Unable to connect to internet");
    EXPECT_TRUE(m.error);
}

TEST_F(ReportServerClient, SecretsTravelOnlyByHttpsOrToThisComputer) {
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://reports.example.com/", true}, {"http://127.0.0.1:8080/", true}, {"http://127.7.0.2/", true},
        {"http://localhost:81/", true},         {"http://[::1]:81/", true},       {"http://reports.example.com/", false},
        {"http://10.1.2.3/", false},            {"ftp://127.0.0.1/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(report_server_url_private(QUrl(c.url)), c.ok) << c.url;

    // Refused before anything leaves: no request, no pending file with the body.
    report_server_settings().base_url = QUrl("http://reports.invalid/");
    report_server_settings().auth_token = "secret-token-1234";
    QSignalSpy said(&client, &ReportingAPI::reply), finished(&client, &ReportingAPI::finished);
    client.requestLatestHeads();
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said.at(0).at(0).toString(), "The report server must be reached by HTTPS");
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(pending().isEmpty());
}

// The starter as the console runs it sends nothing (the server has no such request) and its
// client ends at once; an answer of the server's remote-assistance form reaches the session,
// which logs the helper's names and keeps the key out of the log.
TEST_F(ReportServerClient, ARemoteAssistanceRequestSendsNothingAndItsAnswerIsHeard) {
    LocalHttpServer server;
    ASSERT_TRUE(server.ok()) << "python3's http.server on 127.0.0.1";
    set_data_folder(work.path());
    {
        QFile ini(work.path() + "/report_server.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[General]\nurl=" + server.baseUrl() + "\ntoken=tok-5678\n").toUtf8());
    }
    // The client goes with its request (a client left behind shows as a leak at exit).
    EXPECT_EQ(request_remote_assistance(), 1);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(server.posted(1).isEmpty()) << "nothing was posted: " << server.posted(1).toStdString();

    log_lines.clear();
    set_console_log_mirror(&keep_line);
    ReportingAPI answered;
    answered.init();
    RemoteAssistance session(&answered);
    QObject::connect(&answered, &ReportingAPI::keyReceived, &session, &RemoteAssistance::keyReceived);
    answered.handleAnswer(R"({"module":"remoteassistance","status":1,"key":"k-93f1c2","hostname":"helpdesk-7","username":"ann"})",
                          "{}");
    set_console_log_mirror(nullptr);
    EXPECT_NE(std::find(log_lines.begin(), log_lines.end(), "Remote assistance offered: ann on helpdesk-7"), log_lines.end());
    for (const std::string& l : log_lines) EXPECT_EQ(l.find("k-93f1c2"), std::string::npos) << l;
    EXPECT_EQ(session.process(), nullptr) << "no helper program runs";
    EXPECT_TRUE(pending().isEmpty());
}

// The head library update as the console runs it, against a server whose answer offers the
// library at an address of its choosing: only an HTTPS address (or plain HTTP on this computer)
// is offered to the operator; any other is refused with a text before anything is fetched.
TEST_F(ReportServerClient, AnOfferedFileIsFetchedOnlyByHttpsOrFromThisComputer) {
    LocalHttpServer server;
    ASSERT_TRUE(server.ok()) << "python3's http.server on 127.0.0.1";
    set_data_folder(work.path());
    {
        QFile ini(work.path() + "/report_server.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[General]\nurl=" + server.baseUrl() + "\ntoken=tok-5678\n").toUtf8());
    }
    const struct {
        QString url;
        bool offered;
    } cases[] = {
        {server.url("heads.all"), true},
        {"https://downloads.invalid/heads.all", true},
        {"http://downloads.invalid/heads.all", false},
        {"file:///etc/hostname", false},
        {"ftp://127.0.0.1/heads.all", false},
    };
    const std::string refused = "The offered download must be reached by HTTPS";
    const auto said = [](const std::string& text) {
        for (const CommandLineMessage& m : recent_command_line_messages())
            if (m.text == text) return true;
        return false;
    };
    for (const auto& c : cases) {
        delete window_widget(message_box_window_id);
        clear_recent_command_line_messages();
        server.answerPosts(QJsonDocument(QJsonObject{{"module", "filetime"}, {"status", 1}, {"file", "heads"},
                                                     {"url", c.url}, {"filesize", 12}})
                               .toJson(QJsonDocument::Compact));
        EXPECT_EQ(request_head_library_update(), 1);
        ASSERT_TRUE(wait_until([&] { return said(refused) || window_widget(message_box_window_id); }))
            << c.url.toStdString();
        auto* box = qobject_cast<CvMessageBox*>(window_widget(message_box_window_id));
        EXPECT_EQ(box != nullptr, c.offered) << c.url.toStdString();
        if (box) {
            EXPECT_EQ(box->text(), "There are new files available") << c.url.toStdString();
        }
        EXPECT_EQ(said(refused), !c.offered) << c.url.toStdString();
    }
    EXPECT_FALSE(QFile::exists(work.path() + "/show/heads/heads.all")) << "nothing was fetched";
}

// The head library update end to end: the server offers the pack, the operator agrees, the pack
// arrives, passes its MD5 and replaces the old one whole, and the library job expands it.
TEST_F(ReportServerClient, AnOfferedHeadsLibraryReplacesThePackAndIsExpanded) {
    LocalHttpServer server;
    ASSERT_TRUE(server.ok()) << "python3's http.server on 127.0.0.1";
    const QByteArray pack("a newer heads library");
    server.serve("heads.all", pack);
    set_data_folder(work.path());
    ASSERT_TRUE(QDir(work.path()).mkpath("show/heads"));
    {
        QFile ini(work.path() + "/report_server.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[General]\nurl=" + server.baseUrl() + "\n").toUtf8());
        QFile old(work.path() + "/show/heads/heads.all");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old library");
    }
    server.answerPosts(QJsonDocument(QJsonObject{
                                         {"module", "filetime"},
                                         {"status", 1},
                                         {"file", "heads"},
                                         {"url", server.url("heads.all")},
                                         {"filesize", pack.size()},
                                         {"filehash", QString::fromLatin1(QCryptographicHash::hash(pack, QCryptographicHash::Md5).toHex())},
                                     })
                           .toJson(QJsonDocument::Compact));
    clear_recent_command_line_messages();
    log_lines.clear();
    set_console_log_mirror(&keep_line);
    EXPECT_EQ(request_head_library_update(), 1);
    ASSERT_TRUE(wait_until([] { return qobject_cast<CvMessageBox*>(window_widget(message_box_window_id)); }));
    auto* question = qobject_cast<CvMessageBox*>(window_widget(message_box_window_id));
    EXPECT_TRUE(question->informativeText().contains("Heads library<br/>")) << question->informativeText().toStdString();
    question->button(CvMessageBox::ButtonOk)->click();
    const auto said = [](const std::string& text) {
        for (const CommandLineMessage& m : recent_command_line_messages())
            if (m.text == text) return true;
        return false;
    };
    EXPECT_TRUE(wait_until([&] { return said("Updated to latest heads"); }));
    EXPECT_TRUE(stop_head_library_job(10000));
    set_console_log_mirror(nullptr);
    QFile arrived(work.path() + "/show/heads/heads.all");
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.readAll(), pack);
    EXPECT_FALSE(QFile::exists(work.path() + "/show/heads/heads.all.download"));
    bool expanded = false;
    for (const std::string& l : log_lines) expanded = expanded || l.rfind("Heads exp file last expand time", 0) == 0;
    EXPECT_TRUE(expanded) << "the library job read the new pack";
}
