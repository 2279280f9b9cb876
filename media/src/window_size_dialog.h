#pragma once
// The player window's size, top-left corner, anchors, border, on-top and fixed-size-on-start
// options, edited on a picture of its screen (or the whole desktop). With "Live changes" on every
// change goes to the player window at once; otherwise the caller reads the result after OK.
#include <QDialog>
#include <QRect>

class QButtonGroup;
class QScreen;
class ScreenLayoutWidget;
class Thumbnail;

namespace Ui {
class WindowSizeDialog;
}

class WindowSizeDialog : public QDialog {
    Q_OBJECT
public:
    // thumbnail: the output's live picture, read ten times a second; null keeps the logo.
    WindowSizeDialog(const QRect& windowRect, Thumbnail* thumbnail, QWidget* parent = nullptr);
    ~WindowSizeDialog() override;

    void setNoBorder(bool on);
    bool noBorder() const;
    void setFixedSize(bool on);
    bool fixedSize() const;
    void setAlwaysOnTop(bool on);
    bool alwaysOnTop() const;
    QRect windowRect() const { return rect_; }
    QRect boundary() const { return boundary_; }
    ScreenLayoutWidget* layoutWidget() const;

signals:
    void windowGeometry(QRect rect);
    void border(bool withBorder);
    void onTop(bool on);

public slots:
    void windowChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void changeBoundary();
    void workOutAlignment();
    void setWindowRect(const QRect& r);
    void setWindowRectFromLayout(const QRect& r);
    void updateLimitsAndTitle(QScreen* screen);
    void setTopLeftFields(const QRect& r);
    void uncheckAll(QButtonGroup* group);

    Ui::WindowSizeDialog* ui_;
    QRect rect_;
    QRect boundary_;
    Thumbnail* thumbnail_;
    QButtonGroup* horizontal_group_;
    QButtonGroup* vertical_group_;
    bool from_layout_ = false;
    bool updating_ = false;
    QString title_;
};
