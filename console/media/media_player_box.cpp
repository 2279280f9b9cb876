#include "console/media/media_player_box.h"

#include "core/input/console_log.h"
#include "media/src/media_log.h"
#include "media/src/player.h"
#include "media/src/stelmar_window.h"

#include <QMutexLocker>
#include <QVBoxLayout>

MediaPlayerBox::MediaPlayerBox(QWidget* parent, int id, std::function<Player*()> obtain, PlayerManager* manager)
    : Boxs(parent, id), layout_(new QVBoxLayout(this)), obtain_(std::move(obtain)), manager_(manager) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    log_printf_plain("Stelmar - creating MediaPlayerBox");
}

MediaPlayerBox::~MediaPlayerBox() {
    const bool held = hosted_ != nullptr;
    handBackWidget();
    if (held) emit exists(false);
}

// A closed window keeps its box hidden: the player's window goes back to the player, to be
// hosted again when the window opens.
void MediaPlayerBox::hideEvent(QHideEvent* event) {
    Boxs::hideEvent(event);
    if (!hosted_) return;
    handBackWidget();
    player_ = nullptr;
    emit exists(false);
}

void MediaPlayerBox::paintEvent(QPaintEvent* event) {
    {
        QMutexLocker lock(&mutex_);
        if (!player_) {
            if (!media_log_running()) logger_started_here_ = start_media_logger();
            Player* p = obtain_ ? obtain_() : nullptr;
            if (p) {
                p->setParent(parentWidget());
                p->showWindow();
                if (manager_) manager_->setPlayer(p);
                setMediaPlayer(p);
                if (hosted_) hosted_->update();
            }
        }
    }
    Boxs::paintEvent(event);
}

void MediaPlayerBox::setMediaPlayer(Player* p) {
    if (player_ && player_ != p) handBackWidget();
    player_ = p;
    if (p && p->mainWindow() && hosted_ != p->mainWindow()) {
        hosted_ = p->mainWindow();
        layout_->addWidget(hosted_);
    }
    emit exists(p != nullptr);
}

void MediaPlayerBox::removeMediaPlayer() {
    handBackWidget();
    if (player_) delete player_.data();
    player_ = nullptr;
    if (logger_started_here_) {
        stop_media_logger();
        logger_started_here_ = false;
    }
    emit exists(false);
}

// The player owns its window: out of the layout, a hidden top-level window again, so closing the
// box never deletes it.
void MediaPlayerBox::handBackWidget() {
    if (!hosted_) return;
    layout_->removeWidget(hosted_);
    hosted_->hide();
    hosted_->setParent(nullptr);
    hosted_ = nullptr;
}
