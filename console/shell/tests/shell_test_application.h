#pragma once
// One QApplication for the shell's widget tests (offscreen, set by the test registration).
#include <QApplication>

inline QApplication& shell_test_application() {
    static int argc = 1;
    static char name[] = "corvane_console_shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}
