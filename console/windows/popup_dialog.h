#pragma once
// The Qt side every pop-up dialog shares: a frameless QDialog over the panel that takes window
// commands by id, paints its frame and title and its buttons the one way, turns a left-button
// release into the Enter of the button under it, and hands PC keys to the console's key handling.
#include <QDialog>
#include <QString>

#include "console/windows/popup_geometry.h"
#include "console/windows/window_widgets.h"

class QPainter;

class PopupDialog : public QDialog, public WindowCommandTarget {
public:
    PopupDialog(int id, const char* window_title, QWidget* panel);

    // Fixes the size (design pixels, scaled for the layout) and shows the dialog at the placement
    // over the window area with the vertical margin, with focus, activated and raised.
    void showPlaced(int design_width, int design_height, int margin);
    // The window area under the panel this dialog belongs to, in screen pixels.
    DialogArea windowArea() const;

protected:
    // Background, frame and title; afterwards the painter is at the contents below the title bar.
    void paintFrame(QPainter& painter, const QString& title);
    // A button of the design table with its label, in the accent colours under the cursor.
    void paintButton(QPainter& painter, const DialogButton& button, bool under_cursor, const char* label);

    // The element under the design point, -1 for none; and setting the cursor to it.
    virtual int buttonAt(int x, int y) const = 0;
    virtual void setCursorTo(int index) = 0;
    // A click below the title bar at the design point: by default the element under it takes the
    // cursor and the dialog gets an Enter from the mouse.
    virtual void clickAt(int x, int y);

    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    int id_;
};

// The live dialog of an id, null when none exists.
PopupDialog* popup_dialog(int id);
