/*
 * Builds and runs the colour picker window: a wheel beside a stack of fader, gel and palette
 * pages, between two toolbars. The wheel, the faders and the preview share one ColourState, and
 * clicks on gels, palettes or mode buttons end in calls on that state. Its signals come back to
 * update the mode buttons, the gel filter and the labels. The lower toolbar is refilled from the
 * current mode and page whenever either changes. A single dialog is kept and hidden on close,
 * while show, hide and focus events maintain the colour_picker_active flag.
 */
#include "console/tools/colour_dialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStackedLayout>
#include <QToolBar>
#include <QVBoxLayout>

#include "console/shell/console_style.h"
#include "console/tools/colour_programmer.h"
#include "console/windows/command_button.h"
#include "console/windows/colour_schemes.h"
#include "console/windows/key_forwarding.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_widgets.h"


namespace {
// A QPointer turns null by itself when the dialog is destroyed, for example along with its parent,
// so the test in open_colour_picker stays valid.
QPointer<ColourDialog> picker;
ColourPaletteList* palette_list = nullptr;   // one for the program, made by the first picker
}

ColourDialog::ColourDialog(QWidget* parent) : CvDialog(window_id, parent) {
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    // Closing only hides the window, so the colour, mode and page are still there when it is
    // opened again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(tr("COLOUR PICKER"));
    resize(800, 500);

    pages = new QStackedLayout;
    // The gel page shows the filter, not the full gel list, so the index it reports in gelClicked
    // is an index into the filter.
    gels = new ColourGels(&gelFilter, this);
    if (!palette_list) palette_list = new ColourPaletteList;
    palettes = new ColourGels(palette_list, this);

    wheel = new ColourWheel(&state, this);
    wheel->setFrameShadow(QFrame::Raised);
    // These actions get no text here; updateLabels writes the changing captions, and the blank
    // ones stay empty as place holders in the lower toolbar.
    for (QAction*& a : blank) a = new QAction(this);
    typeAction = new QAction(this);
    selectedAction = new QAction(this);
    multiAction = new QAction(this);
    reset = new QAction(tr("Reset"), this);
    gelType = new QAction(this);
    filterSimilar = new QAction(tr("Filter similar"), this);
    filterSimilar->setCheckable(true);
    toggleFadersAction = new QAction(tr("Toggle faders"), this);

    top = new QToolBar(this);
    top->setContentsMargins(0, 0, 0, 0);
    bottom = new QToolBar(this);
    bottom->setContentsMargins(0, 0, 0, 0);
    connect(bottom, &QToolBar::actionTriggered, this, &ColourDialog::toolbarClicked);
    auto* modes = new QActionGroup(this);
    // Not exclusive, since Fan and Relative may both be off, which is the Single mode. modeChanged
    // is what keeps them from both showing as on.
    modes->setExclusive(false);
    fan = modes->addAction(tr("Fan"));
    fan->setCheckable(true);
    connect(fan, &QAction::toggled, this, &ColourDialog::setFanMode);
    relative = modes->addAction(tr("Relative"));
    relative->setCheckable(true);
    connect(relative, &QAction::toggled, this, &ColourDialog::setRelativeMode);
    top->addAction(fan);
    top->addAction(relative);
    preview = new ColourPreview(&state, this);
    top->addWidget(preview);
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->addWidget(spacer);
    pageGroup = new QActionGroup(this);
    pageGroup->setExclusive(true);
    connect(pageGroup, &QActionGroup::triggered, this, &ColourDialog::tabChanged);

    auto* faders_page = new QWidget(this);
    auto* faders_row = new QHBoxLayout(faders_page);
    faders_row->setContentsMargins(10, 0, 10, 0);
    const Colour::Type groups[3][3] = {{Colour::Red, Colour::Green, Colour::Blue},
                                       {Colour::Cyan, Colour::Magenta, Colour::Yellow},
                                       {Colour::Hue, Colour::Saturation, Colour::Intensity}};
    // The position in this array matters later: toggleFaders takes group 0 as red, green and blue
    // and group 1 as cyan, magenta and yellow. The faders themselves are stored by colour type.
    for (int g = 0; g < 3; ++g) {
        fader_groups[g] = new QFrame(faders_page);
        fader_groups[g]->setFrameStyle(QFrame::StyledPanel);
        auto* row = new QHBoxLayout(fader_groups[g]);
        for (Colour::Type t : groups[g]) {
            faders[t] = new ColourFader(&state, t, fader_groups[g]);
            row->addWidget(faders[t]);
        }
        faders_row->addWidget(fader_groups[g]);
    }
    // The first addPage call selects its page and fills the lower toolbar at once, so the
    // toolbars, the page group and the actions used there must already exist. The order of the
    // three calls sets the page numbers tested elsewhere: 0 faders, 1 gels, 2 palettes.
    addPage(faders_page, tr("Faders"), &ColourDialog::setBottomActions);
    addPage(gels, tr("Gels"), &ColourDialog::setBottomActions);
    addPage(palettes, tr("Palettes"), &ColourDialog::setBottomActions);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, title_height, 0, 0);
    auto* middle = new QHBoxLayout;
    middle->addWidget(wheel, 1);
    middle->addLayout(pages, 1);
    outer->addWidget(top);
    outer->addLayout(middle, 1);
    outer->addWidget(bottom);

    connect(gels, &ColourGels::gelClicked, this, &ColourDialog::gelClicked);
    connect(palettes, &ColourGels::gelClicked, this, &ColourDialog::customClicked);
    top->addSeparator();
    connect(top->addAction(tr("Close")), &QAction::triggered, this, &QWidget::hide);
    connect(reset, &QAction::triggered, &state, &ColourState::resetRelative);
    connect(gelType, &QAction::triggered, this, &ColourDialog::toggleGelType);
    // The filter setting is kept on any page, but the gels are repainted only while their page is
    // in front.
    connect(filterSimilar, &QAction::toggled, this, [this](bool on) {
        gelFilter.setEnabled(on);
        if (currentPage() == 1) gels->update();
    });
    connect(toggleFadersAction, &QAction::triggered, this, &ColourDialog::toggleFaders);
    connect(&state, &ColourState::modeChanged, this, &ColourDialog::modeChanged);
    connect(&state, &ColourState::selectedColourChanged, this, &ColourDialog::updateGelFilter);
    connect(&state, &ColourState::selectedColourChanged, this, &ColourDialog::updateLabels);
    // A number typed on the console's command line narrows the gel page to that gel.
    if (auto* line = qobject_cast<CommandButton*>(window_widget(command_button_id)))
        connect(line, &CommandButton::nameEntryChanged, this, &ColourDialog::nameEntry);

    if (!colour_programmer) {
        colour_programmer = new ColourProgrammer(&state);
        colour_programmer->loadFromProgrammer();
    }
    // With the width of 800 set above, a parent narrower than 950, or no parent, leaves the cyan,
    // magenta and yellow faders hidden. Otherwise the dialog grows to 950 to make room for them.
    if (!parent || parent->width() < width() + 150) fader_groups[1]->hide();
    else resize(width() + 150, height());
    colourSchemeChanged();
}

