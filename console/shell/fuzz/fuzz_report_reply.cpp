// Any answer of the report server to a request: the JSON reader, every module's handling and the
// version comparison of an offered update. Requests kept for later are written into a working
// folder of the fuzzer's own.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QByteArray>
#include <QString>

#include "core/platform/fuzz_folder.h"
#include "console/shell/reporting_api.h"

namespace {

const std::string& folder = fuzz_folder::path();
using fuzz_folder::InFolder;

void make_folder() { fuzz_folder::make("report"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (make_folder(), true);
    (void)ready;
    const InFolder in_folder;
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    ReportingAPI api;
    api.handleAnswer(body, QByteArray("{\"module\":\"statuscheck\",\"requestid\":1}"));
    const QString text = QString::fromUtf8(body);
    const int order = compare_versions(text, QStringLiteral("1.2.3"));
    if (order != -compare_versions(QStringLiteral("1.2.3"), text) || compare_versions(text, text) != 0) __builtin_trap();
    // The requests kept for later: read once, then gone, so the folder does not grow.
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().extension() != ".req" || !e.path().filename().string().starts_with("report_")) __builtin_trap();
        std::filesystem::remove(e.path());
    }
    return 0;
}
