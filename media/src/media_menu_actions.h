#pragma once
// The media library's commands of a Media menu, as the player window shows them.
#include <QObject>

class Player;
class QAction;
class QMenu;

class MediaMenuActions {
public:
    // Adds the five commands to the menu, in menu order.
    void create(QMenu* menu);
    // Each command forwards to the player; with no player the commands do nothing.
    void connectTo(Player* player);
    // The five commands together (the console switches them with its other media-server entries).
    void setEnabled(bool on);

    QAction* convertAll = nullptr;
    QAction* convertFile = nullptr;
    QAction* stopConversion = nullptr;
    QAction* rebuildIndex = nullptr;
    QAction* rebuildThumbnails = nullptr;
};
