/*
 * Builds the wing's soft buttons, enters most of them by id in the window widget table and places
 * them by hand on every resize. The constructor has to make the strip and the two encoder pages
 * before the buttons that go into their layouts. resizeEvent finds the fader and panel buttons
 * again through the table, so an empty entry just leaves a gap. switchEncoders keeps the visible
 * page and the shared encoder_bank in step.
 */
#include "console/windows/halvard_wing_window.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cstring>

#include "console/windows/panel_layout.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_placement.h"
#include "core/input/panel_encoders.h"

namespace {

constexpr int top_first_id = 240;
constexpr int top_last_id = 259;
constexpr int lower_row_first = 330;
constexpr int upper_row_first = 345;
constexpr int fader_last = 359;
constexpr int encoder_button_first = 400;
constexpr int encoder_entry_first = 700;
constexpr int encoders_per_page = 4;
constexpr int upper_panel_id = 603;
constexpr int lower_panel_id = 602;
constexpr int global_handler_window = 109;
constexpr int columns = 15;
constexpr int switch_state = 2;

// A new widget under an entry replaces (deletes) the one registered there before.
void register_widget(int id, QWidget* widget) {
    // The comparison keeps a widget that is registered again under its own entry from being
    // deleted and then stored.
    QWidget* old = window_widget(id);
    if (old && old != widget) delete old;
    set_window_widget(id, widget);
}

void expanding(SoftButton* b) {
    b->setContentsMargins(0, 0, 0, 0);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void set_line(char* line, const char* text) {
    // strncpy writes no terminator when the text fills the line, so the last byte is set
    // separately.
    std::strncpy(line, text, soft_button_line_size - 1);
    line[soft_button_line_size - 1] = '\0';
}

}  // namespace

HalvardWingWindow::HalvardWingWindow(int monitor, QWidget* parent) : QWidget(parent, Qt::Window), monitor(monitor) {
    setWindowTitle(QStringLiteral("Corvane - Halvard Wing"));
    container = new QWidget(this);
    set_monitor_container(monitor, container);

    strip = new QWidget(this);
    pages = new QStackedWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    createTopButtons();

    // Ids 330 to 344 form the lower row and 345 to 359 the upper one; resizeEvent relies on this
    // split.
    for (int id = lower_row_first; id <= fader_last; ++id) {
        auto* b = new SoftButton(this, id, soft_button_kind_fader);
        register_widget(id, b);
        set_soft_button_target(id, global_handler_window, id);
    }

    for (int p = 0; p < 2; ++p) {
        auto* page = new QWidget(pages);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        pages->addWidget(page);
    }
    // Both pages must exist by now: indexes 0 to 3 go on page 0, 4 to 7 on page 1.
    for (int i = 0; i < 2 * encoders_per_page; ++i) createEncoder(i);

    // This button has id 0 and no table entry; its click runs switchEncoders directly.
    switcher = new SoftButton(this, 0, soft_button_kind_bank);
    ButtonFace& face = switcher->faces[face_normal];
    set_line(face.text[0], "ENCODERS");
    set_line(face.text[1], "ABCD \u2B0C EFYX");
    set_line(face.text[2], "");
    face.window = 0;
    face.param = 0;
    face.state = switch_state;
    connect(switcher, &QPushButton::clicked, this, &HalvardWingWindow::switchEncoders);
    // Matches the stacked widget, which starts on the first page added to it.
    encoder_bank = 0;

    for (int id : {lower_panel_id, upper_panel_id}) register_widget(id, new SoftButton(this, id, soft_button_kind_playback));
}

// Makes one button per bank but stops at id 259, so twenty at most; a bank count of 3 gives 240,
// 241 and 242.
void HalvardWingWindow::createTopButtons() {
    if (!strip || soft_button_bank_count <= 0) return;
    for (int n = 0; n < soft_button_bank_count && top_first_id + n <= top_last_id; ++n) {
        auto* b = new SoftButton(this, top_first_id + n, soft_button_kind_bank);
        expanding(b);
        b->setMonitor(monitor);
        strip->layout()->addWidget(b);
        register_widget(top_first_id + n, b);
        // A rebuild can happen while the window is on screen, and Qt does not show a child along
        // with a parent that is already visible.
        if (isVisible()) b->show();
    }
}

// The button's own id and its table entry differ: index 5 is button 405, entered under 705, on
// page 5 / 4 = 1.
void HalvardWingWindow::createEncoder(int index) {
    QWidget* page = pages->widget(index / encoders_per_page);
    if (!page) return;
    auto* b = new SoftButton(this, encoder_button_first + index, soft_button_kind_encoder);
    b->setMonitor(monitor);
    expanding(b);
    page->layout()->addWidget(b);
    register_widget(encoder_entry_first + index, b);
}

// encoder_bank holds the index of the first encoder on the visible page, so it is either 0 or 4.
void HalvardWingWindow::switchEncoders() {
    if (pages->currentIndex() == 1) {
        pages->setCurrentIndex(0);
        encoder_bank = 0;
    } else {
        pages->setCurrentIndex(1);
        encoder_bank = encoders_per_page;
    }
}

void HalvardWingWindow::rebuildTopButtons() {
    // The whole id range is cleared because the bank count may have shrunk. Each entry must become
    // null after the delete, or register_widget would delete the same button again.
    for (int id = top_first_id; id <= top_last_id; ++id) {
        delete window_widget(id);
        set_window_widget(id, nullptr);
    }
    createTopButtons();
}

void HalvardWingWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int W = width(), H = height();
    const int S = panel_metrics.button_row_height;
    const int M = panel_metrics.origin_y;
    if (strip) {
        strip->move(0, 0);
        strip->setFixedSize(W, S);
    }
    // Fifteen buttons plus margins share the width. With W = 1920, b is 1850 / 17 = 108 and the
    // first button starts at x = 81.
    const int b = (W - 70) / 17;
    int x = 3 * b / 4;
    for (int i = 0; i < columns; ++i) {
        // QRect includes both corner points, hence the - 1: the upper row is 60 pixels high and
        // the lower one 130.
        if (QWidget* upper = window_widget(upper_row_first + i)) upper->setGeometry(QRect(QPoint(x, H - 190), QPoint(x + b - 1, H - 131)));
        if (QWidget* lower = window_widget(lower_row_first + i)) lower->setGeometry(QRect(QPoint(x, H - 130), QPoint(x + b - 1, H - 1)));
        x += b;
        if (i % 5 == 4) x += 20;
    }
    // Takes back the gap added after the fifteenth button, so the panels start right at its edge:
    // 1761 - 20 = 1741 for W = 1920.
    const int E = x - 20;
    const int c = W / 16;
    pages->move(W - c, M + S + 20);
    // The pages end at H - 118, which puts the switch button between H - 113 and H - 63.
    pages->setFixedSize(c, H - M - S - 138);
    if (switcher) {
        switcher->move(pages->x(), pages->y() + pages->height() + 5);
        switcher->setFixedSize(pages->width(), 50);
    }
    if (QWidget* upper = window_widget(upper_panel_id)) {
        upper->move(E, H - 190);
        upper->setFixedSize(W - E - c, 60);
    }
    if (QWidget* lower = window_widget(lower_panel_id)) {
        lower->move(E, H - 130);
        lower->setFixedSize(W - E - c, 130);
    }
    // The container fills what is left: from the strip's last pixel row down to just above the
    // upper fader row, and up to the encoder column.
    const QPoint top_left = strip ? QPoint(0, S - 1) : QPoint(0, 0);
    container->setGeometry(QRect(top_left, QPoint(W - c - 1, H - 191)));
}
