// The application style sheet as the program applies it: up to the first zero byte, or none.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "console/shell/program_start.h"
#include "console/shell/tests/shell_test_application.h"

TEST(ApplicationStyleSheet, TakesTheTextUpToAZeroByteAndKeepsTheOldOneWhenMissing) {
    shell_test_application();
    QTemporaryDir dir;
    const QString path = dir.path() + "/corvane.qss";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("QPushButton { color: red; }\0QLabel { color: blue; }", 51));
    }
    EXPECT_TRUE(apply_application_style_sheet(path));
    EXPECT_EQ(qApp->styleSheet(), "QPushButton { color: red; }");

    EXPECT_FALSE(apply_application_style_sheet(dir.path() + "/missing.qss"));
    EXPECT_EQ(qApp->styleSheet(), "QPushButton { color: red; }");
    qApp->setStyleSheet(QString());
}