// The action carries the page's index in the stack, which tabChanged reads back. It joins the
// group before the callback is connected, so on a click the page has switched by the time the
// callback asks for the current page.
void ColourDialog::addPage(QWidget* page, const QString& title, void (ColourDialog::*callback)()) {
    QAction* a = top->addAction(title);
    a->setCheckable(true);
    pageGroup->addAction(a);
    a->setData(pages->addWidget(page));
    pageActions.append(a);
    connect(a, &QAction::triggered, this, callback);
    // No click has happened for the first page, so its two steps are run by hand.
    if (pageGroup->actions().size() == 1) {
        tabChanged(a);
        (this->*callback)();
    }
}

void ColourDialog::colourSchemeChanged() {
    for (QWidget* w : {static_cast<QWidget*>(top), static_cast<QWidget*>(bottom), static_cast<QWidget*>(fader_groups[0]),
                       static_cast<QWidget*>(fader_groups[1]), static_cast<QWidget*>(fader_groups[2])})
        w->setStyle(console_style());
    wheel->setBackgroundBrush(QColor(QRgb(scheme_background)));
    update();
}

// Finds a button by its caption, also when a value follows on the next line: "Type" matches
// "Type:" with "Linear" below it. The search is by the translated text and returns null when
// nothing matches.
QAction* ColourDialog::action(const QString& text) const {
    for (QAction* a : findChildren<QAction*>())
        if (a->text() == text || a->text().startsWith(text + ":")) return a;
    return nullptr;
}

int ColourDialog::currentPage() const { return pages->currentIndex(); }

