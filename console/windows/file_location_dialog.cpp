/*
 * Has the operator tick a box and confirm before the data is moved to the documents folder, then
 * runs the move and shows its progress. doMove creates a worker whose signals drive the bar and
 * label and end in finishMove, failMove or a plain reject. The worker pointer doubles as the
 * running flag: while it is set, a second start is refused, and Cancel, Escape and the window's
 * close button ask the worker to stop instead of closing the dialog. Once finishMove has recorded
 * the new folder, it may shut the console down for a restart.
 */
#include "console/windows/file_location_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/input/core_startup.h"
#include "core/services/data_paths.h"
#include "core/services/move_data_dir.h"

namespace {

constexpr uint32_t shutdown_quit = 1;
constexpr uint32_t shutdown_detail_data_folder = 3;

QLabel* make_label(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    // Rich text because the texts carry paragraph tags; the vertical policy lets a wrapped label
    // grow to its full height.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    return label;
}

}  // namespace

FileLocationDialog::FileLocationDialog(QWidget* parent) : QDialog(parent) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("FileLocationDialog"));
    resize(424, 224);
    setModal(true);
    // The system's general font size; a font given in pixels has no point size.
    const QFont general = QApplication::font();
    if (general.pointSize() > 0)
        setStyleSheet(QStringLiteral("font-size: %1pt;").arg(general.pointSize()));
    else
        setStyleSheet(QStringLiteral("font-size: %1px;").arg(general.pixelSize()));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    label = make_label(this, "label");
    restartWarningLabel = make_label(this, "restartWarningLabel");
    confirmBox = new QCheckBox(this);
    confirmBox->setObjectName(QStringLiteral("confirmBox"));
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    // With minimum and maximum both 0 the bar shows a busy indicator until progressMax brings a
    // real total.
    progressBar->setMaximum(0);
    progressBar->setValue(-1);
    progressBar->setTextVisible(false);
    progressBar->hide();
    progressLabel = new QLabel(this);
    progressLabel->setObjectName(QStringLiteral("progressLabel"));
    progressLabel->hide();
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(restartWarningLabel),
                       static_cast<QWidget*>(confirmBox), static_cast<QWidget*>(progressBar),
                       static_cast<QWidget*>(progressLabel), static_cast<QWidget*>(buttonBox)})
        layout->addWidget(w);
    setTexts();
    // Must follow setTexts, which writes its own caption to the same box.
    confirmBox->setText(tr("Move show data to ") + documents_data_folder());

    connect(confirmBox, &QCheckBox::toggled, this, &FileLocationDialog::setRestart);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &FileLocationDialog::doMove);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &FileLocationDialog::doCancel);
    // Ok starts disabled; ticking the box calls setRestart with true, so restart follows the tick.
    setRestart(false);
}

FileLocationDialog::~FileLocationDialog() {
    // A move still running is asked to stop; the worker's destructor waits for its thread.
    if (worker) worker->cancel();
}

void FileLocationDialog::setTexts() {
    setWindowTitle(tr("Corvane Files Location"));
    label->setText(tr("<p>Older installations of Corvane stored show and other user data files in the Application "
                      "folder. Windows and OSX now make it difficult for users to access the Application folder.</p>"
                      "<p>This data can now be stored in the User Documents folder which is fully accessible.</p>"));
    restartWarningLabel->setText(tr("Corvane will need to restart in order for changes to take effect."));
    confirmBox->setText(tr("Move show data to Documents/Corvane folder"));
    progressBar->setFormat(QString());
    progressLabel->setText(tr("Copying files..."));
}

void FileLocationDialog::setRestart(bool r) {
    restart = r;
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(r);
}

bool FileLocationDialog::askRestart() {
    return QMessageBox::question(this, tr("Restart software?"),
                                 tr("Corvane needs to reset to change it's file locations, restart now?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void FileLocationDialog::doMove() {
    // Nothing starts without the tick, when the data folder is no longer the default one, or while
    // a worker exists, so a second press cannot run two moves.
    if (!confirmBox->isChecked() || !data_dir_is_default() || worker) return;
    newFolder = documents_data_folder();
    if (restart && !askRestart()) return;
    progressBar->show();
    progressLabel->show();
    // failMove does not enable these again, so after a failure Cancel is the way out.
    confirmBox->setEnabled(false);
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    worker = std::make_unique<MoveDataDir>();
    // The connections are made before start so that no early signal is missed.
    connect(worker.get(), &MoveDataDir::progressText, progressLabel, &QLabel::setText);
    connect(worker.get(), &MoveDataDir::progressMax, progressBar, &QProgressBar::setMaximum);
    connect(worker.get(), &MoveDataDir::progress, progressBar, &QProgressBar::setValue);
    connect(worker.get(), &MoveDataDir::finished, this, &FileLocationDialog::finishMove);
    connect(worker.get(), &MoveDataDir::finishedCancelled, this, &QDialog::reject);
    connect(worker.get(), &MoveDataDir::failed, this, &FileLocationDialog::failMove);
    worker->start(newFolder);
}

void FileLocationDialog::finishMove() {
    // The folder is recorded only now, after the worker has reported its end, so a failed or
    // cancelled move does not change the recorded location.
    if (!choose_data_dir(newFolder)) {
        // The data has moved but the pointer still names the old place: say so and restart nothing.
        progressLabel->setText(tr("The new data folder could not be recorded in %1").arg(data_dir_pointer_file()));
        worker.reset();   // its thread has ended; Cancel now closes the dialog
        return;
    }
    // accept does not itself return from exec: the event loop ends after this handler, so finished
    // is set before run_file_location_dialog asks for the outcome.
    accept();
    finished = true;
    // A dialog without a parent, as in run_file_location_dialog, shuts nothing down; its caller
    // learns the outcome from the return value. shutdown_reset is set before the shutdown begins.
    if (parentWidget() && restart) {
        shutdown_reset = true;
        shutdown_console(shutdown_quit, shutdown_detail_data_folder);
    }
}

// A move that left something behind keeps the old pointer: the operator reads why, then closes.
void FileLocationDialog::failMove(const QString& text) {
    progressLabel->setText(text);
    worker.reset();
}

void FileLocationDialog::doCancel() {
    if (worker)
        worker->cancel();
    else
        reject();
}

void FileLocationDialog::closeEvent(QCloseEvent* event) {
    // The close itself is refused; doCancel either rejects the dialog or leaves that to the
    // worker's finishedCancelled signal.
    event->ignore();
    doCancel();
}

// Escape would reject at once, even while the move runs; it goes through Cancel instead.
void FileLocationDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        doCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FileLocationDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) setTexts();
    QDialog::changeEvent(event);
}

bool run_file_location_dialog() {
    FileLocationDialog dialog;
    dialog.exec();
    return dialog.moveFinished();
}
