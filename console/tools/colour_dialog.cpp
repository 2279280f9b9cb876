#include "console/tools/colour_dialog.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStackedLayout>
#include <QToolBar>
#include <QVBoxLayout>

#include "console/tools/colour_programmer.h"
#include "console/windows/command_button.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_widgets.h"


namespace {
QPointer<ColourDialog> picker;
ColourPaletteList* palette_list = nullptr;   // one for the program, made by the first picker
}

ColourDialog::ColourDialog(QWidget* parent) : CvDialog(window_id, parent) {
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(tr("COLOUR PICKER"));
    resize(800, 500);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, title_height, 0, 0);
    top = new QToolBar(this);
    top->setContentsMargins(0, 0, 0, 0);
    bottom = new QToolBar(this);
    bottom->setContentsMargins(0, 0, 0, 0);
    wheel = new ColourWheel(&state, this);
    wheel->setFrameShadow(QFrame::Raised);
    preview = new ColourPreview(&state, this);

    fan = top->addAction(tr("Fan"));
    fan->setCheckable(true);
    relative = top->addAction(tr("Relative"));
    relative->setCheckable(true);
    top->addWidget(preview);
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->addWidget(spacer);

    auto* middle = new QHBoxLayout;
    middle->addWidget(wheel, 1);
    pages = new QStackedLayout;
    auto* faders_page = new QWidget(this);
    auto* faders_row = new QHBoxLayout(faders_page);
    faders_row->setContentsMargins(10, 0, 10, 0);
    const Colour::Type groups[3][3] = {{Colour::Red, Colour::Green, Colour::Blue},
                                       {Colour::Cyan, Colour::Magenta, Colour::Yellow},
                                       {Colour::Hue, Colour::Saturation, Colour::Intensity}};
    for (int g = 0; g < 3; ++g) {
        fader_groups[g] = new QFrame(faders_page);
        fader_groups[g]->setFrameStyle(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(fader_groups[g]);
        for (Colour::Type t : groups[g]) row->addWidget(new ColourFader(&state, t, fader_groups[g]));
        faders_row->addWidget(fader_groups[g]);
    }
    gels = new ColourGels(&gel_filter, this);
    if (!palette_list) palette_list = new ColourPaletteList;
    palettes = new ColourGels(palette_list, this);
    pages->addWidget(faders_page);
    pages->addWidget(gels);
    pages->addWidget(palettes);
    auto* page_group = new QActionGroup(this);
    const char* const titles[] = {"Faders", "Gels", "Palettes"};
    for (int i = 0; i < 3; ++i) {
        pageActions[i] = top->addAction(tr(titles[i]));
        pageActions[i]->setCheckable(true);
        pageActions[i]->setData(i);
        page_group->addAction(pageActions[i]);
        connect(pageActions[i], &QAction::triggered, this, [this, i] { showPage(i); });
    }
    pageActions[0]->setChecked(true);
    middle->addLayout(pages, 1);
    top->addSeparator();
    connect(top->addAction(tr("Close")), &QAction::triggered, this, &QWidget::hide);

    typeAction = new QAction(this);
    selectedAction = new QAction(this);
    multiAction = new QAction(this);
    reset = new QAction(tr("Reset"), this);
    gelType = new QAction(this);
    filterSimilar = new QAction(tr("Filter similar"), this);
    filterSimilar->setCheckable(true);
    toggleFadersAction = new QAction(tr("Toggle faders"), this);

    outer->addWidget(top);
    outer->addLayout(middle, 1);
    outer->addWidget(bottom);

    connect(fan, &QAction::toggled, this, [this](bool on) {
        if (on) state.setMode(ColourState::Mode(fanType));
        else if (!relative->isChecked()) state.setMode(ColourState::Single);
    });
    connect(relative, &QAction::toggled, this, [this](bool on) {
        if (on) state.setMode(ColourState::Relative);
        else if (!fan->isChecked()) state.setMode(ColourState::Single);
    });
    connect(typeAction, &QAction::triggered, this, [this] {
        state.setMode(fanType == ColourState::FanLinear ? ColourState::FanSymmetric : ColourState::FanLinear);
    });
    connect(selectedAction, &QAction::triggered, this, [this] {
        state.setSelected(state.selectedEnd() == ColourState::End ? ColourState::Start : ColourState::End);
        updateLabels();
    });
    connect(multiAction, &QAction::triggered, this, [this] {
        const int m = state.multiMode();
        if (m == 3 || m == 1 || m == 2) state.setMultiMode(m == 3 ? 1 : m == 1 ? 2 : 3);
        updateLabels();
    });
    connect(reset, &QAction::triggered, &state, &ColourState::resetRelative);
    connect(gelType, &QAction::triggered, this, [this] {
        const int t = gel_list.type();
        gel_list.setType(t == ColourGelList::Lee ? ColourGelList::Rosco : t == ColourGelList::Rosco ? ColourGelList::Apollo
                         : t == ColourGelList::Apollo ? ColourGelList::Gam : ColourGelList::Lee);
        gel_filter.rebuild();
        gels->scrollToTop();
        updateLabels();
    });
    connect(filterSimilar, &QAction::toggled, this, [this](bool on) {
        gel_filter.setEnabled(on);
        gels->update();
    });
    connect(toggleFadersAction, &QAction::triggered, this, &ColourDialog::toggleFaders);
    connect(gels, &ColourGels::gelClicked, this, &ColourDialog::gelClicked);
    connect(palettes, &ColourGels::gelClicked, this, &ColourDialog::customClicked);
    connect(&state, &ColourState::modeChanged, this, &ColourDialog::modeChanged);
    connect(&state, &ColourState::selectedColourChanged, this, &ColourDialog::updateGelFilter);

    // A number typed on the console's command line narrows the gel page to that gel.
    if (auto* line = qobject_cast<CommandButton*>(window_widget(command_button_id)))
        connect(line, &CommandButton::nameEntryChanged, this, &ColourDialog::nameEntry);
    if (!colour_programmer) {
        colour_programmer = new ColourProgrammer(&state);
        colour_programmer->loadFromProgrammer();
    }
    if (!parent || parent->width() < width() + 150) fader_groups[1]->hide();
    else resize(width() + 150, height());
    setBottomActions();
}

