/*
 * Builds a question box from two labels, a spacer and a button row, and turns the pressed button
 * into signals and a dialog result. The button flags and the two custom texts are the state behind
 * the row; changing one of them rebuilds the whole row through layoutButtons. The progress box
 * reuses this column, slips a bar into it and reports a rejection as a cancellation.
 */
#include "console/shell/cv_message_box.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

#include "console/shell/console_style.h"
#include "console/windows/colour_schemes.h"
#include "core/input/setup_options.h"

namespace {
constexpr uint32_t option_confirmation_requests = 45;
constexpr uint32_t confirm_default_yes = 2;
constexpr const char* flag_property = "cvButtonFlag";

// The closing semicolon lets the results be strung together in one style sheet rule, as in "color:
// rgb(255, 0, 0);".
QString rgb_property(const char* name, const QColor& c) {
    return QStringLiteral("%1: rgb(%2, %3, %4);").arg(QLatin1String(name)).arg(c.red()).arg(c.green()).arg(c.blue());
}
}  // namespace

CvMessageBox::CvMessageBox(QWidget* parent) : CvDialog(message_box_window_id, parent) {
    buildLayout();
    setButtons(ButtonOk | ButtonCancel);
}

CvMessageBox::CvMessageBox(const QString& title, int buttons, QWidget* parent)
    : CvDialog(message_box_window_id, parent) {
    buildLayout();
    setWindowTitle(title);
    setButtons(buttons);
}

void CvMessageBox::buildLayout() {
    setStyle(console_style());
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(6, 3, 6, 6);
    main_ = new QLabel(this);
    main_->setAutoFillBackground(true);
    main_->setMargin(3);
    main_->setMinimumHeight(30);
    main_->setAlignment(Qt::AlignCenter);
    main_->setTextFormat(Qt::AutoText);
    informative_ = new QLabel(this);
    informative_->setAutoFillBackground(true);
    informative_->setMargin(3);
    informative_->setTextFormat(Qt::AutoText);
    informative_->hide();
    auto* spacer = new QWidget(this);
    spacer->setMinimumSize(1, 20);
    buttonBox_ = new QDialogButtonBox(Qt::Horizontal, this);
    buttonBox_->setCenterButtons(true);
    connect(buttonBox_, &QDialogButtonBox::clicked, this, &CvMessageBox::buttonPressed);
    layout_->addWidget(main_);
    layout_->addWidget(informative_);
    layout_->addWidget(spacer);
    layout_->addWidget(buttonBox_);
    buttonBox_->setFocus();
    updateColours();
}

void CvMessageBox::updateColours() {
    // The scheme's colours are copied into the style sheets as numbers, so this must run again
    // after a scheme change; colourSchemeChanged does that.
    const QString background = rgb_property("background-color", QColor(QRgb(scheme_window_background)));
    const QString text = rgb_property("color", QColor(QRgb(scheme_text_colour)));
    main_->setStyleSheet("QLabel {" + background + text + "font-weight: bold;}");
    informative_->setStyleSheet("QLabel {" + background + text + "}");
    update();
}

QString CvMessageBox::text() const { return main_->text(); }
QString CvMessageBox::informativeText() const { return informative_->text(); }

QAbstractButton* CvMessageBox::button(Button which) const {
    for (QAbstractButton* b : buttonBox_->buttons())
        if (b->property(flag_property).toInt() == which) return b;
    return nullptr;
}

void CvMessageBox::layoutButtons() {
    // Clearing deletes the old buttons, so a pointer from button() does not outlive a change of
    // flags or texts.
    buttonBox_->clear();
    // With the option at 2, Yes and Ok are made the default; with any other value Cancel is. No
    // never is.
    const bool default_yes = setup_value(option_confirmation_requests) == confirm_default_yes;
    auto add = [&](Button flag, QPushButton* b, bool is_default) {
        b->setProperty(flag_property, int(flag));
        // An auto-default button would become the default on gaining focus and override the choice
        // made here.
        b->setAutoDefault(false);
        b->setDefault(is_default);
    };
    if (flags_ & ButtonCancel) add(ButtonCancel, buttonBox_->addButton(QDialogButtonBox::Cancel), !default_yes);
    if (flags_ & ButtonNo) add(ButtonNo, buttonBox_->addButton(noText_, QDialogButtonBox::NoRole), false);
    if (flags_ & ButtonYes) add(ButtonYes, buttonBox_->addButton(QDialogButtonBox::Yes), default_yes);
    if (flags_ & ButtonOk) add(ButtonOk, buttonBox_->addButton(okText_, QDialogButtonBox::AcceptRole), default_yes);
    adjustSize();
}

void CvMessageBox::buttonPressed(QAbstractButton* button) {
    switch (buttonBox_->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
    case QDialogButtonBox::YesRole:
        // The signals go out before accept() or reject(), so directly connected receivers still
        // find the box open and can read it.
        emit okYesPressed();
        emit dismissed(true);
        accept();
        break;
    case QDialogButtonBox::NoRole:
        emit noPressed();
        emit dismissed(false);
        reject();
        break;
    default:
        // Cancel lands here: it sends dismissed(false) without noPressed, which lets a receiver
        // tell it from No.
        emit dismissed(false);
        reject();
        break;
    }
}

void CvMessageBox::setNoText(const QString& no) {
    if (no == noText_) return;
    noText_ = no;
    layoutButtons();
}

void CvMessageBox::setOkText(const QString& ok) {
    if (ok == okText_) return;
    okText_ = ok;
    layoutButtons();
}

void CvMessageBox::setText(const QString& qMain) {
    if (qMain == main_->text()) return;
    main_->setText(qMain);
    main_->adjustSize();
    adjustSize();
}

void CvMessageBox::setInformativeText(const QString& text) {
    if (text == informative_->text()) return;
    informative_->setText(text);
    informative_->setVisible(!text.isEmpty());
    informative_->adjustSize();
    adjustSize();
}

void CvMessageBox::setButtons(Buttons buttons) {
    flags_ = buttons;
    layoutButtons();
}

void CvProgressBox::insertWidget(int index, QWidget* widget) {
    boxLayout()->insertWidget(index, widget);
    adjustSize();
}

CvProgressBox::CvProgressBox(const QString& title, int minimum, int maximum, QWidget* parent)
    : CvMessageBox(parent) {
    setWindowTitle(title);
    setButtons(ButtonCancel);
    bar_ = new QProgressBar(this);
    bar_->setRange(minimum, maximum);
    // The main text is at 0 and the informative text at 1, so 2 puts the bar above the spacer.
    insertWidget(2, bar_);
    // Set before the box is shown, since changing window flags hides a visible widget.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

void CvProgressBox::setMaximum(int m) { bar_->setMaximum(m); }
void CvProgressBox::setMinimum(int m) { bar_->setMinimum(m); }

void CvProgressBox::setValue(int v) {
    bar_->setValue(v);
    // Only the exact maximum closes the box: with a range of 0 to 100, 99 keeps it and 100 deletes
    // it. This path bypasses reject(), so canceled is not sent.
    if (v == bar_->maximum() && autoClose_) deleteLater();
}

void CvProgressBox::reject() {
    // Reached from the Cancel button, the close box, the CLOSE key and an outside hide alike.
    emit canceled();
    CvMessageBox::reject();
}

void show_box_without_blocking(QDialog* box) {
    if (!box) return;
    box->show();
    box->raise();
    box->activateWindow();
    box->setFocus();
}
