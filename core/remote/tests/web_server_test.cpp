// The web remote through a real HTTP client: curl against the server on the loopback of a
// private network, with the test thread standing in for the GUI thread that runs the requests.
#include "core/remote/web_server.h"

// Before Qt, whose keywords clash with its field names.
#include "core/programmer/tests/programmer_fixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/net/peer_trust.h"
#include "core/output/tests/private_network.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/programmer.h"
#include "core/remote/remote_secrets.h"
#include "core/remote/web_pages.h"
#include "core/services/data_paths.h"

namespace {


// What get() makes of one curl run. The code stays 0 when the output holds no newline, and it is
// also 0 when curl got no HTTP answer, since curl then writes 000.
struct Answer {
    int code = 0;
    std::string type, body;
};

// Collects standard output only and drops the exit status. A command that fails or cannot be
// started gives an empty or short string, so callers judge by the text, as SetUp() does when it
// looks for curl.
std::string run(const std::string& line) {
    std::string out;
    if (FILE* p = popen(line.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Filled by the hook SetUp() installs; at file level because that lambda captures nothing.
std::vector<int> exec_presses;

class WebServerTest : public ProgrammerTest {
protected:
    // Lives until the fixture is destroyed, which is after TearDown(), so the folder still exists
    // while the server is stopped.
    QTemporaryDir folder;

    // Trust, settings and hook are in place before the server starts. A skip or a failed assertion
    // here leaves out the test body, but TearDown() still runs, so it must cope with a server that
    // was never started.
    void SetUp() override {
        ProgrammerTest::SetUp();
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        if (run("command -v curl").empty()) GTEST_SKIP() << "curl is not installed (scripts/install-deps.sh test)";
        ASSERT_TRUE(folder.isValid());
        set_data_folder(folder.path());
        QDir(folder.path()).mkpath("web");
        QDir(folder.path()).mkpath("log");
        reset_peer_trust();
        allow_peer(inet_addr("127.0.0.1"));
        set_setup_value(opt_web_server, 1);
        // The port in use is read back from web_task_port(), which must not be 0 once the server
        // runs; get() builds its addresses from it.
        set_setup_value(opt_web_server_port, 0);
        set_setup_value(opt_ip_address, inet_addr("127.0.0.1"));
        exec_presses.clear();
        set_subsystem_hook(SubsystemHook::exec_window_item_press, [](const HookArgs& a) {
            // Packs both arguments into one number that stays unambiguous while the second is
            // below 1000: 27 and 4 become 27004.
            exec_presses.push_back(a.a * 1000 + a.b);
            return 1;
        });
        start_web_task();
        ASSERT_TRUE(web_task_running());
        ASSERT_NE(web_task_port(), 0);
    }
    void TearDown() override {
        // The server goes first, so that it is not running while the trust, hooks and data folder
        // it works with are reset.
        stop_web_task();
        // A password left behind would turn the plain requests of a later test into 401 answers.
        set_setup_text_value(opt_web_server_password, "");
        reset_peer_trust();
        reset_subsystem_hooks();
        set_data_folder(QString());
        ProgrammerTest::TearDown();
    }

    // curl on its own thread while this thread runs the requests it hands over.
    Answer get(const std::string& options, const std::string& target) {
        // The doubled backslash hands curl a literal \n, which it expands itself, so the output
        // ends in a line such as "200 text/log" after the body. The options stand unquoted, so the
        // shell splits them into words; the target is in single quotes, which protect &, ? and >
        // but mean it must not hold a single quote itself.
        const std::string line = "curl -s --max-time 10 -o - -w '\\n%{http_code} %{content_type}' " + options +
                                 " 'http://127.0.0.1:" + std::to_string(web_task_port()) + target + "'";
        // The async policy is needed: a deferred task would never report ready and the loop below
        // would not end. The loop runs waiting requests about every 5 ms; a request nobody ran
        // would last until curl gives up after 10 seconds.
        auto reply = std::async(std::launch::async, [line] { return run(line); });
        while (reply.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) run_web_requests();
        const std::string out = reply.get();
        Answer a;
        // The last newline is the one curl added, so newlines in the body survive: "log line\n"
        // followed by "\n200 text/log" gives back the body "log line\n", code 200 and type
        // text/log.
        const size_t tail = out.rfind('\n');
        if (tail == std::string::npos) return a;
        a.body = out.substr(0, tail);
        const std::string status = out.substr(tail + 1);
        a.code = std::atoi(status.c_str());
        // Cut at the first blank only, so a type with parameters would be kept whole and fail the
        // exact comparisons in the tests.
        const size_t blank = status.find(' ');
        if (blank != std::string::npos) a.type = status.substr(blank + 1);
        return a;
    }

    // The path is relative to the data folder and its directory must exist already, as a stream
    // creates none. The temporary stream closes at the end of the statement, so the text is on
    // disk before the next request.
    void write_file(const std::string& rel, const std::string& text) {
        std::ofstream(folder.path().toStdString() + "/" + rel) << text;
    }
};

TEST_F(WebServerTest, RequestsAreAnsweredAsTheRemotePagesExpect) {
    write_file("log/x.log", "log line\n");
    write_file("web/notes.txt", "served from the web folder\n");
    write_file("web/show.shw", "a show in the web folder\n");
    // The same name as in the web folder but with another text: /notes.txt must bring the web
    // folder's copy, and /corvane/notes.txt must not bring this one.
    write_file("notes.txt", "not served either\n");
    write_file("web/pack.tgz", "packed\n");
    write_file("web/page.xhtml", "a page\n");
    // The type must match exactly, while the text need only occur in the body. With --path-as-is
    // curl leaves the dots in the path alone; without it curl would resolve /../ before sending
    // and the server would not see it. Dots in the query are refused too, even though /notes.txt
    // itself exists.
    struct Case {
        const char* options;
        const char* target;
        int code;
        const char* type;
        const char* text;
    } cases[] = {
        {"", "/", 200, "text/html", "Version<TD>1.8.0.5"},
        {"", "/foo.bmp", 404, "text/html", "Error 404: File extension not supported."},
        {"--path-as-is", "/../x.txt", 404, "text/html", "Error 404: File not found."},
        {"--path-as-is", "/%2e%2e/x.txt", 404, "text/html", "Error 404: File not found."},
        {"-X POST -d a=1", "/index.html", 500, "text/html", "Error 500: Only GET is supported."},
        {"", "/corvane/log/x.log", 200, "text/log", "log line"},
        {"", "/corvane/C:/x.txt", 404, "text/html", "File not found."},
        {"", "/corvane//etc/passwd.txt", 404, "text/html", "File not found."},
        {"", "/notes.txt", 200, "text/txt", "served from the web folder"},
        {"", "/show.shw", 200, "text/shw", "a show in the web folder"},
        {"", "/corvane/notes.txt", 404, "text/html", "File not found."},
        {"", "/missing.html", 404, "text/html", "File not found."},
        {"", "/wins", 200, "text/html", "<a href=\"record_options.html\">Rec Options</a>"},
        {"-X get", "/notes.txt", 200, "text/txt", "served from the web folder"},
        {"-X PUT", "/notes.txt", 500, "text/html", "Error 500: Only GET is supported."},
        {"", "/notes.txt?a=..", 404, "text/html", "Error 404: File not found."},
        {"", "/notes.txt?..=1", 404, "text/html", "Error 404: File not found."},
        {"", "/pack.tgz", 200, "image/gz", "packed"},
        {"", "/page.xhtml", 200, "text/html", "a page"},
    };
    // The index is written first; wins.html is one of its pages.
    for (const Case& c : cases) {
        const Answer a = get(c.options, c.target);
        EXPECT_EQ(a.code, c.code) << c.target;
        EXPECT_EQ(a.type, c.type) << c.target;
        EXPECT_NE(a.body.find(c.text), std::string::npos) << c.target << ": " << a.body;
    }
}

// The pages' clients expect HTTP/1.0: the status line says so and no Date header is sent.
// A link planted in the folders the server writes and serves leads nowhere: the page it stands
// for is refused with a log line, the file it points at keeps its text, and what is not a link
// beside it is still served.
TEST_F(WebServerTest, LinksInTheServedFoldersAreNeitherWrittenThroughNorServed) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const std::string away = outside.path().toStdString(), data = folder.path().toStdString();
    std::ofstream(away + "/target.html") << "outside text\n";
    // Here the page is an ordinary file and the link is the folder above it, so checking just the
    // last part of a path would not catch it.
    QDir(outside.path()).mkpath("pages");
    std::ofstream(away + "/pages/page.html") << "outside text\n";
    // SetUp() makes only web and log, and write_file() cannot create a folder.
    QDir(folder.path()).mkpath("show");
    write_file("show/plain.txt", "plain text\n");
    const struct {
        const char* link;
        std::string to;
        const char* request;
    } links[] = {
        {"web/index.html", away + "/target.html", "/"},          // written on every index request
        {"web/exec.html", away + "/target.html", "/exec.html"},  // written on its own request
        {"web/evil.html", away + "/target.html", "/evil.html"},
        {"web/sub", away + "/pages", "/sub/page.html"},         // a folder that links out
        {"show/host.txt", away + "/target.html", "/corvane/show/host.txt"},
    };
    // The links are planted before the first request, because symlink() fails if the name is taken
    // and the server writes some of these pages itself when asked for them.
    for (const auto& l : links) ASSERT_EQ(symlink(l.to.c_str(), (data + "/" + l.link).c_str()), 0) << l.link;
    // Opened before the requests, so that their refusals land in the file read back below.
    ASSERT_TRUE(open_console_log(std::time_t(0), nullptr));
    for (const auto& l : links) {
        const Answer a = get("", l.request);
        EXPECT_EQ(a.code, 404) << l.request;
        // Checked apart from the code, since an error answer could still carry the text.
        EXPECT_EQ(a.body.find("outside text"), std::string::npos) << l.request;
    }
    // Nor is a FIFO under a page's name read (it would hold the server until someone wrote to it).
    ASSERT_EQ(mkfifo((data + "/web/pipe.html").c_str(), 0644), 0);
    EXPECT_EQ(get("", "/pipe.html").code, 404);
    EXPECT_EQ(get("", "/corvane/show/plain.txt").body, "plain text\n");
    EXPECT_EQ(get("", "/remote.html").code, 200);
    // A page written through its link would have replaced this text. Comparing the whole file also
    // catches anything appended.
    for (const char* file : {"/target.html", "/pages/page.html"}) {
        std::ifstream in(away + file);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "outside text\n")
            << file;
    }
    // Buffered lines must reach the disk before the file is read.
    flush_console_log();
    std::ifstream file(data + "/" + log_file_name());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    close_console_log();
    // A page the server generates is reported as not written, a file it merely serves as refused.
    for (const char* line : {"Web page web/index.html not written", "Web server refused web/evil.html",
                             "Web server refused web/sub/page.html", "Web server refused show/host.txt"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(WebServerTest, AnswersAreHttp10WithoutADate) {
    // With -D - curl prints the headers ahead of the page, so the body here begins with the status
    // line. The client asks for HTTP/1.1 and still has to get 1.0.
    const Answer a = get("-D - --http1.1", "/");
    EXPECT_EQ(a.code, 200);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(a.body.rfind("HTTP/1.0 200", 0), 0u) << a.body.substr(0, 200);
    EXPECT_EQ(a.body.find("\r\nDate:"), std::string::npos) << a.body.substr(0, 200);
}

TEST_F(WebServerTest, ExecButtonsPressTheItemBeforeTheirNumber) {
    // Button 5 presses item 5 - 1 = 4, recorded as 27004.
    EXPECT_EQ(get("", "/exec?5=Go").code, 200);
    EXPECT_EQ(exec_presses, (std::vector<int>{27 * 1000 + 4}));
    // Button 0 would lead to item -1. The page is still answered, but the list keeps its single
    // entry.
    EXPECT_EQ(get("", "/exec?0=Go").code, 200);
    EXPECT_EQ(exec_presses.size(), 1u);
}

TEST_F(WebServerTest, TheClearButtonOfTheKeypadClearsTheProgrammer) {
    patch(1, 1, make_type("Spot", {0, 4}));
    set_channel_programmer_value(1, 200, nullptr);
    // Makes sure there is something to clear; otherwise the final check would pass without the
    // button doing anything.
    ASSERT_FALSE(programmer_channels().empty());
    const Answer a = get("", "/remote.html?ans=&cmd=CL");
    EXPECT_EQ(a.code, 200);
    EXPECT_NE(a.body.find("name=\"remote\""), std::string::npos);
    EXPECT_TRUE(programmer_channels().empty());
}

// Typed group text goes onto the command line with everything the browser joined after it, and
// the GROUP window is told Enter.
TEST_F(WebServerTest, TypedGroupTextTakesTheRestOfTheQuery) {
    // Static, so that the lambda can use it without a capture; it is cleared because a static
    // outlives one run of the test.
    static std::vector<std::string> group_enters;
    group_enters.clear();
    set_subsystem_hook(SubsystemHook::send_window_message, [](const HookArgs& a) {
        // The command line is copied at the moment the message arrives, so the typed text must be
        // on it before Enter is sent. Other messages are answered but not recorded.
        if (a.a == 5 && a.b == 273 && a.c == 300 && a.d == 0x90000D) group_enters.push_back(command_line_text);
        return 1;
    });
    // The GP prefix is dropped and %2B becomes a plus sign, while everything after the first & is
    // kept as text: GP1%2B2&x=y&cmd=Go gives 1+2&x=y&cmd=Go, and its cmd part does not act as a
    // button.
    const struct {
        const char* target;
        const char* line;
    } cases[] = {{"/remote.html?ans=GP3", "3"},
                 {"/remote.html?ans=GP3&cmd=Enter", "3&cmd=Enter"},
                 {"/remote.html?ans=GP1%2B2&x=y&cmd=Go", "1+2&x=y&cmd=Go"}};
    for (const auto& c : cases) {
        group_enters.clear();
        ASSERT_EQ(get("", c.target).code, 200) << c.target;
        // Comparing whole lists also demands exactly one Enter for each request.
        EXPECT_EQ(group_enters, std::vector<std::string>{c.line}) << c.target;
    }
}

// The server listens on every address of the machine, also while the console has no address of
// its own, and a changed console address leaves it running as it was.
TEST_F(WebServerTest, TheServerListensOnEveryAddressWhateverTheConsolesAddress) {
    // Tells only whether something listens at the address. The kernel completes the handshake for
    // a listening socket, so no request has to be run on this thread meanwhile. A failed socket()
    // also ends in false, as connect() then fails.
    const auto connects = [](const char* address, uint16_t port) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = inet_addr(address);
        a.sin_port = htons(port);
        const bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        return connected;
    };
    // The fixture's server has to stop first, since starting while one runs keeps the running one,
    // as the second start below shows.
    stop_web_task();
    set_setup_value(opt_web_server_port, 8080);
    set_setup_value(opt_ip_address, 0);
    start_web_task();
    ASSERT_TRUE(web_task_running()) << "no console address";
    EXPECT_EQ(web_task_port(), 8080);
    for (const char* address : {"127.0.0.1", "127.0.0.2"}) EXPECT_TRUE(connects(address, 8080)) << address;
    set_setup_value(opt_web_server_port, 8081);
    set_setup_value(opt_ip_address, inet_addr("127.0.0.2"));
    start_web_task();
    EXPECT_EQ(web_task_port(), 8080) << "the server was started again";
    EXPECT_TRUE(connects("127.0.0.1", 8080));
}

// A file the data folder lacks is served from the same place below the working folder; the data
// folder's own file comes first.
TEST_F(WebServerTest, AFileMissingInTheDataFolderComesFromTheWorkingFolder) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    QDir(work.path()).mkpath("web");
    QDir(work.path()).mkpath("log");
    const auto put = [&](const char* rel, const char* text) { std::ofstream(work.path().toStdString() + "/" + rel) << text; };
    put("web/only.txt", "working folder page\n");
    // The two copies differ in text, so the answer shows which folder it came from.
    put("web/both.txt", "working folder copy\n");
    put("log/w.log", "working folder log\n");
    write_file("web/both.txt", "data folder copy\n");
    // The working folder belongs to the whole process and must be put back before the temporary
    // one is removed. The checks from here on are EXPECTs, which do not return early, so the
    // restoring line is reached.
    const QString kept = QDir::currentPath();
    QDir::setCurrent(work.path());
    const struct {
        const char* target;
        int code;
        const char* text;
    } cases[] = {
        {"/only.txt", 200, "working folder page"},
        {"/both.txt", 200, "data folder copy"},
        {"/corvane/log/w.log", 200, "working folder log"},
        {"/none.txt", 404, "File not found."},
    };
    for (const auto& c : cases) {
        const Answer a = get("", c.target);
        EXPECT_EQ(a.code, c.code) << c.target;
        EXPECT_NE(a.body.find(c.text), std::string::npos) << c.target << ": " << a.body;
    }
    QDir::setCurrent(kept);
}

TEST_F(WebServerTest, AnUntrustedPeerIsNotServed) {
    const Answer a = get("--interface 127.0.0.2", "/");
    EXPECT_EQ(a.code, 0);
}

TEST_F(WebServerTest, TheWebTaskTagsItsLogLinesWeb) {
    ASSERT_TRUE(open_console_log(std::time_t(0), nullptr));
    set_log_options(true, true);
    get("--interface 127.0.0.2", "/");
    flush_console_log();
    std::ifstream file(folder.path().toStdString() + "/" + log_file_name());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    close_console_log();
    // Put back before the check, so that later tests do not log with this test's options.
    set_log_options(true, false);
    // The tag is padded with blanks to eight characters, and the padding is part of the match.
    EXPECT_NE(text.find(",ffff,WEB     ,Refused web request from untrusted 127.0.0.2"), std::string::npos) << text;
}

TEST_F(WebServerTest, WithAPasswordOnlyTheRightLoginIsServed) {
    set_setup_text_value(opt_web_server_password, "s3cret");
    // Must follow the setting of the password: it replaces the plain text in the setup value with
    // the hash, against which the logins below are then checked.
    take_remote_secrets();
    // Only its hash is kept.
    EXPECT_EQ(std::string(setup_text_value(opt_web_server_password)).find("s3cret"), std::string::npos);
    EXPECT_EQ(get("", "/").code, 401);
    // The user name is the same in both logins, so only the password can make the difference
    // between 401 and 200.
    EXPECT_EQ(get("-u op:wrong", "/").code, 401);
    EXPECT_EQ(get("-u op:s3cret", "/").code, 200);
}

TEST_F(WebServerTest, AClientThatSendsNothingIsDroppedAndHoldsUpNobody) {
    // Opened directly rather than through curl, which would send a request at once.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(web_task_port());
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    // Another client is served while the silent one holds its connection.
    EXPECT_EQ(get("", "/").code, 200);
    // The server closes the silent connection by itself (the bound only keeps a fault from
    // hanging the test).
    pollfd p{silent, POLLIN, 0};
    // Gives 1 as soon as the connection is readable, which includes its being closed, and 0 after
    // 15 seconds without either.
    ASSERT_EQ(poll(&p, 1, 15000), 1);
    char byte;
    // Zero bytes mean an orderly close by the server; data would give 1 and a reset -1.
    EXPECT_EQ(recv(silent, &byte, 1, 0), 0);
    close(silent);
}

// Names from the show reach the pages as text, never as markup.
TEST_F(WebServerTest, ExecLabelsHoldingMarkupAreEscaped) {
    // Two columns and one row make two buttons, items 1 and 2.
    WebExecSource source;
    source.columns = [] { return 2; };
    source.rows = [] { return 1; };
    // The label goes into the caller's buffer, cut to its size. The returned number picks the
    // look: 2 for item 1 shows up as a red background, 1 for item 2 as no style at all.
    source.cell = [](uint32_t item, char* out, size_t size) {
        std::snprintf(out, size, "%s", item == 1 ? "<script>alert(1)</script>" : "A\"&B");
        return item == 1 ? 2 : 1;
    };
    set_web_exec_source(source);
    const Answer a = get("", "/exec.html");
    // Taken out before the assertion, which may return early and would otherwise leave these
    // lambdas in place for later tests.
    set_web_exec_source(WebExecSource{});
    ASSERT_EQ(a.code, 200);
    const std::string page = folder.path().toStdString() + "/page.html";
    std::ofstream(page) << a.body;
    // The page goes through a real HTML parser, which turns escapes in attribute values back into
    // characters, so the test does not depend on how a character is escaped. A script element in
    // the page would print SCRIPT. Without python3 the output is empty and the comparison fails.
    const std::string parsed = run(
        "python3 -c 'import sys, html.parser\n"
        "class P(html.parser.HTMLParser):\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        if tag == \"script\": print(\"SCRIPT\")\n"
        "        if tag == \"input\": print(\"VALUE\", dict(attrs).get(\"value\"), dict(attrs).get(\"style\"))\n"
        "P().feed(open(sys.argv[1]).read())' '" + page + "'");
    // The whole output is compared, so the page must hold exactly these two inputs, in item order;
    // None stands for a missing style attribute.
    EXPECT_EQ(parsed, "VALUE <script>alert(1)</script> background-color:red\nVALUE A\"&B None\n");
}

TEST_F(WebServerTest, GoAndBackShowTheCueTheyLeadTo) {
    CueStep steps[2]{};
    steps[0].cue_id = 1;
    std::snprintf(steps[0].text, sizeof steps[0].text, "Intro");
    steps[1].cue_id = 2;
    std::snprintf(steps[1].text, sizeof steps[1].text, "Verse");
    steps[1].second_step = 0;
    CueStack stack{};
    // The stack points at the local steps, and the playback in turn at the local stack, so the
    // pointer has to be cleared before the test returns.
    stack.steps = steps;
    stack.step_count = 2;
    const uint16_t p = selected_playback;
    playback_state.stack[p] = &stack;
    playback_state.current_step[p] = 1;
    struct Case {
        uint16_t active;
        const char* button;
        const char* shown;
    } cases[] = {{1, "++>++", "Go Cue Id 2.00 Verse"}, {1, "++<++", "Back Cue Id 1.00 Intro"}, {0, "++>++", "Activating"}};
    for (const Case& c : cases) {
        playback_state.active[p] = c.active;
        // Set again for each case, because a button may have moved the step. From step 1, Go names
        // cue 2 and Back names cue 1; a playback that is not active answers with Activating
        // instead of a cue.
        playback_state.current_step[p] = 1;
        const Answer a = get("", std::string("/remote.html?ans=&cmd=") + c.button);
        EXPECT_NE(a.body.find(c.shown), std::string::npos) << c.button << ": " << a.body;
    }
    playback_state.stack[p] = nullptr;
    playback_state.active[p] = 0;
    playback_state.current_step[p] = 0;
}

// At file level so that the lambda given as set_view can fill it without a capture.
std::vector<std::pair<int, int>> views_chosen;

// Window 14 "Cue Stack" with two views and a cell whose text holds markup; window 12 "Cue" with one.
bool fake_window(int id, WebWindowSnapshot* out) {
    if (id == 14) {
        out->name = "Cue Stack";
        out->views = {"Cue Stack", "Options"};
        out->column_titles = {"Step", "Name"};
        // Each cell is three strings. The page joins the filled ones with a blank, so the second
        // cell here reads as the escaped Intro markup followed by x.
        out->rows = {{{"1", "", ""}, {"<b>Intro</b>", "x", ""}}};
        return true;
    }
    if (id == 12) {
        out->name = "Cue";
        out->views = {"Cue"};
        return true;
    }
    if (id == 20) {
        // A big patch: 80 rows of 60 cells, the last one marked.
        out->name = "Patch";
        // No column titles are set, so the page has no heading row and its row count is exactly
        // 80.
        out->rows.assign(80, std::vector<std::array<std::string, 3>>(60, {"c", "", ""}));
        out->rows.back().back() = {"last", "", ""};
        return true;
    }
    // Any other id is reported as having no window, and the snapshot is left untouched.
    return false;
}

TEST_F(WebServerTest, AWindowPageShowsItsCellsAndItsViewButtonsChooseTheView) {
    WebWindowSource source;
    source.snapshot = &fake_window;
    source.set_view = [](int id, int view) {
        views_chosen.emplace_back(id, view);
        return 1;
    };
    set_web_window_source(source);
    views_chosen.clear();
    // The button's name counts views from 1 and set_view from 0, so 2 must arrive as view 1 of
    // window 14.
    const Answer a = get("", "/cue_stack.html?2=Options");
    const Answer single = get("", "/cue.html");
    // Both pages are fetched by now; the source is removed before the assertions, which could end
    // the test early.
    set_web_window_source(WebWindowSource{});
    EXPECT_EQ(views_chosen, (std::vector<std::pair<int, int>>{{14, 1}}));
    ASSERT_EQ(a.code, 200);
    EXPECT_NE(a.body.find("<FORM ACTION=\"/cue_stack.html\" name=\"modes\" METHOD=GET>"), std::string::npos) << a.body;
    EXPECT_NE(a.body.find("<TD><INPUT type=\"submit\" name=\"2\" value=\"Options\">"), std::string::npos) << a.body;
    EXPECT_NE(a.body.find("<TR><TH>Step<TH>Name\n<TR><TD>1<TD>&lt;b&gt;Intro&lt;/b&gt; x\n"), std::string::npos) << a.body;
    ASSERT_EQ(single.code, 200);
    // Window 12 has a single view and no cells, so this table is not expected on its page.
    EXPECT_EQ(single.body.find("<P><TABLE"), std::string::npos) << single.body;
}

// Every cell of a big window reaches its page, row by row, to the last.
TEST_F(WebServerTest, ABigWindowPageHoldsEveryCell) {
    WebWindowSource source;
    source.snapshot = &fake_window;
    set_web_window_source(source);
    const Answer a = get("", "/patch.html");
    set_web_window_source(WebWindowSource{});
    ASSERT_EQ(a.code, 200);
    size_t rows = 0, cells = 0;
    // Counts every opening tag on the page, so a stray row outside the window's table would be
    // noticed as well as a lost one.
    for (size_t at = a.body.find("<TR>"); at != std::string::npos; at = a.body.find("<TR>", at + 1)) ++rows;
    for (size_t at = a.body.find("<TD>"); at != std::string::npos; at = a.body.find("<TD>", at + 1)) ++cells;
    EXPECT_EQ(rows, 80u);
    EXPECT_EQ(cells, 80u * 60u);
    // The marked cell directly before the end of the table shows that the order held and nothing
    // was cut off, which the counts alone would not.
    EXPECT_NE(a.body.find("<TD>c<TD>last\n</TABLE>\n"), std::string::npos) << a.body.substr(a.body.size() - 200);
}

}  // namespace
