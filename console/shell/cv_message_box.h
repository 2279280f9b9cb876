#pragma once
// The console's non-blocking question box and progress box (window id 112): a bold main text, an
// optional informative text and up to four buttons, answering through signals. Only one of them
// is open at a time: a new box replaces the one before, and a box deletes itself when closed.
#include <QString>

#include "console/shell/cv_dialog.h"

class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QVBoxLayout;

inline constexpr int message_box_window_id = 112;

class CvMessageBox : public CvDialog {
    Q_OBJECT
public:
    enum Button : int { ButtonCancel = 1, ButtonNo = 2, ButtonYes = 4, ButtonOk = 8 };
    using Buttons = int;

    explicit CvMessageBox(QWidget* parent);
    CvMessageBox(const QString& title, int buttons, QWidget* parent);

    QString text() const;
    QString informativeText() const;
    Buttons buttons() const { return flags_; }
    QDialogButtonBox* buttonBox() const { return buttonBox_; }
    // The button added for one flag, null when the flag is not set.
    QAbstractButton* button(Button which) const;
    void colourSchemeChanged() override { updateColours(); }

signals:
    void dismissed(bool okyes);
    void okYesPressed();
    void noPressed();

public slots:
    void buttonPressed(QAbstractButton* button);
    void setNoText(const QString& no);
    void setOkText(const QString& ok);
    void setText(const QString& qMain);
    void setInformativeText(const QString& text);
    void setButtons(Buttons buttons);

protected:
    void updateColours();
    QVBoxLayout* boxLayout() const { return layout_; }

private:
    void buildLayout();
    void layoutButtons();

    QString noText_ = QStringLiteral("No");
    QString okText_ = QStringLiteral("Ok");
    Buttons flags_ = 0;
    QDialogButtonBox* buttonBox_ = nullptr;
    QLabel* informative_ = nullptr;
    QLabel* main_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

class CvProgressBox : public CvMessageBox {
    Q_OBJECT
public:
    CvProgressBox(const QString& title, int minimum, int maximum, QWidget* parent);

    QProgressBar* progressBar() const { return bar_; }

signals:
    void canceled();

public slots:
    void setAutoClose(bool b) { autoClose_ = b; }
    void setMaximum(int m);
    void setMinimum(int m);
    void setValue(int v);
    void setLabelText(const QString& str) { setText(str); }
    void reject() override;

private:
    // Into the box's column (the bar goes between the informative text and the spacer).
    void insertWidget(int index, QWidget* widget);

    QProgressBar* bar_ = nullptr;
    bool autoClose_ = false;
};

// Shows a box without blocking: show, raise, activate, focus.
void show_box_without_blocking(QDialog* box);
