/*
 * Sets Qt's application-wide attributes and loads the style sheet from a file; the style sheet
 * goes through qApp, so unlike the attributes it can be applied only once the application object
 * exists.
 */
#include "console/shell/program_start.h"

#include <QApplication>
#include <QFile>

void set_application_attributes() {
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
}

bool apply_application_style_sheet(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    QByteArray bytes = file.readAll();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    qApp->setStyleSheet(QString::fromLatin1(bytes));
    return true;
}
