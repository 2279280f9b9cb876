#pragma once
// The command line on screen (window id 102): the current message (a comment, a blinking error
// or a progress bar) with the tapped tempo on the first line, the command line the core composes
// on the second. A click asks the current window to edit its current item.
#include <QByteArray>
#include <QPushButton>
#include <QString>
#include <QElapsedTimer>
#include <cstdint>

inline constexpr int command_button_id = 102;

class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(QWidget* panel);
    ~CommandButton() override;

    QString messageText() const { return QString::fromUtf8(text_); }
    float progress() const { return progress_; }
    // The engine tick after which the error stops blinking; 0 while none is shown.
    uint32_t errorExpiry() const { return error_expiry_; }
    // An error set earlier, away from Qt, keeps the expiry it was given then.
    void setErrorExpiry(uint32_t tick);
    // Clears the error's expiry once the tick is past it (the text stays).
    void expireError(uint32_t tick);

public slots:
    void showComment(QString comment);
    void showProgress(QString comment, float progress);
    void showError(QString error);

signals:
    void nameEntryChanged(QString entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void store(const QString& text);

    QElapsedTimer started_;   // the busy block runs on it
    QByteArray text_;
    uint32_t error_expiry_ = 0;
    float progress_ = 0;
};

// Left edge of the busy block that travels across a line of this width, 2.5 s each way.
int busy_block_left(int elapsed_ms, int width);
// "GT n" or "T n" (beats per minute) by the crossfade button and master functions; empty when
// the period is 0 or neither function shows a tempo.
QString tempo_text(uint32_t period_ms, uint32_t button_function, uint32_t master_function);

// Hands a message to the connected widget's slots (queued); nothing while none is connected.
struct CommandLineMessage;
// The slot the message asks for, called at once (GUI thread).
void apply_command_line_message(CommandButton& widget, const CommandLineMessage& message);
void to_command_line_widget(const CommandLineMessage& message);
// Makes the widget the command line's sink: messages posted on any thread reach its slots on
// the widget's own thread. Null puts the sink back to none.
void connect_command_line_widget(CommandButton* widget);
