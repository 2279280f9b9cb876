/*
 * Shows a dialog that converts one file to VZF at a chosen width and height, with the work done on
 * a second thread. goConvert() sends the request by a queued signal, and reports return through
 * statusSender_ to status(), error() and progress(), which update the widgets. A report whose
 * count equals its total ends the run and swaps the buttons for Done. setFileName() must come
 * before Convert is pressed, as the request copies the name then.
 */
#include "media/library/convert_vzf_dialog.h"

#include "media/library/format_conversion.h"
#include "media/src/thread_status_sender.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

ConversionWorkerThread::ConversionWorkerThread(IStatusReceiver* receiver, const QString& converterProgram)
    : conversion_(std::make_shared<FormatConversion>(receiver, converterProgram)) {
    // The request crosses threads in a queued connection, which needs its type registered.
    qRegisterMetaType<VZFConvertInfo>("VZFConvertInfo");
    // A plain QObject that serves only as the connection's context: because it lives on thread_,
    // the lambda runs there. The lambda holds its own share of the conversion, so the object lasts
    // through a running call.
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(this, &ConversionWorkerThread::convertToVZFSignal, worker_,
            [conversion = conversion_](const VZFConvertInfo& info) { conversion->convertToVZF(info); }, Qt::QueuedConnection);
    thread_.setObjectName(QStringLiteral("vzf_convert"));
    thread_.start(QThread::LowPriority);
}

ConversionWorkerThread::~ConversionWorkerThread() {
    // A running converter is stopped; the queued conversions after it are not started.
    disconnect(this, nullptr, worker_, nullptr);
    conversion_->stop();
    // quit() takes effect only once the running conversion has returned to the event loop, which
    // is why stop() comes first. The wait is needed because destroying a QThread that still runs
    // ends the program.
    thread_.quit();
    thread_.wait();
}

