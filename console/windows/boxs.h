#pragma once
// The widget that shows one console window: it binds to the window's record, paints its cells
// and offers the operations the core falls back on when a record has no callback of its own.
#include <QString>
#include <QWidget>

struct ConsoleWindow;
struct WindowCell;
class QPanGesture;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QPainter;

class Boxs : public QWidget {
    Q_OBJECT
public:
    Boxs(QWidget* parent, int id);

    ConsoleWindow& window;
    int windowId;
    QString overlayText;
    bool overlayOn = false;
    int overlayTimer = 0;
    int overlayPos = 0;
    int windowTimer = 0;

    // The operations the core calls where a record's callback is absent.
    virtual int refreshItems();
    virtual int itemText(int item, WindowCell& cell);
    virtual int setView(uint16_t view, int argument);
    virtual int encoderTurned(int encoder);
    virtual int itemCommand(int item);
    virtual int encoderNotify(int encoder);
    virtual int windowNotify();
    virtual int windowProc(int message, uint16_t code, int parameter);
    virtual int recordItem(int item);
    virtual int setItem(int item);
    virtual int moveItem(int destination, int item);
    virtual int copyItem(int destination, int item);
    virtual int removeItem(int item);
    virtual int selectItem(int item);
    virtual int mode8Item(int destination, int item);
    virtual int includeItem(int item);
    virtual int editPrompt(int* kind, char* prompt, void* list, int* count, int* choice, int* value, char* text);
    virtual int reservedOp1(int a, int b, int c);
    virtual int reservedOp2(int a, int b, int c, int d);
    virtual int helpTopic(char* text);
    virtual int panGesture(QPanGesture* gesture);

    int init_window_record();
    void window_proc_entry(int message, int code, int parameter);
    void activate();
    Q_INVOKABLE void setOverlayText(const QString& text);

    // 2 when the paint hook painted the window itself, else 1; 0 when the window is too low.
    int paintHeader(QPainter& painter);
    int paintTabs(QPainter& painter);
    void paintHeading(QPainter& painter, const QRect& area, const QString& heading);
    int paintScrollBar(QPainter& painter);
    int paintCell(QPainter& painter, int index, int x, int y, int width, int height);

public slots:
    void start_progress_overlay();
    void stop_progress_overlay();
    void hide_window();

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Pointer, wheel and keys (boxs_input.cpp).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paint_overlay(QPainter& painter);
    void run_window_command(uint16_t code, int parameter);
    // Sends focus message 7 to the window procedure: the record's callback, else the operation.
    void send_focus_to_procedure(int code, int parameter);
};

// Operations on a window's widget by window id; 0 when the window has no live widget.
int set_window_title(int id, const char* text);
int set_window_visible(int id, int how);
int raise_window(int id);
void notify_window_focus(int id);
// The window procedure of a console window: its record's callback, else its box's operation.
void call_window_procedure(int id, int message, uint16_t code, int parameter);
int update_window_widget(int id);
int start_window_timer(int id, int milliseconds);
int stop_window_timer(int id);
// The box of a window id, or null while it has none.
Boxs* window_box(int id);

// Set while a box paints, so other code knows painting is under way.
extern int window_painting;
