/*
 * Accepts index.csv when it exists and loads as valid; otherwise rebuilds it through
 * FormatConversion, whose messages StartLogReceiver passes to the media log. The rebuild's steps
 * run in a fixed order, and the first that fails ends the attempt with false. A new index counts
 * only once it has been loaded again.
 */
#include "media/library/index_at_start.h"

#include "media/library/drop_folder_conversion.h"
#include "media/library/format_conversion.h"
#include "media/library/media_index.h"
#include "media/library/media_naming.h"
#include "media/library/status_receiver.h"
#include "media/src/media_log.h"

#include <QFileInfo>

namespace {

// The rebuild's reports at start go to the media log: there is no status display yet.
class StartLogReceiver : public IStatusReceiver {
public:
    void error(const QString& message) override {
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Media index: %s", qPrintable(message));
    }
    void status(const QString& message) override {
        if (media_log_enabled(LogCategory::I)) media_log(LogCategory::I, "Media index: %s", qPrintable(message));
    }
    void progress(size_t, size_t, const QString&) override {}
    void partProgress(size_t, size_t, const QString&) override {}
};

}  // namespace

bool ensure_media_index_at_start(const QString& converterProgram) {
    const QString indexPath = media_index_path("index.csv");
    if (QFileInfo::exists(indexPath) && medialib::MediaLibrary(indexPath, 1).isValid()) return true;
    // Without the media root folder there is nothing to rebuild from, so no conversion is set up.
    if (!QFileInfo(media_root_path()).isDir()) return false;
    if (media_log_enabled(LogCategory::I)) media_log(LogCategory::I, "Rebuilding media index '%s'", qPrintable(indexPath));
    StartLogReceiver receiver;
    FormatConversion conversion(&receiver, converterProgram);
    // The copy beside the thumbnails first, then the index itself.
    if (!conversion.rebuildIndex() || !copy_index_beside_thumbnails(media_index_path("index.csv.tmp")) ||
        !install_rebuilt_index())
        return false;
    // Steps that succeed do not prove a usable index, so the result comes from loading the
    // installed file.
    return medialib::MediaLibrary(indexPath, 1).isValid();
}