ConvertVZFDialog::ConvertVZFDialog(QWidget* parent, const QString& converterProgram)
    : QDialog(parent), statusSender_(std::make_unique<ThreadStatusSender>()) {
    if (objectName().isEmpty()) setObjectName(QStringLiteral("ConvertVZFDialog"));
    resize(400, 145);
    setWindowIcon(QIcon(QStringLiteral(":/images/corvane3.ico")));
    setWindowTitle(QStringLiteral("Creating VZF File"));
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    inputWidget_ = new QWidget(this);
    inputWidget_->setObjectName(QStringLiteral("inputWidget"));
    auto* verticalLayout2 = new QVBoxLayout(inputWidget_);
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout2->setSpacing(0);
    verticalLayout2->setContentsMargins(0, 0, 0, 0);
    auto* widget = new QWidget(inputWidget_);
    widget->setObjectName(QStringLiteral("widget"));
    auto* horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    auto* widthLabel = new QLabel(QStringLiteral("Width"), widget);
    widthLabel->setObjectName(QStringLiteral("widthLabel"));
    // textChanged is connected further down, so this text does not reach width_. A new starting
    // number has to be given to the member as well; the same goes for the height.
    widthEdit_ = new QLineEdit(QStringLiteral("20"), widget);
    widthEdit_->setObjectName(QStringLiteral("widthEdit"));
    auto* heightLabel = new QLabel(QStringLiteral("Height"), widget);
    heightLabel->setObjectName(QStringLiteral("heightLabel"));
    heightEdit_ = new QLineEdit(QStringLiteral("20"), widget);
    heightEdit_->setObjectName(QStringLiteral("heightEdit"));
    heightEdit_->setMaxLength(3);
    heightEdit_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    horizontalLayout->addWidget(widthLabel);
    horizontalLayout->addWidget(widthEdit_);
    horizontalLayout->addWidget(heightLabel);
    horizontalLayout->addWidget(heightEdit_);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout2->addWidget(widget);
    verticalLayout->addWidget(inputWidget_);
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setEnabled(false);
    progressBar_->setValue(0);
    verticalLayout->addWidget(progressBar_);
    messageBox_ = new QLabel(this);
    messageBox_->setObjectName(QStringLiteral("messageBox"));
    messageBox_->setEnabled(false);
    messageBox_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    messageBox_->setFrameShape(QFrame::StyledPanel);
    messageBox_->setTextFormat(Qt::PlainText);
    messageBox_->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    messageBox_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    verticalLayout->addWidget(messageBox_);
    buttonBox_ = new QDialogButtonBox(Qt::Horizontal, this);
    buttonBox_->setObjectName(QStringLiteral("buttonBox"));
    buttonBox_->setStandardButtons(QDialogButtonBox::Cancel);
    verticalLayout->addWidget(buttonBox_);
    connect(buttonBox_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(widthEdit_, &QLineEdit::textChanged, this, &ConvertVZFDialog::setWidth);
    connect(heightEdit_, &QLineEdit::textChanged, this, &ConvertVZFDialog::setHeight);

    worker_ = std::make_unique<ConversionWorkerThread>(statusSender_.get(), converterProgram);
    // These slots touch widgets. The default connection type queues signals sent from the worker's
    // thread, so the slots run on the dialog's own thread.
    connect(statusSender_.get(), &ThreadStatusSender::progressSignal, this, &ConvertVZFDialog::progress);
    connect(statusSender_.get(), &ThreadStatusSender::errorSignal, this, &ConvertVZFDialog::error);
    connect(statusSender_.get(), &ThreadStatusSender::statusSignal, this, &ConvertVZFDialog::status);
    convertButton_ = buttonBox_->addButton(QStringLiteral("Convert"), QDialogButtonBox::ActionRole);
    connect(convertButton_, &QPushButton::clicked, this, &ConvertVZFDialog::goConvert);
}

// The worker goes first: its thread may still report to the sender.
ConvertVZFDialog::~ConvertVZFDialog() { worker_.reset(); }

void ConvertVZFDialog::setFileName(const QString& f) {
    setWindowTitle(QStringLiteral("Convert to VZF : %1").arg(f));
    fileName_ = f;
}

// Runs at each edit; text that is not a number leaves the last good value. Typing 4, 5, x gives 4,
// then 45, and stays at 45.
void ConvertVZFDialog::setWidth(const QString& w) {
    bool ok = false;
    const int v = w.toInt(&ok, 10);
    if (ok) width_ = v;
}

void ConvertVZFDialog::setHeight(const QString& h) {
    bool ok = false;
    const int v = h.toInt(&ok, 10);
    if (ok) height_ = v;
}

// Switches between entry and running: the bar and message area are enabled when the inputs are
// not, and the bar goes back to 0 either way. The button is tested because progress() removes it
// at the end.
void ConvertVZFDialog::enableInputs(bool on) {
    inputWidget_->setEnabled(on);
    if (convertButton_) convertButton_->setEnabled(on);
    progressBar_->setValue(0);
    progressBar_->setEnabled(!on);
    messageBox_->setEnabled(!on);
}

void ConvertVZFDialog::goConvert() {
    // Disabled before the signal goes out, so a second click cannot queue the same job again.
    enableInputs(false);
    emit worker_->convertToVZFSignal(VZFConvertInfo{fileName_, width_, height_});
}

void ConvertVZFDialog::status(const QString& message) { messageBox_->setText(messageBox_->text() + "\n" + message); }

void ConvertVZFDialog::error(const QString& message) {
    messageBox_->setText(messageBox_->text() + "\nERROR:" + message);
}

void ConvertVZFDialog::progress(size_t count, size_t total, const QString& message) {
    if (count == total) messageBox_->setText(messageBox_->text() + "\n" + message);
    // Multiplies first, because count / total in whole numbers would give 0 until the end: 30 of
    // 120 gives 25. A total of 0 has no percentage and enables the inputs again instead.
    if (total != 0)
        progressBar_->setValue(int(count * 100 / total));
    else
        enableInputs(true);
    if (count != total) return;
    progressBar_->setValue(100);
    messageBox_->setEnabled(false);
    if (convertButton_) {
        // removeButton() takes the button out of the box without deleting it, so that is done
        // separately. The null pointer then tells enableInputs() that it is gone.
        buttonBox_->removeButton(convertButton_);
        convertButton_->deleteLater();
        convertButton_ = nullptr;
    }
    if (QPushButton* cancel = buttonBox_->button(QDialogButtonBox::Cancel)) {
        buttonBox_->removeButton(cancel);
        cancel->deleteLater();
    }
    // The lookup by name keeps a repeated final report from adding a second Done button. Its
    // AcceptRole reaches accept() through the box's accepted signal.
    if (!buttonBox_->findChild<QPushButton*>(QStringLiteral("doneButton"))) {
        QPushButton* done = buttonBox_->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
        done->setObjectName(QStringLiteral("doneButton"));
    }
}