// Triggering the action takes the same path as a click, so the page, the checked button and the
// lower toolbar change together. Numbers out of range are ignored.
void ColourDialog::showPage(int page) {
    if (page < 0 || page >= pageActions.size()) return;
    pageActions[page]->trigger();
}

// A gel number typed earlier is dropped on a page change, so the gel page does not come back
// narrowed to it.
void ColourDialog::tabChanged(QAction* action) {
    gelList.setRequested(0);
    pages->setCurrentIndex(action->data().toInt());
    action->setChecked(true);
}

void ColourDialog::modeChanged(ColourState::Mode mode) {
    const bool is_fan = mode == ColourState::FanLinear || mode == ColourState::FanSymmetric;
    // Remembers the last kind of fan, so that switching Fan on again, or picking a two-colour
    // palette, returns to it.
    if (is_fan) fanType = mode;
    // Set without re-entering the mode slots: the state already is in this mode.
    const QSignalBlocker a(fan), b(relative);
    fan->setChecked(is_fan);
    relative->setChecked(mode == ColourState::Relative);
    setBottomActions();
}

// Switching Fan off goes back to Single only when Relative is not on; otherwise the mode is left
// alone. setRelativeMode mirrors this.
void ColourDialog::setFanMode(bool toggled) {
    if (toggled) state.setMode(ColourState::Mode(fanType));
    else if (!relative->isChecked()) state.setMode(ColourState::Single);
}

void ColourDialog::setRelativeMode(bool toggled) {
    if (toggled) state.setMode(ColourState::Relative);
    else if (!fan->isChecked()) state.setMode(ColourState::Single);
}

// Steps through three arrangements: both groups, then red, green and blue alone, then cyan,
// magenta and yellow alone, then both again. isHidden reports a group's own setting even while
// another page covers the faders, which isVisible would not.
void ColourDialog::toggleFaders() {
    QFrame* rgb = fader_groups[0];
    QFrame* cmy = fader_groups[1];
    const bool r = !rgb->isHidden(), c = !cmy->isHidden();
    if (r && c) cmy->hide();
    else if (r) rgb->hide(), cmy->show();
    else if (c) rgb->show();
}

