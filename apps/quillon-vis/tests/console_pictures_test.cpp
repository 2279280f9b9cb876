// Pictures named by the console's layout come from the console on a worker: a console that takes
// the connection and answers late holds up nobody, a picture that arrives changed is announced
// once, and one that comes back as it was is not announced.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "apps/quillon-vis/console_pictures.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"
#include "core/services/data_paths.h"

#include <cstring>
#include <string>
#include <thread>

namespace {

// A console's file server the test answers by hand.
struct HandServer {
    int listener = -1;
    uint16_t port = 0;
    HandServer() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 4) != 0) return;
        socklen_t length = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~HandServer() {
        if (listener >= 0) ::close(listener);
    }
    // Takes the next connection and reads its request; the path it names.
    std::string accept_request(int& connection) const {
        connection = ::accept(listener, nullptr, nullptr);
        char request[200] = {};
        size_t have = 0;
        while (have < 9 || std::memchr(request + 8, 0, have - 8) == nullptr) {
            const ssize_t n = ::recv(connection, request + have, sizeof request - 1 - have, 0);
            if (n <= 0) break;
            have += size_t(n);
        }
        return have > 8 ? std::string(request + 8) : std::string();
    }
    static void answer(int connection, const std::string& content) {
        unsigned char header[8] = {};
        const uint32_t n = uint32_t(content.size());
        for (int k = 0; k < 4; ++k) header[4 + k] = uint8_t(n >> (8 * k));
        (void)!::send(connection, header, sizeof header, 0);
        (void)!::send(connection, content.data(), content.size(), 0);
        ::close(connection);
    }
};

QString read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void wait_for_arrival() {
    while (!console_files_arrived()) std::this_thread::yield();
}

}  // namespace

TEST(ConsolePictures, AFetchRunsBesideTheCallerAndOnlyAChangedPictureBuildsTheRoomAgain) {
    REQUIRE_PRIVATE_NETWORK();
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ASSERT_TRUE(QDir().mkpath(scratch.path() + "/show/bitmaps"));
    set_data_folder(scratch.path());
    HandServer console;
    ASSERT_NE(console.port, 0);
    const uint32_t address = make_ipv4(127, 0, 0, 1);
    const QByteArray picture = (scratch.path() + "/show/bitmaps/backdrop.png").toUtf8();
    const QByteArray other = (scratch.path() + "/show/bitmaps/floor.png").toUtf8();
    auto ask = [&](const QByteArray& path) { request_console_file(path.constData(), address, console.port); };

    // The requests return before the console has even taken the connection: the answers come
    // from this thread afterwards, which a fetch made by the caller would never have waited for.
    // The picture asked for again while on its way is not fetched twice.
    ask(picture);
    EXPECT_FALSE(console_files_arrived());
    ask(picture);
    ask(other);
    int connection = -1;
    EXPECT_EQ(console.accept_request(connection), "show/bitmaps/backdrop.png");
    HandServer::answer(connection, "the backdrop");
    EXPECT_EQ(console.accept_request(connection), "show/bitmaps/floor.png");
    EXPECT_TRUE(console_files_arrived());   // the backdrop, new here
    EXPECT_FALSE(console_files_arrived());  // announced once
    HandServer::answer(connection, "the floor");
    wait_for_arrival();
    EXPECT_EQ(read_all(QString::fromUtf8(picture)), QStringLiteral("the backdrop"));
    EXPECT_EQ(read_all(QString::fromUtf8(other)), QStringLiteral("the floor"));

    // The room's next build asks again: the same backdrop changes nothing, a new floor does.
    ask(picture);
    ask(other);
    EXPECT_EQ(console.accept_request(connection), "show/bitmaps/backdrop.png");
    HandServer::answer(connection, "the backdrop");
    EXPECT_EQ(console.accept_request(connection), "show/bitmaps/floor.png");
    EXPECT_FALSE(console_files_arrived());
    HandServer::answer(connection, "a new floor");
    wait_for_arrival();
    EXPECT_EQ(read_all(QString::fromUtf8(other)), QStringLiteral("a new floor"));

    finish_console_files();
    set_data_folder(QString());
}
