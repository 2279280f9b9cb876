#pragma once
// The client of the report server's JSON web API: one POST of one JSON object per request to the
// configured address, answers turned into command-line texts, offered files handed to the file
// downloader, and requests that could not be delivered kept as report_{uuid}.req files in the
// working folder (without the authentication token) to be sent again later.
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include "console/shell/file_downloader.h"

inline constexpr const char* program_version_text = "1.8.0.5";

// Where the report server is and the token the console sends it. There is no default: without an
// address no request leaves the console. The token and the assistance key are secrets, so plain
// HTTP is used only to a server on this computer; any other server must be reached by HTTPS.
struct ReportServerSettings {
    QUrl base_url;
    QString auth_token;
};
ReportServerSettings& report_server_settings();
// Reads "report_server.ini" of the data folder (keys "url" and "token"); a missing file leaves
// the client without a server.
void load_report_server_settings();

// True when requests to url keep their secrets: HTTPS, or plain HTTP to a loopback address. The
// files the server offers are fetched only from such an address too.
bool report_server_url_private(const QUrl& url);

// Dotted versions compared part by part as numbers: 1.10 is newer than 1.8.0.5.
int compare_versions(const QString& a, const QString& b);

class ReportingAPI : public QObject {
    Q_OBJECT
public:
    explicit ReportingAPI(QObject* parent = nullptr);
    ~ReportingAPI() override;

    void init();
    FileDownloader* downloader() const { return downloader_; }

    void sendRequest(QJsonObject request);
    void fileTime(const QString& file, const QString& platform);
    void requestLatestHeads() { fileTime(QStringLiteral("heads"), QString()); }
    void requestLatestIcons() { fileTime(QStringLiteral("icons"), QString()); }
    void requestLatestStable();
    void requestLatestBeta();
    void headsRequest(const QString& manufacturer, const QString& product, const QString& message,
                      const QString& email, const QVariantMap& files);
    void headsUpdate(const QString& filename, const QString& message, const QString& email, const QVariantMap& files);
    void fileSubmit(const QString& message, const QString& email, const QVariantMap& files);
    void requestRemoteAssistance();
    void saveStatusCheck(int id, const QString& data);
    void savePendingRequest(const QByteArray& body);
    void resendRequest(const QString& json);
    void resendFile(const QString& name);
    void resendPending();
    // One answer of the server to the request body sent.
    void handleAnswer(const QByteArray& answer, const QByteArray& sent);

signals:
    void reply(QString message, int error);
    void downloadReceived(QString filename);
    void keyReceived(QString key, QString host, QString user);
    void finished();

public slots:
    void error(QNetworkReply::NetworkError code);
    void replyComment(const QString& str);

private:
    void replyFinished();

    QNetworkAccessManager* manager_ = nullptr;
    QPointer<FileDownloader> downloader_;
};

void connect_reporting_api(ReportingAPI* client);

class QTemporaryFile;

// A remote-assistance session's side of the console: the helper's program, when one runs, and its
// temporary file. Ending the session ends the program. It hears the server's answer: the key
// stays out of the log and off the screen; who offers the help is logged.
class RemoteAssistance : public QObject {
    Q_OBJECT
public:
    explicit RemoteAssistance(QObject* parent = nullptr);
    ~RemoteAssistance() override;
    QProcess* process() const { return process_; }

public slots:
    void keyReceived(const QString& key, const QString& host, const QString& user);

private:
    QPointer<QProcess> process_;
    QTemporaryFile* file_ = nullptr;
};

// Starts a remote-assistance request: a client whose answer goes to a RemoteAssistance.
int request_remote_assistance();

// Asks the report server for the latest head library; an offered one is downloaded (with the
// operator's consent) and expanded.
int request_head_library_update();
// The end of the update: a received library is expanded.
void heads_library_downloaded(const QString& name);
// Asks the report server for the newest software, beta for channel 2, else stable; an offered
// installer is downloaded (with the operator's consent) and run.
int request_software_update(int channel);
// Runs a downloaded installer (a path absolute or relative to the working folder) through the
// desktop's handler and quits the console so it can replace it; an empty name means nothing came.
// Only installers the client fetched by HTTPS and checked against the server's MD5 reach it.
void run_downloaded_installer(const QString& filename);
