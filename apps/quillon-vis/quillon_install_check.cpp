/*
 * Tests by existence alone for the folders the program needs, and reads the gel table from the
 * heads folder.
 */
#include "apps/quillon-vis/quillon_install_check.h"

#include <QDir>
#include <QFileInfo>

#include "core/files/gel_file.h"
#include "core/heads/head_index.h"
#include "core/services/data_folder_check.h"
#include "core/services/data_paths.h"

namespace {

bool is_folder(const QString& path) { return QFileInfo(path).isDir(); }

}  // namespace

bool quillon_vis_folders_present() {
    // The installation's "user" folder travels inside the program as its built-in user files.
    const bool firmware = QFileInfo::exists("user/firmware") ||
                          QFileInfo::exists(QString(built_in_user_files) + "/firmware");
    // A plain file under one of these names does not count as the folder, while the firmware test
    // above accepts any entry of that name.
    return firmware && is_folder(show_file_path(QString())) && is_folder(QString::fromStdString(heads_folder_path())) &&
           is_folder(data_path("log"));
}

int quillon_load_gel_table() { return load_gel_table((heads_folder_path() + "/allcols.csv").c_str()); }
