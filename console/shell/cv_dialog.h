#pragma once
// The base of the console's own frameless dialogs: a title bar in the console's colours that
// drags the dialog, a close box at its right end, the CLOSE key, and a window id under which the
// console core addresses the dialog.
#include <QDialog>

#include "console/windows/window_widgets.h"

class CvDialog : public QDialog, public WindowCommandTarget {
    Q_OBJECT
public:
    static constexpr int title_height = 30;

    // A live widget already registered under the id (not 0) is replaced and deleted later.
    CvDialog(int windowId, QWidget* parent);
    ~CvDialog() override;

    int windowId() const { return window_id; }
    // Close (16) and the CLOSE key as a command (273, code 300) reject the dialog.
    virtual void windowMessage(int message, int code, int parameter);
    void colourSchemeChanged() override {}
    int handleWindowMessage(int message, uint16_t code, int parameter) override;
    void done(int result) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool dragging = false;
    bool ending = false;   // inside done(): its own hide is no second rejection
    QPoint last_drag;
    int window_id = 0;
};
