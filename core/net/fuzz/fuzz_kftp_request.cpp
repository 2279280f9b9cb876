// Any request a peer sends the file-transfer server, over a socket pair: gets answer from the
// show folder and puts write into it. A file beside the show folder, reached by links from
// inside it, holds a mark that no answer may carry and that no put may overwrite.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <QString>

#include "core/net/file_transfer.h"
#include "core/services/data_paths.h"

namespace {

constexpr const char* mark = "NEVER-SERVED";
std::string root;

void make_folder() {
    char base[] = "/tmp/corvane-fuzz-kftp-XXXXXX";
    if (!mkdtemp(base)) std::abort();
    root = base;
    const std::string data = root + "/data";
    std::filesystem::create_directories(data + "/show/sub");
    std::filesystem::create_symlink("../outside.txt", data + "/show/link.txt");
    std::filesystem::create_directory_symlink(root, data + "/show/out");
    std::ofstream(data + "/outside.txt") << mark;
    std::ofstream(root + "/outside.txt") << mark;
    std::ofstream(data + "/show/a.shw") << "show bytes";
    set_data_folder(QString::fromStdString(data));
    std::atexit([] { std::filesystem::remove_all(root); });
}

bool holds_mark(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {}) == mark;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (make_folder(), true);
    (void)ready;
    // One read's worth: the server takes its header from the first read.
    if (size > kftp_chunk) return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) std::abort();
    if (size && ::send(pair[0], data, size, MSG_NOSIGNAL) != ssize_t(size)) std::abort();
    ::shutdown(pair[0], SHUT_WR);
    kftp_serve_connection(pair[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(pair[0], buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
    ::close(pair[0]);
    if (answer.find(mark) != std::string::npos) __builtin_trap();
    if (!holds_mark(root + "/data/outside.txt") || !holds_mark(root + "/outside.txt")) __builtin_trap();
    return 0;
}
