// Any web remote request: the first line is the target's path, each further line one query field
// "name=value". The pages are written into a data folder of the fuzzer's own; a file beside the
// web folder and one beside the data folder hold a mark no reply may ever carry.
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QString>

#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/remote/web_actions.h"
#include "core/services/data_paths.h"

namespace {

constexpr const char* mark = "NEVER-SERVED";

std::string make_folder() {
    char base[] = "/tmp/corvane-fuzz-web-XXXXXX";
    if (!mkdtemp(base)) std::abort();
    const std::string root = base, data = root + "/data";
    for (const char* sub : {"/web", "/show", "/log"}) std::filesystem::create_directories(data + sub);
    std::ofstream(data + "/web/page.html") << "<html>page</html>";
    std::ofstream(data + "/log/today.log") << "log line";
    std::ofstream(data + "/secret.html") << mark;
    std::ofstream(data + "/show/../secret.txt") << mark;
    std::ofstream(root + "/outside.html") << mark;
    set_data_folder(QString::fromStdString(data));
    static std::string removed;
    removed = root;
    std::atexit([] { std::filesystem::remove_all(removed); });
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = make_folder();
    const std::string text(reinterpret_cast<const char*>(data), size);
    WebRequest request;
    request.method = "GET";
    size_t start = 0;
    for (bool first = true; start <= text.size(); first = false) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (first) {
            request.path = line;
        } else if (request.query.size() < 64) {
            const size_t equals = line.find('=');
            request.query.emplace_back(line.substr(0, equals),
                                       equals == std::string::npos ? std::string() : line.substr(equals + 1));
        }
        start = end + 1;
    }
    // That page opens a link to a peer: no network here.
    for (size_t i = 0; i + 11 <= request.path.size(); ++i)
        if (strncasecmp(request.path.c_str() + i, "startremote", 11) == 0) return 0;
    // Each request starts from an empty command line: the keypad page shows the line and its
    // message, which an earlier input may have filled with the mark.
    set_command_line_text("");
    clear_command_line_message();
    const WebReply reply = handle_web_request(request);
    // A page may show back what was typed into it: only a mark the request did not carry was read
    // from a file outside the served folders.
    if (text.find(mark) == std::string::npos && reply.body.find(mark) != std::string::npos) __builtin_trap();
    if (reply.code != 200 && reply.code != 404 && reply.code != 401 && reply.code != 500) __builtin_trap();
    if (reply.content_type.empty()) __builtin_trap();
    return 0;
}
