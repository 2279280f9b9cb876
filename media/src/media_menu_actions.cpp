/*
 * Puts five translated media commands into a menu and wires each one's triggered signal straight
 * to a method of the player. create has to run before connectTo, which does nothing while the
 * actions are missing; setEnabled skips null actions and so may come at any time.
 */
#include "media/src/media_menu_actions.h"

#include "media/src/player.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

void MediaMenuActions::create(QMenu* menu) {
    const auto text = [](const char* source) { return QCoreApplication::translate("StelmarWindow", source); };
    convertAll = menu->addAction(text("&Convert all media"));
    convertFile = menu->addAction(text("Convert &file..."));
    stopConversion = menu->addAction(text("&Stop conversion"));
    rebuildIndex = menu->addAction(text("&Rebuild index"));
    rebuildThumbnails = menu->addAction(text("Rebuild &thumbnails"));
}

void MediaMenuActions::connectTo(Player* player) {
    // create makes the five actions together, so testing the first covers the rest. A second call
    // for the same player would run each command twice.
    if (!player || !convertAll) return;
    QObject::connect(convertAll, &QAction::triggered, player, &Player::forceConversionRestart);
    QObject::connect(convertFile, &QAction::triggered, player, &Player::convertChosenFiles);
    QObject::connect(stopConversion, &QAction::triggered, player, &Player::stopConversion);
    QObject::connect(rebuildIndex, &QAction::triggered, player, &Player::rebuildIndex);
    QObject::connect(rebuildThumbnails, &QAction::triggered, player, &Player::rebuildThumbnails);
}

void MediaMenuActions::setEnabled(bool on) {
    for (QAction* action : {convertAll, convertFile, stopConversion, rebuildIndex, rebuildThumbnails})
        if (action) action->setEnabled(on);
}