void ColourDialog::setBottomActions() {
    // The actions belong to the dialog, so clearing the toolbar takes them out without deleting
    // them and they can be added again.
    bottom->clear();
    if (state.isFan()) {
        bottom->addAction(typeAction);
        bottom->addAction(selectedAction);
        bottom->addAction(multiAction);
    } else if (state.currentMode() == ColourState::Relative) {
        bottom->addAction(reset);
        bottom->addAction(blank[0]);
        bottom->addAction(blank[1]);
    } else {
        for (QAction* a : blank) bottom->addAction(a);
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

// Handles the three fan buttons; the other actions in this toolbar have connections of their own
// and only get the label update at the end.
void ColourDialog::toolbarClicked(QAction* action) {
    if (action == typeAction) {
        state.setMode(fanType == ColourState::FanLinear ? ColourState::FanSymmetric : ColourState::FanLinear);
    } else if (action == selectedAction) {
        state.setSelected(state.selectedEnd() == ColourState::End ? ColourState::Start : ColourState::End);
    } else if (action == multiAction) {
        // Cycles 3, 1, 2 and back to 3, shown by updateLabels as Both, Head, Element and Both.
        const int m = state.multiMode();
        // Any other value stays, and is announced all the same.
        state.setMultiMode(m == 3 ? 1 : m == 1 ? 2 : m == 2 ? 3 : m);
    }
    updateLabels();
}

void ColourDialog::updateLabels() {
    typeAction->setText(tr("Type") + ":\n" + (fanType == ColourState::FanLinear ? tr("Linear") : tr("Symmetric")));
    selectedAction->setText(tr("Selected") + ":\n" + (state.selectedEnd() == ColourState::End ? tr("End") : tr("Start")));
    const int m = state.multiMode();
    multiAction->setText(tr("Multi") + ":\n" + (m == 3 ? tr("Both") : m & 1 ? tr("Head") : m & 2 ? tr("Element") : QString()));
    static const char* const makers[] = {"", "Lee", "Rosco", "GAM", "Apollo"};
    // A type outside 1 to 4 uses entry 0, an empty name, instead of reading past the table.
    gelType->setText(tr("Gel type") + ":\n" + makers[gelList.type() >= 1 && gelList.type() <= 4 ? gelList.type() : 0]);
    if (currentPage() == 2) palettes->update();
}

void ColourDialog::gelClicked(uint index) {
    const Colour c = gelFilter.colour(index);
    if (!c.isNull) state.adjust(c);
}

void ColourDialog::toggleGelType() {
    const int t = gelList.type();
    gelList.setType(t == ColourGelList::Lee     ? ColourGelList::Rosco
                     : t == ColourGelList::Rosco  ? ColourGelList::Apollo
                     : t == ColourGelList::Apollo ? ColourGelList::Gam
                                                  : ColourGelList::Lee);
    // The filter keeps indexes into the list shown; they belong to the maker just left.
    gelFilter.rebuild();
    gels->scrollToTop();
    updateLabels();
}

// A palette entry holds one or two colours, and a null second colour marks a single one. Relative
// mode is left before the colour is applied, for Single or for the last kind of fan. A null first
// colour changes nothing.
void ColourDialog::customClicked(uint index) {
    if (currentPage() != 2) return;
    const Colour c1 = palette_list->colour(index), c2 = palette_list->endColour(index);
    if (c1.isNull) return;
    if (state.currentMode() == ColourState::Relative)
        state.setMode(c2.isNull ? ColourState::Single : ColourState::Mode(fanType));
    if (c2.isNull) {
        state.adjust(c1);
        return;
    }
    // Two colours: a fan from the one to the other.
    state.setMode(ColourState::Mode(fanType));
    // The end has to be selected before each adjust, as that decides which end of the fan takes
    // the colour. The fan's End stays selected afterwards.
    state.setSelected(ColourState::Start);
    state.adjust(c1);
    state.setSelected(ColourState::End);
    state.adjust(c2);
}

// On the gel page, presses of keys 13 and 16 to 19 are turned into Enter and the arrow keys for
// the gel list. Other keys, key releases and the other pages go to the base class.
void ColourDialog::windowMessage(int message, int code, int parameter) {
    if (message == message_command && code == command_key && (parameter & window_key_press) && currentPage() == 1) {
        const int key = parameter & 0xFFFF;
        const int qt_key = key == 13 ? Qt::Key_Enter : key == 16 ? Qt::Key_Up : key == 17 ? Qt::Key_Down
                           : key == 18 ? Qt::Key_Left : key == 19 ? Qt::Key_Right : 0;
        if (qt_key) {
            QKeyEvent press(QEvent::KeyPress, qt_key, Qt::NoModifier);
            // sendEvent delivers before it returns, so the event may live on the stack.
            QCoreApplication::sendEvent(gels, &press);
        }
        if (qt_key) return;
    }
    CvDialog::windowMessage(message, code, parameter);
}

// The newly selected colour becomes the one the filter compares with. A requested gel number is
// cleared as well, so a typed number holds only until the colour changes.
void ColourDialog::updateGelFilter() {
    gelFilter.setReference(state.selectedColour());
    gelList.setRequested(0);
    if (currentPage() == 1) gels->update();
}

void ColourDialog::nameEntry(const QString& entry) {
    if (isHidden()) return;
    bool digits = !entry.isEmpty();
    for (QChar ch : entry) digits = digits && ch.isDigit();
    // "12" asks for gel 12, while "12a" or an empty entry gives 0, which drops the request. A
    // number too large for an int also gives 0, as toInt fails on it.
    gelList.setRequested(digits ? entry.toInt() : 0);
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
    // The flag goes off with the focus even if the window stays open, and focusInEvent sets it
    // again.
    colour_picker_active = 0;
    CvDialog::focusOutEvent(event);
}

// The console's keys work while the picker has the focus.
void ColourDialog::keyPressEvent(QKeyEvent* event) { forward_key_event(event, true); }
void ColourDialog::keyReleaseEvent(QKeyEvent* event) { forward_key_event(event, false); }

// main_window is used only when the dialog is created; later calls bring the existing one forward.
void open_colour_picker(QWidget* main_window) {
    if (!picker) picker = new ColourDialog(main_window);
    picker->show();
    picker->activateWindow();
    picker->setFocus(Qt::OtherFocusReason);
    picker->raise();
}

// Null until the picker has been opened once.
ColourDialog* colour_picker_window() { return picker; }

// Does nothing before the first dialog has created colour_programmer.
void reload_colour_picker() {
    if (colour_programmer) colour_programmer->loadFromProgrammer();
}
