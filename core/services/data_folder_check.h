#pragma once
// The data-folder check the program runs before anything else starts, and the option
// "--change-data-dir" that moves the data to the user's documents folder.
#include <QString>

// How the check talks to the operator. The window framework installs message boxes and the
// data-folder location dialog; without them the texts go to standard error and nothing is moved.
struct DataFolderPrompts {
    // A critical message with one button.
    void (*critical)(const QString& title, const QString& text) = nullptr;
    // A Yes/No question; true for Yes.
    bool (*ask_yes_no)(const QString& title, const QString& text) = nullptr;
    // The data-folder location dialog, modal; true when a move finished.
    bool (*run_location_dialog)() = nullptr;
    // Starts the program again, detached, without arguments.
    void (*restart_program)() = nullptr;
    // A critical message whose one button is Abort (the data folder cannot be written).
    void (*critical_abort)(const QString& title, const QString& text) = nullptr;
};
void set_data_folder_prompts(const DataFolderPrompts& prompts);   // null members keep the defaults
void reset_data_folder_prompts();

// Settles where the data folder is and that it can be written. True: the console may start.
// False: the program must end with exit code 0 (a message was given). Without offer_move an
// unwritable folder is only reported, never offered a move (the visualiser's start).
bool startup_data_folder_check(bool offer_move = true);
// True when the last check ended because the data was moved and the program started itself
// again: this run then ends with data_folder_exit_code, its work done.
bool data_folder_check_restarted();
// Fill a data folder from the working folder's "user" folder, never replacing a file.
bool copy_user_folder(const QString& folder);
// The user files compiled into the program (the inbuilt FX waves under show/fx and the head
// library under show/heads), laid out as the "user" folder is; they exist only once the program
// has registered its resources.
inline constexpr const char* built_in_user_files = ":/user";
// Fills a data folder from them, never replacing a file; true also when the program has none.
bool copy_built_in_user_files(const QString& folder);
// Brings newer files of the working folder's "update" folder into folder, unless the marker
// "noshowfolderupdate.txt" is there.
bool copy_update_folder(const QString& folder);
// True when the program's first argument asks for the data-folder move (any case).
bool is_change_data_dir_option(const char* argument);
// The move dialog, only while the data still lives in the working folder. The program then ends
// with exit code 0 without starting the console.
void run_change_data_dir();
constexpr int data_folder_exit_code = 0;

// The stand-in for the location dialog where no window exists: moves the data to the documents
// folder on the worker and records it when the move finished.
bool move_data_to_documents_folder();
