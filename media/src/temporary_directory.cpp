#include "media/src/temporary_directory.h"

#include "media/src/file_utils.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

TemporaryDirectory::TemporaryDirectory() {
    // Made new, never adopted: a folder already standing under the name (another job's, or one
    // planted in the shared temporary folder) must not become ours and be removed with us. The
    // folder is the job's alone (mode 0700).
    // Without a usable temporary folder there is no folder at all: an empty base would put the
    // job's folder, and its removal, in the working folder.
    const QString base = QDir::tempPath();
    if (base.isEmpty() || QDir::isRelativePath(base)) return;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString candidate = path_join(base, random_name());
        if (::mkdir(QFile::encodeName(candidate).constData(), 0700) == 0) {
            path_ = candidate;
            return;
        }
        if (errno != EEXIST) return;
    }
}

TemporaryDirectory::~TemporaryDirectory() {
    if (!path_.isNull()) remove_dir_recursively(path_);
}
