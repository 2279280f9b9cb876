#pragma once
// The widget of each window id 0-739, held weakly: an entry reads as null once its widget is
// destroyed. Whoever creates a widget enters it; the table owns nothing.
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "console/windows/window_messages.h"

extern QPointer<QWidget> window_widget_table[window_widget_count];

// The live widget of an id, null for none (also for ids outside the table).
QWidget* window_widget(int id);
void set_window_widget(int id, QWidget* widget);

// Widgets of ids 100 and up that take command 273 themselves (soft buttons, encoders, dialogs).
// A widget that a pass's update message repaints only when what it would show has changed: the
// status line is asked to update on every pass, and drawing its text takes most of an idle GUI.
class ChangeCheckedWidget {
public:
    virtual ~ChangeCheckedWidget() = default;
    virtual bool shownStateChanged() const = 0;
};

class WindowCommandTarget {
public:
    virtual ~WindowCommandTarget() = default;
    virtual int handleWindowMessage(int message, uint16_t code, int parameter) = 0;
    // The colour scheme changed while the widget is open.
    virtual void colourSchemeChanged() {}
};
