/*
 * Builds the dialog that turns one movie into a VZF file and keeps its controls in step with the
 * conversion. The constructor creates the widgets, the sender and the worker that reports through
 * it. A click on Convert locks the inputs and hands the file name and size to the worker by
 * signal. Its reports come back through the sender to the status, error and progress slots, which
 * add lines to the message label and move the bar. The final progress report swaps the buttons for
 * Done.
 */
#include "console/media/convert_vzf_dialog.h"

#include "media/library/conversion_worker_thread.h"
#include "media/src/thread_status_sender.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMetaType>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

ConvertVZFDialog::ConvertVZFDialog(QWidget* parent, const QString& converter)
    : QDialog(parent), sender_(std::make_unique<ThreadStatusSender>()) {
    // Reports cross from the conversion thread as queued calls.
    qRegisterMetaType<size_t>("size_t");
    if (objectName().isEmpty()) setObjectName(QStringLiteral("ConvertVZFDialog"));
    resize(400, 145);
    setWindowIcon(QIcon(QStringLiteral(":/images/corvane3.ico")));
    setWindowTitle(QStringLiteral("Creating VZF File"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    inputWidget = new QWidget(this);
    inputWidget->setObjectName(QStringLiteral("inputWidget"));
    auto* input_layout = new QVBoxLayout(inputWidget);
    input_layout->setObjectName(QStringLiteral("verticalLayout_2"));
    input_layout->setSpacing(0);
    input_layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QWidget(inputWidget);
    row->setObjectName(QStringLiteral("widget"));
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setObjectName(QStringLiteral("horizontalLayout"));
    row_layout->setContentsMargins(0, 0, 0, 0);
    auto* width_label = new QLabel(QStringLiteral("Width"), row);
    width_label->setObjectName(QStringLiteral("widthLabel"));
    // This text is set before textChanged is connected, so setWidth does not run for it; it has to
    // match the 20 that width_ starts with. The height field works the same way.
    widthEdit = new QLineEdit(QStringLiteral("20"), row);
    widthEdit->setObjectName(QStringLiteral("widthEdit"));
    auto* height_label = new QLabel(QStringLiteral("Height"), row);
    height_label->setObjectName(QStringLiteral("heightLabel"));
    heightEdit = new QLineEdit(QStringLiteral("20"), row);
    heightEdit->setObjectName(QStringLiteral("heightEdit"));
    heightEdit->setMaxLength(3);
    heightEdit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    row_layout->addWidget(width_label);
    row_layout->addWidget(widthEdit);
    row_layout->addWidget(height_label);
    row_layout->addWidget(heightEdit);
    row_layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    input_layout->addWidget(row);
    layout->addWidget(inputWidget);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setEnabled(false);
    progressBar->setValue(0);
    layout->addWidget(progressBar);
    messageBox = new QLabel(this);
    messageBox->setObjectName(QStringLiteral("messageBox"));
    messageBox->setEnabled(false);
    messageBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    messageBox->setFrameShape(QFrame::StyledPanel);
    // Plain text shows a message as it was written; with automatic detection a line holding angle
    // brackets could be rendered as markup.
    messageBox->setTextFormat(Qt::PlainText);
    messageBox->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignTop);
    messageBox->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(messageBox);
    buttonBox = new QDialogButtonBox(Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setStandardButtons(QDialogButtonBox::Cancel);
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(widthEdit, &QLineEdit::textChanged, this, &ConvertVZFDialog::setWidth);
    connect(heightEdit, &QLineEdit::textChanged, this, &ConvertVZFDialog::setHeight);
    QMetaObject::connectSlotsByName(this);

    worker_ = std::make_unique<ConversionWorkerThread>(sender_.get(), converter);
    connect(sender_.get(), &ThreadStatusSender::progressSignal, this, &ConvertVZFDialog::progress);
    connect(sender_.get(), &ThreadStatusSender::errorSignal, this, &ConvertVZFDialog::error);
    connect(sender_.get(), &ThreadStatusSender::statusSignal, this, &ConvertVZFDialog::status);
    // The action role neither accepts nor rejects the dialog, so it stays open while the
    // conversion runs.
    convertButton = buttonBox->addButton(QStringLiteral("Convert"), QDialogButtonBox::ActionRole);
    connect(convertButton, &QPushButton::clicked, this, &ConvertVZFDialog::goConvert);
}

// The worker ends (and a running conversion stops) before the sender it reports to goes.
ConvertVZFDialog::~ConvertVZFDialog() { worker_.reset(); }

void ConvertVZFDialog::setFileName(QString f) {
    setWindowTitle(QStringLiteral("Convert to VZF : %1").arg(f));
    file_name_ = f;
}

// Text that is no whole number, such as the empty field while the operator retypes, leaves the
// last good width in place. Typing "64" stores 6, then 64.
void ConvertVZFDialog::setWidth(QString w) {
    bool ok = false;
    const int v = w.toInt(&ok, 10);
    if (ok) width_ = v;
}

void ConvertVZFDialog::setHeight(QString h) {
    bool ok = false;
    const int v = h.toInt(&ok, 10);
    if (ok) height_ = v;
}

// Switches between entering values and converting. Either way the bar returns to 0, and the button
// is tested because progress removes it after the last report.
void ConvertVZFDialog::inputsOn(bool e) {
    inputWidget->setEnabled(e);
    if (convertButton) convertButton->setEnabled(e);
    progressBar->setValue(0);
    progressBar->setEnabled(!e);
    messageBox->setEnabled(!e);
}

// The inputs are locked before the signal goes out, so a second click cannot start another
// conversion meanwhile.
void ConvertVZFDialog::goConvert() {
    inputsOn(false);
    emit worker_->convertToVZFSignal(VZFConvertInfo{file_name_, width_, height_});
}

void ConvertVZFDialog::status(QString message) { messageBox->setText(messageBox->text() + "\n" + message); }

// An error only adds a line. The inputs come back through a progress report whose total is 0.
void ConvertVZFDialog::error(QString message) { messageBox->setText(messageBox->text() + "\nERROR:" + message); }

// A report of 3 of 12 sets the bar to 25. A total of 0 with another count unlocks the inputs for a
// new try, and count equal to total finishes the dialog.
void ConvertVZFDialog::progress(size_t count, size_t total, QString message) {
    const bool last = count == total;
    // The message of an intermediate report is not shown.
    if (last) messageBox->setText(messageBox->text() + "\n" + message);
    if (total != 0)
        progressBar->setValue(int(count * 100 / total));
    else
        inputsOn(true);
    if (!last) return;
    progressBar->setValue(100);
    messageBox->setEnabled(false);
    if (convertButton) {
        convertButton->deleteLater();
        // The deletion waits for the event loop, so the pointer is cleared now and inputsOn skips
        // the button from here on.
        convertButton = nullptr;
    }
    buttonBox->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    // removeButton takes the button out of the box without deleting it and leaves it without a
    // parent, so it has to be deleted here.
    if (QPushButton* cancel = buttonBox->button(QDialogButtonBox::Cancel)) buttonBox->removeButton(cancel), cancel->deleteLater();
}
