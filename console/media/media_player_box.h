#pragma once
// MEDIA PLAYER (window 37): the embedded player's own window inside the console's screen layout.
// The player is made the first time the box is painted; when the box goes, the player's window is
// handed back to the player, hidden, so the player outlives the box.
#include "console/windows/boxs.h"

#include <QMutex>
#include <QPointer>
#include <functional>

#include "media/src/player.h"
class QVBoxLayout;

inline constexpr int media_player_window_id = 37;

class MediaPlayerBox : public Boxs {
    Q_OBJECT
public:
    // obtain gives the set-up player (made when there is none), or null; the box shows it and
    // makes it the manager's current player.
    MediaPlayerBox(QWidget* parent, int id, std::function<Player*()> obtain, PlayerManager* manager = nullptr);
    ~MediaPlayerBox() override;

    Player* player() const { return player_; }

signals:
    void exists(bool on);

public slots:
    void setMediaPlayer(Player* p);
    // Deletes the held player (the logger too, when this box started it).
    void removeMediaPlayer();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void handBackWidget();

    QPointer<Player> player_;
    QPointer<QWidget> hosted_;
    QVBoxLayout* layout_;
    bool logger_started_here_ = false;
    QMutex mutex_;
    std::function<Player*()> obtain_;
    PlayerManager* manager_;
};
