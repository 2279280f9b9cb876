/*
 * Gives the player's windows and dialogs one icon and one title, through matching overloads for
 * widgets and for bare windows, and reports a fatal problem in a modal box dressed the same way.
 */
#include "media/src/stelmar_title.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

// Loaded once and kept to the end: never destroyed after the application object.
QIcon stelmar_icon() {
    static const QIcon* icon = new QIcon(":/img/Stelmar_icon.png");
    return *icon;
}

QString stelmar_product_name() { return QStringLiteral("Stelmar"); }

void set_stelmar_icon_and_title(QWidget* widget) {
    widget->setWindowIcon(stelmar_icon());
    widget->setWindowTitle(stelmar_product_name());
}

void set_stelmar_icon_and_title(QWindow* window) {
    window->setIcon(stelmar_icon());
    window->setTitle(stelmar_product_name());
}

void show_stelmar_failure(const QString& text) {
    const QString platform = QGuiApplication::platformName();
    // exec() waits until somebody closes the box; on these platforms nobody could, so the call
    // would block.
    if (platform == "offscreen" || platform == "minimal") return;
    QMessageBox box(QMessageBox::Critical, QString(), text);
    set_stelmar_icon_and_title(&box);
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.exec();
}