QAction* ColourDialog::action(const QString& text) const {
    for (QAction* a : findChildren<QAction*>())
        if (a->text() == text || a->text().startsWith(text + ":")) return a;
    return nullptr;
}

int ColourDialog::currentPage() const { return pages->currentIndex(); }

void ColourDialog::showPage(int page) {
    gel_list.setRequested(0);
    pages->setCurrentIndex(page);
    pageActions[page]->setChecked(true);
    setBottomActions();
}

void ColourDialog::modeChanged(ColourState::Mode mode) {
    if (mode == ColourState::FanLinear || mode == ColourState::FanSymmetric) fanType = mode;
    const QSignalBlocker a(fan), b(relative);
    fan->setChecked(mode == ColourState::FanLinear || mode == ColourState::FanSymmetric);
    relative->setChecked(mode == ColourState::Relative);
    setBottomActions();
}

void ColourDialog::toggleFaders() {
    QFrame* rgb = fader_groups[0];
    QFrame* cmy = fader_groups[1];
    const bool r = !rgb->isHidden(), c = !cmy->isHidden();
    if (r && c) cmy->hide();
    else if (r) rgb->hide(), cmy->show();
    else if (c) rgb->show();
}

void ColourDialog::setBottomActions() {
    bottom->clear();
    if (state.isFan()) {
        bottom->addAction(typeAction);
        bottom->addAction(selectedAction);
        bottom->addAction(multiAction);
    } else if (state.currentMode() == ColourState::Relative) {
        bottom->addAction(reset);
    }
    bottom->addSeparator();
    if (currentPage() == 1) {
        bottom->addAction(gelType);
        bottom->addAction(filterSimilar);
    } else if (currentPage() == 0) {
        bottom->addAction(toggleFadersAction);
    }
    updateLabels();
}

void ColourDialog::updateLabels() {
    typeAction->setText(tr("Type") + ":\n" + (fanType == ColourState::FanLinear ? tr("Linear") : tr("Symmetric")));
    selectedAction->setText(tr("Selected") + ":\n" + (state.selectedEnd() == ColourState::End ? tr("End") : tr("Start")));
    const int m = state.multiMode();
    multiAction->setText(tr("Multi") + ":\n" + (m == 3 ? tr("Both") : m & 1 ? tr("Head") : m & 2 ? tr("Element") : QString()));
    static const char* const makers[] = {"", "Lee", "Rosco", "GAM", "Apollo"};
    gelType->setText(tr("Gel type") + ":\n" + makers[gel_list.type() >= 1 && gel_list.type() <= 4 ? gel_list.type() : 0]);
}

void ColourDialog::gelClicked(uint index) {
    const Colour c = gel_filter.colour(index);
    if (!c.isNull) state.adjust(c);
}

void ColourDialog::customClicked(uint index) {
    if (currentPage() != 2) return;
    const Colour c = palette_list->colour(index);
    if (c.isNull) return;
    if (state.currentMode() == ColourState::Relative) state.setMode(ColourState::Single);
    state.adjust(c);
}

void ColourDialog::windowMessage(int message, int code, int parameter) {
    if (message == message_command && code == command_key && (parameter & window_key_press) && currentPage() == 1) {
        const int key = parameter & 0xFFFF;
        const int qt_key = key == 13 ? Qt::Key_Enter : key == 16 ? Qt::Key_Up : key == 17 ? Qt::Key_Down
                           : key == 18 ? Qt::Key_Left : key == 19 ? Qt::Key_Right : 0;
        if (qt_key) {
            QKeyEvent press(QEvent::KeyPress, qt_key, Qt::NoModifier);
            QCoreApplication::sendEvent(gels, &press);
        }
        if (qt_key || key == 14 || key == 15) return;
    }
    CvDialog::windowMessage(message, code, parameter);
}

void ColourDialog::updateGelFilter() {
    gel_filter.setReference(state.selectedColour());
    gel_list.setRequested(0);
    if (currentPage() == 1) gels->update();
}

void ColourDialog::nameEntry(const QString& entry) {
    if (isHidden()) return;
    bool digits = !entry.isEmpty();
    for (QChar ch : entry) digits = digits && ch.isDigit();
    gel_list.setRequested(digits ? entry.toInt() : 0);
    gels->update();
}

void ColourDialog::showEvent(QShowEvent* event) {
    colour_picker_active = 1;
    CvDialog::showEvent(event);
}

void ColourDialog::hideEvent(QHideEvent* event) {
    colour_picker_active = 0;
    CvDialog::hideEvent(event);
}

void ColourDialog::focusInEvent(QFocusEvent* event) {
    colour_picker_active = 1;
    CvDialog::focusInEvent(event);
}

void ColourDialog::focusOutEvent(QFocusEvent* event) {
    colour_picker_active = 0;
    CvDialog::focusOutEvent(event);
}

void open_colour_picker(QWidget* main_window) {
    if (!picker) picker = new ColourDialog(main_window);
    picker->show();
    picker->activateWindow();
    picker->setFocus(Qt::OtherFocusReason);
    picker->raise();
}

ColourDialog* colour_picker_window() { return picker; }

void reload_colour_picker() {
    if (colour_programmer) colour_programmer->loadFromProgrammer();
}
