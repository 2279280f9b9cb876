#pragma once
// The player window's size, top-left corner, anchors, border, on-top and fixed-size-on-start
// options, edited on a picture of its screen (or the whole desktop). With "Live changes" on every
// change goes to the player window at once; otherwise the caller reads the result after OK.
#include <QDialog>
#include <QImage>
#include <QRect>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QRadioButton;
class QScreen;
class QSpinBox;
class ScreenLayoutWidget;

class WindowSizeDialog : public QDialog {
    Q_OBJECT
public:
    // picture: the output's live picture, read ten times a second; null shows the logo.
    WindowSizeDialog(const QRect& windowRect, std::function<QImage()> picture, QWidget* parent = nullptr);

    void setNoBorder(bool on);
    bool noBorder() const;
    void setFixedSize(bool on);
    bool fixedSize() const;
    void setAlwaysOnTop(bool on);
    bool alwaysOnTop() const;
    QRect windowRect() const { return rect_; }
    QRect boundary() const { return boundary_; }
    ScreenLayoutWidget* layoutWidget() const { return layout_; }

signals:
    void windowGeometry(QRect rect);
    void border(bool withBorder);
    void onTop(bool on);

public slots:
    void windowChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void buildForm();
    void changeBoundary();
    void workOutAlignment();
    void setWindowRect(const QRect& r);
    void setWindowRectFromLayout(const QRect& r);
    void updateLimitsAndTitle(QScreen* screen);
    void setTopLeftFields(const QRect& r);
    void uncheckAll(QButtonGroup* group);

    QRect rect_;
    QRect boundary_;
    std::function<QImage()> picture_;
    QButtonGroup* horizontal_group_;
    QButtonGroup* vertical_group_;
    bool from_layout_ = false;
    bool updating_ = false;
    QString title_;

    QRadioButton *left_, *centre_, *right_, *top_, *middle_, *bottom_;
    ScreenLayoutWidget* layout_;
    QCheckBox *no_border_, *always_on_top_, *fixed_size_, *live_changes_, *single_window_;
    QSpinBox *width_, *height_, *top_left_x_, *top_left_y_;
};
