/*
 * Lets a test get past code that blocks in a modal dialog: answers are queued beforehand in one
 * static list, and a timer applies them from the dialog's own event loop. Separate helpers return
 * file contents and program output as strings.
 */
#include "reports/tests/report_test_tools.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <functional>

namespace {

QList<std::function<bool(QWidget*)>>& answers() {
    static QList<std::function<bool(QWidget*)>> list;
    return list;
}

void answer_next() {
    // Polls every 20 ms until the list is empty; an answer that returns false stays in front and
    // is tried again.
    QTimer::singleShot(20, [] {
        if (answers().isEmpty()) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && answers().first()(modal)) answers().removeFirst();
        if (!answers().isEmpty()) answer_next();
    });
}

void queue(std::function<bool(QWidget*)> answer) {
    answers().push_back(std::move(answer));
    // Only the first entry starts the timer; later ones join the chain already running.
    if (answers().size() == 1) answer_next();
}

}  // namespace

void answer_file_dialog(const QString& path) {
    queue([path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) return false;
        if (!path.isEmpty()) {
            dialog->selectFile(path);
            // The dialog may still be filling in its suggestion: the name field says what is chosen.
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(path);
        }
        // QFileDialog makes accept() protected, QDialog has it public.
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
}

void answer_message_box(QString* text, QString* title) {
    // Writes through the caller's pointers once the box is up, so the strings must outlive that
    // moment.
    queue([text, title](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) return false;
        *text = box->text();
        if (title) *title = box->windowTitle();
        box->accept();
        return true;
    });
}

std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

std::string run_tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Running past 20 seconds also gives an empty string; the exit code is not considered.
    if (!process.waitForFinished(20000)) return std::string();
    return process.readAllStandardOutput().toStdString();
}
