/*
 * Sends JSON requests to the report server set in an ini file and acts on its answers. Each
 * request names a module; sendRequest adds the token and posts it, replyFinished collects the
 * answer, and handleAnswer branches on the module it names. A post that fails is kept as a file in
 * the current folder until resendPending sends it again. Offered files go to the downloader, whose
 * result reaches a handler that starts the heads job or the installer. init must run before any
 * request, and the finished signal is what ends a client started here.
 */
#include "console/shell/reporting_api.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryFile>
#include <QTextStream>
#include <QUuid>

#include "console/shell/json_unique_keys.h"
#include "core/files/head_library_jobs.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/core_startup.h"
#include "core/services/data_paths.h"

namespace {

// The body to keep travels with the network request under this attribute, so replyFinished can
// save the right one even when several requests are under way.
constexpr auto body_attribute = QNetworkRequest::Attribute(QNetworkRequest::User);
// Has to match the names savePendingRequest makes, or resendPending would not find them.
const char* const pending_pattern = "*.req";

// A missing key, or a value that is not a string, gives an empty string.
QString text_of(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); }

QJsonObject files_object(const QVariantMap& files) { return QJsonObject::fromVariantMap(files); }

// A file name the server offers becomes a plain name in its folder: no folders, no way out.
QString plain_offered_name(const QString& offered) {
    // Backslashes become slashes first, so a Windows path is split on any platform:
    // "..\tools\setup.exe" gives "setup.exe". A name ending in a slash gives an empty result,
    // which the caller takes as a refusal.
    const QString name = QFileInfo(QString(offered).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return QString();
    return name;
}

}  // namespace

ReportServerSettings& report_server_settings() {
    // One copy for the whole program: every client reads it, and load_report_server_settings
    // rewrites it in place.
    static ReportServerSettings settings;
    return settings;
}

