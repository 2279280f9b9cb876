#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <map>

namespace {

// The one media log the program wrote in the working folder's log folder.
QString log_text(const QDir& log_dir) {
    const QStringList logs = log_dir.entryList({"stelmar-server_*.log"}, QDir::Files);
    if (logs.size() != 1) return {};
    QFile file(log_dir.filePath(logs[0]));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// The highest frame number in the frame clock's lines.
long long last_frame(const QString& text) {
    long long last = -1;
    QRegularExpressionMatchIterator it =
        QRegularExpression(" V timing_e \\[-\\] Engine::startNewFrame\\(\\) [0-9.]+ left ~(\\d+)").globalMatch(text);
    while (it.hasNext()) last = std::max(last, it.next().captured(1).toLongLong());
    return last;
}

// A started server in work; the working folder holds a show folder, so the data stays there.
void start_server(QProcess& server, const QTemporaryDir& work, const QStringList& arguments = {},
                  const QString& gl_version = {}) {
    QDir(work.path()).mkpath("show");
    QDir(work.path()).mkpath("user/firmware");
    server.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", work.path());
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    if (!gl_version.isEmpty()) env.insert("MESA_GL_VERSION_OVERRIDE", gl_version);
    server.setProcessEnvironment(env);
    server.start(STELMAR_SERVER_PROGRAM, arguments);
}

TEST(StelmarServer, StartsItsLogAndFrameClockAndStopsCleanly) {
    QTemporaryDir work;
    QFile marker(work.filePath("extendedlogging"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("30\n");   // D and V: the frame clock's lines
    marker.close();

    QProcess server;
    start_server(server, work);
    ASSERT_TRUE(server.waitForStarted(5000));

    const QDir log_dir(work.filePath("log"));
    QString text;
    for (int i = 0; i < 500 && last_frame(text) < 4; ++i) {
        QThread::msleep(10);
        text = log_text(log_dir);
    }
    EXPECT_GE(last_frame(text), 4) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("^\\d{5}\\.\\d{3} I stelmar- Keldwyn Stelmar starting at \\d\\d:\\d\\d:\\d\\d$",
                                                 QRegularExpression::MultilineOption)))
        << text.toStdString();
    EXPECT_TRUE(text.contains("I stelmar- Enabled logging for DV"));
    EXPECT_TRUE(text.contains("D stelmar- [-] /V\\aster period "));
    // The set-up's lines: the GL check, the audio devices, the server's identity.
    EXPECT_TRUE(text.contains("D stelmar- Player::checkOpenGLVersion() - window->initialiseGLContext()")) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("D stelmar- \\d+ audio devices\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("I stelmar- SW: [^,]+, host: [^,]+, IP: [0-9.]*, server ID: \\d+, universe: \\d+\n")))
        << text.toStdString();

    server.terminate();
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
    text = log_text(log_dir);
    EXPECT_TRUE(text.contains("D stelmar- app.exec() returned 0"));
    EXPECT_EQ(text.count("D stelmar- Player::start()"), 1) << text.toStdString();
    // A first start leaves its settings file with the defaults.
    EXPECT_TRUE(QFile::exists(work.filePath("mpstatus.dat")));
    EXPECT_TRUE(text.trimmed().section('\n', -1).contains("I stelmar- Stopping logger at "));
}

// The visible windows titled exactly "Stelmar", by xdotool; empty without it. Qt titles an
// untitled window with the application name, so hidden ones may carry it too.
QStringList stelmar_windows() {
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", "^Stelmar$"});
    if (!search.waitForFinished(5000)) return {};
    return QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(StelmarServer, BelowOpenGl32ItSaysSoAndFails) {
    QTemporaryDir work;
    QProcess server;
    start_server(server, work, {}, "3.1");
    ASSERT_TRUE(server.waitForStarted(10000));
    // On a display the operator gets a critical box; its button ends the program.
    QStringList boxes;
    for (int i = 0; i < 200 && boxes.isEmpty() && server.state() == QProcess::Running; ++i) {
        QThread::msleep(50);
        boxes = stelmar_windows();
    }
    const bool have_xdotool = !QStandardPaths::findExecutable("xdotool").isEmpty();
    if (have_xdotool) {
        ASSERT_FALSE(boxes.isEmpty()) << "a critical box titled Stelmar";
        EXPECT_EQ(server.state(), QProcess::Running) << "the box waits for the operator";
        QProcess::execute("xdotool", {"windowactivate", "--sync", boxes.first()});
        QProcess::execute("xdotool", {"key", "--window", boxes.first(), "Return"});
    } else if (server.state() == QProcess::Running) {
        server.terminate();   // a stop signal closes the box as well
    }
    ASSERT_TRUE(server.waitForFinished(20000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(server.exitCode(), 0);
    const QString errors = QString::fromUtf8(server.readAllStandardError());
    EXPECT_TRUE(errors.contains("Stelmar needs OpenGL 3.2 or above.\nThe version detected is 3.1")) << errors.toStdString();
    EXPECT_TRUE(log_text(QDir(work.filePath("log"))).contains(" F stelmar- Stelmar needs OpenGL 3.2. Detected 3.1"));
}

TEST(StelmarServer, HelpListsTheScreenCaptureOption) {
    QTemporaryDir work;
    QProcess server;
    start_server(server, work, {"--help"});
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitCode(), 0);
    const QString help = QString::fromUtf8(server.readAllStandardOutput());
    EXPECT_TRUE(help.contains("Keldwyn Media Server")) << help.toStdString();
    EXPECT_TRUE(help.contains(QRegularExpression("-s, --screengrab\\s+Broadcast areas of the screen using CITP")))
        << help.toStdString();
}

namespace {

// The message box titled so, closed with Escape as the operator would once it shows; false when
// none showed.
bool answer_box(const QString& title) {
    const auto xdotool = [](const QStringList& arguments, QByteArray* said = nullptr) {
        QProcess tool;
        tool.start("xdotool", arguments);
        const bool ok = tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
        if (said) *said = tool.readAllStandardOutput().trimmed();
        return ok;
    };
    QByteArray window;
    // The key goes through the X server's test extension to the focused window, as a real key would.
    return xdotool({"search", "--sync", "--limit", "1", "--name", "^" + title + "$"}, &window) && !window.isEmpty() &&
           xdotool({"windowfocus", "--sync", QString::fromLatin1(window)}) && xdotool({"key", "Escape"});
}

}  // namespace

// A server whose installation lacks its firmware folder starts in neither mode: the log says why,
// no box waits for the operator, and the exit code is 1.
TEST(StelmarServer, WithoutItsFirmwareFolderNeitherModeStarts) {
    struct Case {
        QStringList arguments;
        const char* also_logged;
    };
    for (const Case& c : {Case{{}, " E stelmar- Player initialisation failure"}, Case{{"-s"}, nullptr}}) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QTemporaryDir work;
        ASSERT_TRUE(QDir(work.path()).mkpath("show"));
        QProcess server;
        server.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", work.path());
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        server.setProcessEnvironment(env);
        server.start(STELMAR_SERVER_PROGRAM, c.arguments);
        ASSERT_TRUE(server.waitForFinished(20000)) << "stelmar-server did not end within 20 s";
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 1);
        const QString text = log_text(QDir(work.filePath("log")));
        EXPECT_TRUE(text.contains(" F stelmar- Bad installation.")) << text.toStdString();
        if (c.also_logged) {
            EXPECT_TRUE(text.contains(c.also_logged)) << text.toStdString();
        }
        EXPECT_FALSE(text.contains("Player::start()")) << text.toStdString();
    }
}

// Failures to start are failures: the exit code is 1, never 0. On a display the reason is also
// said in a message box, which waits for the operator.
TEST(StelmarServer, StartFailuresEndWithExitCodeOne) {
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "needs xdotool";
    {
        // No data folder can be made: the documents folder's place is taken by a file.
        QTemporaryDir work;
        QFile blocker(work.filePath("Documents"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QProcess server;
        server.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", work.path());
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        server.setProcessEnvironment(env);
        server.start(STELMAR_SERVER_PROGRAM, QStringList{});
        EXPECT_TRUE(answer_box("Can not start Corvane")) << "the box saying why";
        ASSERT_TRUE(server.waitForFinished(10000));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 1) << server.readAllStandardError().toStdString();
    }
    {
        // The data folder is the working folder, which can not be written: the server says so and
        // ends; it never offers to move the data, as the console does.
        QTemporaryDir home;
        ASSERT_TRUE(QDir(home.path()).mkpath(".local/share/Corvane"));
        QFile pointer(home.filePath(".local/share/Corvane/data_dir"));
        ASSERT_TRUE(pointer.open(QIODevice::WriteOnly));
        pointer.write("EXE");
        pointer.close();
        QProcess server;
        server.setWorkingDirectory("/proc");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        server.setProcessEnvironment(env);
        server.start(STELMAR_SERVER_PROGRAM, QStringList{});
        EXPECT_TRUE(answer_box("Corvane Installation Check")) << "the box saying why";
        ASSERT_TRUE(server.waitForFinished(10000));
        EXPECT_EQ(server.exitCode(), 1);
        const std::string said = server.readAllStandardError().toStdString();
        EXPECT_NE(said.find("Corvane does not have permission to write to the data directory in /proc."), std::string::npos)
            << said;
        EXPECT_EQ(said.find("Would you like to move"), std::string::npos) << said;
    }
}

// A data folder that cannot be written, on a display: a stop signal while the box saying why
// waits for the operator ends the start as the failed start it is, with exit code 1.
TEST(StelmarServer, AStopWhileTheUnwritableDataFolderBoxWaitsEndsWithOne) {
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "needs xdotool";
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(".local/share/Corvane"));
    QFile pointer(home.filePath(".local/share/Corvane/data_dir"));
    ASSERT_TRUE(pointer.open(QIODevice::WriteOnly));
    pointer.write("EXE");
    pointer.close();
    QProcess server;
    server.setWorkingDirectory("/proc");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    server.setProcessEnvironment(env);
    server.start(STELMAR_SERVER_PROGRAM, QStringList{});
    ASSERT_TRUE(server.waitForStarted(10000)) << "stelmar-server did not start within 10 s";
    bool shown = false;
    for (int i = 0; i < 200 && !shown && server.state() == QProcess::Running; ++i) {
        QProcess search;
        search.start("xdotool", {"search", "--name", "^Corvane Installation Check$"});
        shown = search.waitForFinished(5000) && !search.readAllStandardOutput().trimmed().isEmpty();
        if (!shown) QThread::msleep(50);
    }
    EXPECT_TRUE(shown) << "no box \"Corvane Installation Check\" within 10 s";
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(10000)) << "stelmar-server did not end within 10 s of SIGTERM";
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit) << "ended by the signal";
    EXPECT_EQ(server.exitCode(), 1);
    const std::string said = server.readAllStandardError().toStdString();
    EXPECT_NE(said.find("Corvane does not have permission to write to the data directory in /proc."), std::string::npos)
        << said;
}

// A log folder that links out of the data folder takes no log of the server's: neither its own
// log nor the conversion log below it (log/conversion, which the index rebuilt at start writes).
TEST(StelmarServer, ALogFolderLinkedOutOfTheDataFolderTakesNoLog) {
    QTemporaryDir work, outside;
    ASSERT_TRUE(QFile::link(outside.path(), work.filePath("log")));
    QDir(work.path()).mkpath("show/media/012_show");
    QProcess server;
    start_server(server, work);
    ASSERT_TRUE(server.waitForStarted(5000)) << "stelmar-server did not start within 5 s";
    const QString index = work.filePath("show/media/index.csv"), copy = work.filePath("thumbs/local/index.csv");
    for (int i = 0; i < 1000 && !(QFile::exists(index) && QFile::exists(copy)); ++i) QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(index) && QFile::exists(copy)) << "the index rebuilt at start not there within 10 s";
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(10000)) << "stelmar-server did not end within 10 s of SIGTERM";
    EXPECT_EQ(server.exitCode(), 0);
    QDirIterator written(outside.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList found;
    while (written.hasNext()) found << written.next();
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
    EXPECT_TRUE(server.readAllStandardError().contains("is a link out of the data folder or cannot be made: no log is written"));
}

