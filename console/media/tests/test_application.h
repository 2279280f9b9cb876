#pragma once
// The one application object of the media tests (the media thread's event loop and Qt Network
// need one, the Capture link's live images need pixmaps): a QGuiApplication, made on first use and
// kept to the end of the program.
#include <QGuiApplication>

inline void ensure_test_application() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "corvane_console_media_tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}