void load_report_server_settings() {
    const QString path = data_path(QStringLiteral("report_server.ini"));
    ReportServerSettings& s = report_server_settings();
    // Back to the defaults before reading, so a missing file or an unusable address does not leave
    // the previous server in force. An address of another scheme is dropped here, and sendRequest
    // then reports that no server is set.
    s = ReportServerSettings{};
    if (!QFile::exists(path)) return;
    QSettings ini(path, QSettings::IniFormat);
    const QUrl url(ini.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        s.base_url = url;
    s.auth_token = ini.value(QStringLiteral("token")).toString();
}

bool report_server_url_private(const QUrl& url) {
    // HTTPS passes for any host, plain HTTP only for localhost or a loopback address written as a
    // number. QHostAddress only parses the text and looks nothing up, so any other host name
    // fails, as does an empty URL, which has no scheme.
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http")) return false;
    const QString host = url.host();
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

int compare_versions(const QString& a, const QString& b) {
    // Parts are compared as numbers from the left, so 2.10 is above 2.9. A missing part counts as
    // 0, which makes 2.1 equal to 2.1.0, and so does a part that is not a number.
    const QStringList pa = a.split(QLatin1Char('.')), pb = b.split(QLatin1Char('.'));
    for (int i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qlonglong x = i < pa.size() ? pa[i].toLongLong() : 0, y = i < pb.size() ? pb[i].toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

ReportingAPI::ReportingAPI(QObject* parent) : QObject(parent) {}

// The downloader is created without a parent, so Qt does not delete it along with this object;
// deleting null does nothing.
ReportingAPI::~ReportingAPI() { delete downloader_.data(); }

void ReportingAPI::init() {
    // Until this has run there is no manager, and sendRequest answers as if no server were set.
    manager_ = new QNetworkAccessManager(this);
    auto* d = new FileDownloader;
    downloader_ = d;
    connect(d, &FileDownloader::downloadedfile, this, &ReportingAPI::downloadReceived);
    // When the downloader is done it goes away and the request ends with it. That is why
    // handleAnswer does not emit finished itself after handing a file over.
    connect(d, &FileDownloader::done, d, &QObject::deleteLater);
    connect(d, &FileDownloader::done, this, &ReportingAPI::finished);
}

void connect_reporting_api(ReportingAPI* client) {
    // The signal also carries a number, which the slot does not take, so errors and good news are
    // posted in the same way.
    QObject::connect(client, &ReportingAPI::reply, client, &ReportingAPI::replyComment);
}

void ReportingAPI::replyComment(const QString& str) { post_command_line_message(str.toUtf8().constData(), false); }

void ReportingAPI::sendRequest(QJsonObject request) {
    // What is kept for a resend never holds the token: it is added fresh to every send.
    request.remove(QStringLiteral("authtoken"));
    const QByteArray kept = QJsonDocument(request).toJson(QJsonDocument::Compact);
    const ReportServerSettings& s = report_server_settings();
    // A request turned down here or just below was never posted, so nothing is saved for a resend.
    if (!manager_ || !s.base_url.isValid() || s.base_url.isEmpty()) {
        emit reply(QStringLiteral("No report server is set"), 1);
        emit finished();
        return;
    }
    // Checked before the token goes into the request, so the token is not sent over plain HTTP to
    // another computer.
    if (!report_server_url_private(s.base_url)) {
        emit reply(QStringLiteral("The report server must be reached by HTTPS"), 1);
        emit finished();
        return;
    }
    request.insert(QStringLiteral("authtoken"), s.auth_token);
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    QNetworkRequest r(s.base_url);
    r.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    r.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    r.setAttribute(body_attribute, kept);
    QNetworkReply* answer = manager_->post(r, body);
    connect(answer, &QNetworkReply::finished, this, &ReportingAPI::replyFinished);
}

void ReportingAPI::fileTime(const QString& file, const QString& platform) {
    // The answer is matched by the file it names: handleAnswer knows stable, beta, heads and
    // icons, and offers no download for another name.
    sendRequest(QJsonObject{{"module", "filetime"}, {"file", file}, {"platform", platform}});
}

void ReportingAPI::requestLatestStable() {
    replyComment(QStringLiteral("Requesting latest stable version"));
    fileTime(QStringLiteral("stable"), QStringLiteral("windows"));
}

void ReportingAPI::requestLatestBeta() {
    replyComment(QStringLiteral("Requesting latest beta version"));
    fileTime(QStringLiteral("beta"), QStringLiteral("windows"));
}

void ReportingAPI::headsRequest(const QString& manufacturer, const QString& product, const QString& message,
                                const QString& email, const QVariantMap& files) {
    // The data text joins manufacturer and product. handleAnswer takes data from the answer into
    // the later status check, and finally prints it from that check's answer to say which
    // personality is ready.
    sendRequest(QJsonObject{{"module", "headsrequest"},
                            {"manufacturer", manufacturer},
                            {"product", product},
                            {"message", message},
                            {"email", email},
                            {"data", manufacturer + " " + product},
                            {"files", files_object(files)}});
}

void ReportingAPI::headsUpdate(const QString& filename, const QString& message, const QString& email,
                               const QVariantMap& files) {
    sendRequest(QJsonObject{{"module", "headsupdate"},
                            {"filename", filename},
                            {"message", message},
                            {"email", email},
                            {"files", files_object(files)}});
}

void ReportingAPI::fileSubmit(const QString& message, const QString& email, const QVariantMap& files) {
    sendRequest(QJsonObject{{"module", "filesubmit"}, {"message", message}, {"email", email}, {"files", files_object(files)}});
}

// Nothing is sent: the server offers no such request. With no answer to wait for, the request
// ends here, so its client does not outlive it.
void ReportingAPI::requestRemoteAssistance() { emit finished(); }

void ReportingAPI::saveStatusCheck(int id, const QString& data) {
    // Nothing is sent now: the check is written as a pending request and goes out with the next
    // resendPending. The id is the status number the server gave for the request.
    const QJsonObject o{{"requestid", id}, {"data", data}, {"module", "statuscheck"}};
    savePendingRequest(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void ReportingAPI::savePendingRequest(const QByteArray& body) {
    // A fresh UUID in each name keeps pending requests from overwriting one another. The name has
    // no folder, so the file lands in the current one, where resendPending looks.
    QFile f(QStringLiteral("report_%1.req").arg(QUuid::createUuid().toString()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    QTextStream(&f) << QString::fromUtf8(body);
}

void ReportingAPI::resendRequest(const QString& json) {
    const QByteArray text = json.toUtf8();
    // Text that repeats a key is not sent. The token was removed before saving, and sendRequest
    // puts in the current one.
    if (json_keys_unique(text)) sendRequest(QJsonDocument::fromJson(text).object());
}

void ReportingAPI::resendFile(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    resendRequest(QTextStream(&f).readAll());
}

void ReportingAPI::resendPending() {
    // The list is taken once, before anything is sent, so a request saved again during the run
    // waits for the next call.
    const QStringList names = QDir::current().entryList({QString::fromLatin1(pending_pattern)}, QDir::Files);
    for (const QString& name : names) {
        resendFile(name);
        // The file can go before the answer arrives because the posted request carries its own
        // copy of the body; if the network fails, replyFinished writes a new file.
        QFile::remove(name);
    }
}

void ReportingAPI::error(QNetworkReply::NetworkError) {
    emit reply(QStringLiteral("An error occurred when accessing the report server"), 1);
    emit finished();
}

void ReportingAPI::replyFinished() {
    // sender() tells which reply has finished, and is null when this is called directly and not
    // through a signal. The reply is still emitting at this point, so it is deleted later and not
    // at once.
    auto* answer = qobject_cast<QNetworkReply*>(sender());
    if (!answer) return;
    answer->deleteLater();
    const QByteArray sent = answer->request().attribute(body_attribute).toByteArray();
    if (answer->error() != QNetworkReply::NoError) {
        // A network failure posts no message: the body is kept for a resend and the request ends.
        savePendingRequest(sent);
        emit finished();
        return;
    }
    handleAnswer(answer->readAll(), sent);
}

void ReportingAPI::handleAnswer(const QByteArray& body, const QByteArray& sent) {
    QJsonParseError parsed;
    // Repeated keys are refused before parsing, because the parser would quietly settle on one of
    // the values. parsed is filled in only when the keys are unique, so the test below has to look
    // at unique first.
    const bool unique = json_keys_unique(body);
    const QJsonDocument doc = unique ? QJsonDocument::fromJson(body, &parsed) : QJsonDocument();
    if (!unique || parsed.error != QJsonParseError::NoError) {
        emit reply(QStringLiteral("There was an error processing your request."), 1);
        emit finished();
        return;
    }
    const QJsonObject o = doc.object();
    const QString module = text_of(o, "module");
    // A missing or non-numeric status becomes 0, which counts as a failure in every branch that
    // reads it.
    const int status = o.value(QLatin1String("status")).toInt(0);
    const QString status_text = QString::number(status);
    if (module == QLatin1String("headsrequest") || module == QLatin1String("headsupdate")) {
        // For these two modules success starts above 8400, not above 0: 8400 is reported as an
        // error, while 8401 is accepted. For headsrequest that number then becomes the id of the
        // saved status check.
        if (status <= 8400) {
            emit reply(QStringLiteral("There was an error processing your request. (%1)").arg(status_text), 1);
        } else if (module == QLatin1String("headsupdate")) {
            emit reply(QStringLiteral("Thank you for submitting your report"), 1);
        } else {
            emit reply(QStringLiteral("Your request was received (%1)").arg(status_text), 1);
            saveStatusCheck(status, text_of(o, "data"));
        }
    }
    if (module == QLatin1String("filesubmit")) {
        if (status <= 0) emit reply(QStringLiteral("There was an error processing your request. (%1)").arg(status_text), 1);
        else emit reply(QStringLiteral("Your file has been received. (%1)").arg(status_text), 1);
    }
    if (module == QLatin1String("statuscheck")) {
        // With no result yet, the same check is saved again, so it is repeated at each
        // resendPending until a positive status comes back.
        if (status <= 0) savePendingRequest(sent);
        else emit reply(QStringLiteral("Personality file has been created for %1").arg(text_of(o, "data")), 1);
    }
    if (module == QLatin1String("filetime")) {
        if (status <= 0) {
            emit finished();
            return;
        }
        // Without a filehash the hash is empty, which the installer branch below turns down.
        const QString hash = o.contains(QLatin1String("filehash")) ? text_of(o, "filehash") : QString();
        const QString file = text_of(o, "file");
        const QString url = text_of(o, "url");
        const int size = o.value(QLatin1String("filesize")).toInt();
        // An offered file comes the way the answer came: by HTTPS (plain HTTP only from this
        // computer), so nobody on the way can swap the library or the installer, and by no other
        // scheme (a file: or ftp: address is no download from the server).
        const bool offered_privately = report_server_url_private(QUrl(url, QUrl::StrictMode));
        // Shared by the installer and library branches; it also ends the request, so the caller
        // only has to return.
        const auto refuse_offer = [this] {
            emit reply(QStringLiteral("The offered download must be reached by HTTPS"), 1);
            emit finished();
        };
        if (file == QLatin1String("stable") || file == QLatin1String("beta")) {
            const QString version = text_of(o, "version");
            const QString name = plain_offered_name(text_of(o, "filename"));
            // An equal or older version ends here, before the name, address and checksum are
            // looked at, so a current console gets just this message. An answer without a version
            // compares as 0.
            if (compare_versions(version, QString::fromLatin1(program_version_text)) <= 0) {
                emit reply(QStringLiteral("Most recent version available is v%1 but this is v%2")
                               .arg(version, QString::fromLatin1(program_version_text)),
                           0);
                emit finished();
                return;
            }
            if (name.isEmpty()) {
                emit reply(QStringLiteral("The offered installer has no usable file name and is not downloaded"), 1);
                emit finished();
                return;
            }
            if (!offered_privately) {
                refuse_offer();
                return;
            }
            // The installer is run once it is here: only one whose digest the server gave is
            // fetched, and the downloader checks it before handing the file over.
            if (!QRegularExpression(QStringLiteral("^[0-9a-fA-F]{32}$")).match(hash).hasMatch()) {
                emit reply(QStringLiteral("The offered installer has no checksum and is not downloaded"), 1);
                emit finished();
                return;
            }
            if (downloader_) {
                // The name was cut to its last part above, so the installer lands directly in the
                // show folder. The handler later gets the file name through downloadReceived.
                downloader_->addFile(url, QStringLiteral("show/%1").arg(name), QStringLiteral("Corvane v%1").arg(version),
                                     size, hash, false);
                downloader_->askToDownload(false);
            }
        } else if ((file == QLatin1String("heads") || file == QLatin1String("icons")) && !offered_privately) {
            refuse_offer();
            return;
        } else if ((file == QLatin1String("heads") || file == QLatin1String("icons")) && downloader_) {
            // The two libraries have fixed targets in the data folder, so a file name in the
            // answer plays no part.
            const bool heads = file == QLatin1String("heads");
            downloader_->addFile(url, data_path(heads ? QStringLiteral("show/heads/heads.all") : QStringLiteral("show/icons/icons.all")),
                                 heads ? QStringLiteral("Heads library") : QStringLiteral("Icons library"), size, hash, false);
            downloader_->askToDownload(false);
        }
    }
    if (module == QLatin1String("remoteassistance"))
        emit keyReceived(text_of(o, "key"), text_of(o, "username"), text_of(o, "hostname"));
}

void heads_library_downloaded(const QString& name) {
    // An empty name means no file arrived: the job is not started and no message is posted.
    if (name.isEmpty()) return;
    start_expand_heads_job();
    post_command_line_message("Updated to latest heads", false);
}

namespace {

// One request's client: its answers on the command line, its download to the handler, and gone
// once the request ends.
ReportingAPI* start_report_client(void (*downloaded)(const QString&)) {
    // Settings are read again for each request, so an edited ini file counts from the next one
    // without a restart.
    load_report_server_settings();
    auto* client = new ReportingAPI;
    client->init();
    connect_reporting_api(client);
    QObject::connect(client, &ReportingAPI::downloadReceived, client, downloaded);
    // All connections are made before the caller sends anything, because sendRequest can emit
    // finished before it returns, and a later connection would miss it. deleteLater keeps the
    // client alive until control is back in the event loop, so the caller's pointer still holds
    // during the call.
    QObject::connect(client, &ReportingAPI::finished, client, &QObject::deleteLater);
    return client;
}

}  // namespace

RemoteAssistance::RemoteAssistance(QObject* parent) : QObject(parent) {}

RemoteAssistance::~RemoteAssistance() {
    if (process_) {
        // The process is asked to end and given up to one second. QProcess kills one that is still
        // running when its object is deleted, so the wait only gives it time to close by itself.
        process_->terminate();
        process_->waitForFinished(1000);
        delete process_.data();
    }
    delete file_;
}

void RemoteAssistance::keyReceived(const QString&, const QString& host, const QString& user) {
    // The key itself is not used: it never reaches the log or the screen. The signal carries the
    // user name in host and the host name in user.
    log_printf("Remote assistance offered: %s on %s", host.toUtf8().constData(), user.toUtf8().constData());
}

int request_remote_assistance() {
    load_report_server_settings();
    auto* client = new ReportingAPI;
    client->init();
    connect_reporting_api(client);
    // The session is a child of the client and is deleted with it, so it needs no clean-up of its
    // own.
    auto* session = new RemoteAssistance(client);
    QObject::connect(client, &ReportingAPI::keyReceived, session, &RemoteAssistance::keyReceived);
    // Has to be connected before the call below, which emits finished straight away; otherwise the
    // client would never be deleted.
    QObject::connect(client, &ReportingAPI::finished, client, &QObject::deleteLater);
    client->requestRemoteAssistance();
    return 1;
}

int request_head_library_update() {
    start_report_client(&heads_library_downloaded)->requestLatestHeads();
    // Says only that the request was started: the answer and the download come later, through the
    // event loop.
    return 1;
}

void run_downloaded_installer(const QString& filename) {
    if (filename.isEmpty()) {
        post_command_line_message("Unable to connect to internet", true);
        return;
    }
    // A file URL needs a full path, while the downloader was given one relative to the current
    // folder.
    const QString path = QDir::current().absoluteFilePath(filename);
    // True means the system accepted the request to open the file, not that the installation is
    // complete. On false the console keeps running and posts the path.
    if (QDesktopServices::openUrl(QUrl(QStringLiteral("file:///") + path))) {
        // The installer replaces the program: the console quits, without a restart.
        shutdown_reset = false;
        shutdown_console(1, shutdown_detail_installer);
        return;
    }
    post_command_line_message(QStringLiteral("Could not run installer %1").arg(path).toUtf8().constData(), true);
}

int request_software_update(int channel) {
    ReportingAPI* client = start_report_client(&run_downloaded_installer);
    // Channel 2 asks for the beta; every other value asks for the stable version.
    if (channel == 2)
        client->requestLatestBeta();
    else
        client->requestLatestStable();
    return 1;
}
