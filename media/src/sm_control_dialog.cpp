/*
 * Builds the window's widgets in code and redraws the heart from a one-second timer. dmxReceived
 * leaves its finding in state_ between ticks; timerEvent draws from it and sets it back to no_dmx,
 * so a tick shows what came since the one before. Information text and status messages share the
 * status bar without touching that state.
 */
#include "media/src/sm_control_dialog.h"

#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimerEvent>
#include <QVBoxLayout>

SmControlDialog::SmControlDialog(QWidget* parent)
    : QDialog(parent), logo_(new QLabel(this)), menu_bar_(new QMenuBar(this)), status_bar_(new QStatusBar(this)),
      info_(new QLabel(status_bar_)), heart_(new QLabel(status_bar_)), small_heart_(":/img/small_heart_16.png"),
      small_heart_changed_(":/img/small_heart_16g.png"), big_heart_(":/img/big_heart_16.png"),
      big_heart_changed_(":/img/big_heart_16g.png") {
    if (objectName().isEmpty()) setObjectName("SmControlDialog");
    resize(320, 240);
    setWindowTitle(tr("Dialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout_2");
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menu_bar_);
    logo_->setObjectName("label");
    logo_->setAlignment(Qt::AlignCenter);
    logo_->setStyleSheet("QLabel { background-color : black; }");
    logo_->setPixmap(QPixmap(":/img/Stelmar_200x58_green.png"));
    layout->addWidget(logo_);
    status_bar_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    status_bar_->setSizeGripEnabled(false);
    status_bar_->addWidget(info_);
    heart_->setAlignment(Qt::AlignCenter);
    // A permanent widget stays visible while showMessage hides info_, which addWidget put on the
    // normal side.
    status_bar_->addPermanentWidget(heart_);
    layout->addWidget(status_bar_);
    // Taken before showStatus can change the bar, so that the first colours can be restored after
    // an error.
    normal_palette_ = status_bar_->palette();
    error_palette_ = normal_palette_;
    error_palette_.setColor(QPalette::All, QPalette::WindowText, Qt::red);
    startTimer(1000);
}

void SmControlDialog::setInfoText(const QString& text) { info_->setText(text); }

void SmControlDialog::showStatus(const QString& text, bool error) {
    status_bar_->setPalette(error ? error_palette_ : normal_palette_);
    if (text.isEmpty()) status_bar_->clearMessage();
    else status_bar_->showMessage(text);
}

void SmControlDialog::dmxReceived(bool changed) {
    // A change outranks unchanged reads until the next tick: changed, unchanged, unchanged still
    // draws the changed heart.
    if (changed) state_ = dmx_changed;
    else if (state_ == no_dmx) state_ = dmx_unchanged;
}

void SmControlDialog::timerEvent(QTimerEvent*) {
    // phase_ starts true, so the first tick takes the small heart or the blank text.
    phase_ = !phase_;
    switch (state_) {
    case dmx_unchanged: heart_->setPixmap(phase_ ? big_heart_ : small_heart_); break;
    case dmx_changed: heart_->setPixmap(phase_ ? big_heart_changed_ : small_heart_changed_); break;
    case no_dmx: heart_->setText(phase_ ? tr("No DMX") : QString()); break;
    }
    state_ = no_dmx;
}