// Without a display: help and version are answered all the same, a start ends with exit code 1
// and Qt's reason, never with an abort. The test itself runs on a display, which it hides.
TEST(StelmarServer, WithoutADisplayHelpAnswersAndAStartFailsWithOne) {
    struct Case {
        QStringList arguments;
        const char* platform;   // QT_QPA_PLATFORM; null for unset
        int exit_code;
        const char* output;     // in the standard output on success, else in the error output
    };
    const Case cases[] = {
        {{"--help"}, nullptr, 0, "Keldwyn Media Server"},
        {{"--help"}, "xcb", 0, "--allow-record-from"},
        {{"--version"}, nullptr, 0, "Stelmar 1.8.0.5"},
        {{}, nullptr, 1, "could not connect to display"},
        {{"-s"}, "xcb", 1, "no display or Qt platform to start on"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + " on " + (c.platform ? c.platform : "no platform"));
        QTemporaryDir work;
        QDir(work.path()).mkpath("show");
        QProcess server;
        server.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", work.path());
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        server.setProcessEnvironment(env);
        server.start(STELMAR_SERVER_PROGRAM, c.arguments);
        ASSERT_TRUE(server.waitForFinished(20000));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), c.exit_code);
        const QString output = QString::fromUtf8(c.exit_code == 0 ? server.readAllStandardOutput() : server.readAllStandardError());
        EXPECT_TRUE(output.contains(c.output)) << output.toStdString();
    }
}

