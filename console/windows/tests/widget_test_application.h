#pragma once
// One QApplication for the widget tests of this folder (offscreen, set by the test registration),
// with Liberation Sans at a fixed pixel size so text lands on the same pixels everywhere.
#include <QApplication>
#include <QFont>

inline QApplication& widget_test_application() {
    static int argc = 1;
    static char name[] = "corvane_console_windows_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        auto* app = new QApplication(argc, argv);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        QApplication::setFont(font);
        return app;
    }();
    return *application;
}
