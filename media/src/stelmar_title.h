#pragma once
// The media player's icon, shared by its windows and dialogs, and its product name as the title.
#include <QIcon>
#include <QString>

class QWidget;
class QWindow;

QIcon stelmar_icon();
// "Stelmar": the title of every window of the player.
QString stelmar_product_name();
void set_stelmar_icon_and_title(QWidget* widget);
void set_stelmar_icon_and_title(QWindow* window);
// Why the media player cannot run, in a critical message box the operator closes; nothing on a
// platform without windows (offscreen, minimal).
void show_stelmar_failure(const QString& text);