// The screen-capture mode starts no player, stops cleanly on SIGTERM and leaves its status file.
TEST(StelmarServer, ScreenCaptureModeRunsWithoutThePlayer) {
    // The option's short and long names.
    for (const char* option : {"-s", "--screengrab"}) {
        SCOPED_TRACE(option);
        QTemporaryDir work;
        QProcess server;
        start_server(server, work, {option});
        ASSERT_TRUE(server.waitForStarted(10000));
        EXPECT_FALSE(server.waitForFinished(1500));
        server.terminate();
        ASSERT_TRUE(server.waitForFinished(10000));
        EXPECT_EQ(server.exitCode(), 0) << server.readAllStandardError().toStdString();
        EXPECT_FALSE(log_text(QDir(work.filePath("log"))).contains("Player::start()"));
        QFile status(work.filePath("tystatus.dat"));
        ASSERT_TRUE(status.open(QIODevice::ReadOnly));
        EXPECT_TRUE(status.readAll().contains("\nen,00000000,00000000;\n"));
    }
}

}  // namespace

namespace {

void write_file(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// An empty library gets its (empty) index at the start, and its copy beside the thumbnails: the
// server has nothing left to rebuild.
TEST(StelmarServer, AnEmptyMediaFolderGetsItsIndexAtStart) {
    QTemporaryDir work;
    QDir(work.path()).mkpath("show/media/012_show");
    QProcess server;
    start_server(server, work);
    ASSERT_TRUE(server.waitForStarted(5000));
    const QString index = work.filePath("show/media/index.csv"), copy = work.filePath("thumbs/local/index.csv");
    for (int i = 0; i < 1000 && !(QFile::exists(index) && QFile::exists(copy)); ++i) QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(index));
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_FALSE(QFile::exists(work.filePath("show/media/index.csv.tmp")));
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(10000));
    EXPECT_EQ(server.exitCode(), 0);
}

