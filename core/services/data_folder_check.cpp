/*
 * Settles at startup which folder holds the data, fills it with missing or newer files, and tests
 * that its tree can be written. The startup check picks the folder from the pointer file or the
 * first-start rule, passes it to set_data_folder, and only then copies the built-in files and runs
 * the test. What it says or asks goes through one shared prompt table, which must be installed
 * beforehand to replace the standard-error defaults. A finished move starts a new process, and a
 * flag tells the caller so.
 */
#include "core/services/data_folder_check.h"

#include "core/services/file_access.h"
#include "core/services/data_folder_tools.h"
#include "core/services/data_paths.h"
#include "core/services/move_data_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <cstdio>

namespace {

void print_critical(const QString& title, const QString& text) {
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
}

bool print_question(const QString& title, const QString& text) {
    std::fprintf(stderr, "%s: %s (no window to answer in: No)\n", title.toUtf8().constData(),
                 text.toUtf8().constData());
    return false;
}

void restart_detached() {
    // The program's own path is the program; no command text is built, so blanks need no quoting.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

// With these defaults the question is answered No, so the startup check never reaches the move;
// run_change_data_dir does, because it asks nothing first.
DataFolderPrompts defaults() {
    DataFolderPrompts p;
    p.critical = &print_critical;
    p.ask_yes_no = &print_question;
    p.run_location_dialog = &move_data_to_documents_folder;
    p.restart_program = &restart_detached;
    p.critical_abort = &print_critical;
    return p;
}

DataFolderPrompts prompts = defaults();
bool restarted_after_move = false;

bool ensure_folder(const QString& folder) {
    QDir dir(folder);
    // mkdir makes one level only, so a folder whose parent is missing gives false.
    return dir.exists() || QDir().mkdir(dir.absolutePath());
}

QString working_subfolder(const char* name) { return QDir::current().absoluteFilePath(name); }

// The pointer file's text up to the first NUL, decoded as UTF-8, untrimmed.
bool read_pointer_file(const QString& path, QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    // Without a NUL, indexOf gives -1 and the whole file counts; the bytes "EXE\0abc" give "EXE".
    int end = bytes.indexOf('\0');
    text = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    return true;
}

}  // namespace

void set_data_folder_prompts(const DataFolderPrompts& p) {
    // Null members fall back to the defaults, not to what an earlier call installed.
    DataFolderPrompts d = defaults();
    prompts.critical = p.critical ? p.critical : d.critical;
    prompts.ask_yes_no = p.ask_yes_no ? p.ask_yes_no : d.ask_yes_no;
    prompts.run_location_dialog = p.run_location_dialog ? p.run_location_dialog : d.run_location_dialog;
    prompts.restart_program = p.restart_program ? p.restart_program : d.restart_program;
    prompts.critical_abort = p.critical_abort ? p.critical_abort : d.critical_abort;
}

bool data_folder_check_restarted() { return restarted_after_move; }

void reset_data_folder_prompts() { prompts = defaults(); }

bool copy_user_folder(const QString& folder) {
    QString target = folder.isEmpty() ? QDir::currentPath() : folder;
    if (!ensure_folder(target)) return false;
    QString user = working_subfolder("user");
    if (!QFileInfo(user).isDir()) return false;
    // copy_tree tests keep_existing first, so an existing file stays even when the source is
    // newer.
    return copy_tree(target, user, true, true);
}

bool copy_update_folder(const QString& folder) {
    QString target = folder.isEmpty() ? QDir::currentPath() : folder;
    if (!ensure_folder(target)) return false;
    // The marker counts as success, since skipping the update is then intended.
    if (QFileInfo::exists(QDir(target).absoluteFilePath("noshowfolderupdate.txt"))) return true;
    QString update = working_subfolder("update");
    if (!QFileInfo(update).isDir()) return false;
    // An existing file is replaced only when the source is strictly newer; equal times keep it.
    return copy_tree(target, update, true, false);
}

bool copy_built_in_user_files(const QString& folder) {
    if (!QFileInfo(built_in_user_files).isDir()) return true;
    QString target = folder.isEmpty() ? QDir::currentPath() : folder;
    return ensure_folder(target) && copy_tree(target, built_in_user_files, false, true);
}

bool startup_data_folder_check(bool offer_move) {
    const QString pointer = data_dir_pointer_file();
    QString chosen;   // empty: the working folder
    bool pointer_exists = QFileInfo::exists(pointer);
    restarted_after_move = false;

    // Either a pointer file or a "show" folder in the working folder marks an installation already
    // in use.
    if (!pointer_exists && !QDir::current().exists("show")) {
        // A first start of a new installation: the data goes to the documents folder.
        chosen = documents_data_folder();
        // A fresh account may have no documents folder yet; it is made so the data has a home.
        QDir().mkpath(QFileInfo(QDir::cleanPath(chosen)).absolutePath());
        // mkdir also gives false when the folder already exists; it then serves this run without
        // being seeded from "user" or recorded.
        bool created = QDir().mkdir(chosen);
        // The choice is recorded only after the whole copy succeeded, so a partial copy is never
        // written down as the data folder.
        if (created && QFileInfo(working_subfolder("user")).isDir() &&
            copy_tree(chosen, working_subfolder("user"), false, false))
            choose_data_dir(chosen);
        copy_update_folder(chosen);
    } else {
        QString text;
        // "EXE", like an unreadable pointer file, leaves chosen empty and so selects the working
        // folder.
        if (pointer_exists && read_pointer_file(pointer, text) && text != "EXE") {
            // An empty text also names the working folder, but chosen then becomes its absolute
            // path and takes the non-empty branch below.
            QFileInfo named(text.isEmpty() ? QDir::currentPath() : text);
            if (named.isDir()) {
                chosen = named.absoluteFilePath();
                copy_user_folder(chosen);
                copy_update_folder(chosen);
            }
        }
    }

    if (!chosen.isEmpty()) {
        QDir dir(chosen);
        // Second attempt for a first start whose mkdir failed above; a folder taken from the
        // pointer file was already found to exist.
        if (!dir.exists()) QDir().mkdir(dir.absolutePath());
        if (!dir.exists()) {
            prompts.critical("Can not start Corvane", "Corvane can not create the data folder.");
            return false;
        }
        set_data_folder(dir.absolutePath());
    } else {
        set_data_folder(QString());
        copy_user_folder(QDir::currentPath());
        copy_update_folder(QDir::currentPath());
    }

    // The data folder is settled: whatever the program carries itself and the folder lacks goes in.
    copy_built_in_user_files(data_path(QString()));

    if (check_data_folder_tree()) return true;

    QString folder = data_path(QString());
    if (folder.isEmpty()) folder = QDir::currentPath();
    // These texts are the message box's own to translate.
    const auto box_text = [](const char* text) { return QCoreApplication::translate("QMessageBox", text); };
    const QString title = box_text("Corvane Installation Check");
    // A move is offered only from the default location; a folder that was already relocated is
    // just reported.
    if (!offer_move || !data_dir_is_default()) {
        prompts.critical_abort(title, box_text("Corvane does not have permission to write to the data directory in %1.")
                                          .arg(folder));
    } else if (prompts.ask_yes_no(title, box_text("Corvane does not have permissions to write to the application folder in "
                                                  "%1. Would you like to move your data to your home directory?")
                                             .arg(folder))) {
        if (prompts.run_location_dialog()) {
            prompts.restart_program();
            restarted_after_move = true;
        }
    }
    // Even a finished move ends here with false, because the restarted process takes over;
    // data_folder_check_restarted tells that case apart.
    return false;
}

bool is_change_data_dir_option(const char* argument) {
    // The whole argument must match: "--Change-Data-Dir" does, "--change-data-dir=x" does not.
    return argument && QString::fromUtf8(argument).compare("--change-data-dir", Qt::CaseInsensitive) == 0;
}

void run_change_data_dir() {
    if (!data_dir_is_default()) return;
    prompts.run_location_dialog();
}

bool move_data_to_documents_folder() {
    MoveDataDir mover;
    QString destination = documents_data_folder();
    bool moved = false;
    QEventLoop loop;
    QObject::connect(&mover, &MoveDataDir::progressText, [](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    });
    // Queued delivery holds the ending signals until loop.exec() runs. A quit called earlier, from
    // within start(), would be lost and the loop would wait forever.
    QObject::connect(&mover, &MoveDataDir::finished, &loop, [&] {
        moved = true;
        loop.quit();
    }, Qt::QueuedConnection);
    QObject::connect(&mover, &MoveDataDir::finishedCancelled, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QObject::connect(&mover, &MoveDataDir::failed, &loop, [&](const QString& text) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        loop.quit();
    }, Qt::QueuedConnection);
    mover.start(destination);
    loop.exec();
    // After a cancel or a failure the recorded location stays as it was.
    if (moved) choose_data_dir(destination);
    return moved;
}
