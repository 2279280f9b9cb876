// The drawing tests' main: a GUI application with one OpenGL 3.2 core context made current on an
// offscreen surface before any test runs.
#include "media/src/tests/gl_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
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
    // A player started in a data folder without the basic media offers them in a modal box: the
    // drawing tests answer Skip, as an operator with no use for them would.
    QTimer skip_offer;
    skip_offer.setInterval(20);
    QObject::connect(&skip_offer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !(box->text().contains("basic media file(s) missing") || box->text().contains("any media installed")))
            return;
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::RejectRole) return button->click();
    });
    skip_offer.start();
    const int result = RUN_ALL_TESTS();
    gl_environment().stop();
    return result;
}
