// The drawing tests' main: a GUI application with one OpenGL 3.2 core context made current on an
// offscreen surface before any test runs.
#include "media/src/tests/gl_fixture.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QString why;
    if (!gl_environment().start(&why)) {
        std::fprintf(stderr, "The drawing tests need OpenGL 3.2: %s\n", why.toUtf8().constData());
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    gl_environment().stop();
    return result;
}