TEST(StelmarServer, RebuildsAMissingOrDamagedMediaIndexAtStart) {
    struct Case {
        const char* what;
        std::map<QString, QByteArray> files;   // under the data folder
        std::map<int, QByteArray> entries;     // each library's lines in the rebuilt index
    };
    const Case cases[] = {
        {"a damaged index",
         {{"show/media/012_show/004_Welcome.txt", "Hello"},
          {"show/media/index.csv", "12,4,../../etc/passwd,x,1,1,1,0,004_Welcome.txt\n"}},
         {{12, "12,4,thumb_txt.jpg,Welcome.txt,1,1,1,0,004_Welcome.txt\n"}}},
        // The library refuses the element above 255 when reading: its line stays all the same,
        // and the layout with it.
        {"no index, and a file the library refuses",
         {{"show/media/012_show/004_Welcome.txt", "Hello"}, {"show/media/013_late/300_Late.txt", "Late"}},
         {{12, "12,4,thumb_txt.jpg,Welcome.txt,1,1,1,0,004_Welcome.txt\n"},
          {13, "13,300,thumb_txt.jpg,Late.txt,1,1,1,0,300_Late.txt\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir work;
        for (const auto& [path, content] : c.files) write_file(work.filePath(path), content);
        QDir(work.path()).mkpath("user/firmware");

        QProcess server;
        server.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", work.path());
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        server.setProcessEnvironment(env);
        server.start(STELMAR_SERVER_PROGRAM, QStringList{});
        ASSERT_TRUE(server.waitForStarted(5000));
        // As the library's writer puts it: every library without media declared, the entries
        // closed by an empty line.
        QByteArray expected;
        for (int n = 0; n <= 255; ++n)
            expected += c.entries.count(n) ? c.entries.at(n) + "\n" : QByteArray::number(n) + ",0,none,none\n";
        QByteArray index;
        for (int i = 0; i < 500 && index != expected; ++i) {
            QThread::msleep(10);
            index = read_file(work.filePath("show/media/index.csv"));
        }
        EXPECT_EQ(index.toStdString(), expected.toStdString());
        EXPECT_EQ(read_file(work.filePath("thumbs/local/index.csv")).toStdString(), expected.toStdString());
        EXPECT_FALSE(QFile::exists(work.filePath("show/media/index.csv.tmp")));
        server.terminate();
        ASSERT_TRUE(server.waitForFinished(10000));
        EXPECT_EQ(server.exitCode(), 0);
    }
}
