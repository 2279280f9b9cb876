#pragma once
// The COLOUR PICKER window (console window 115): the wheel, the faders or the gel grid, the
// preview and the mode switches over one colour state, written to the selected heads through
// the programmer bridge. One window for the program; closing hides it.
#include "core/input/key_dispatch.h"   // colour_picker_active: the console keys come here while set
#include <QPointer>

#include "console/shell/cv_dialog.h"
#include "console/tools/colour_gels.h"
#include "console/tools/colour_palette_list.h"
#include "console/tools/colour_state.h"
#include "console/tools/colour_views.h"

class QAction;
class QActionGroup;
class QStackedLayout;
class QToolBar;

class ColourDialog : public CvDialog {
    Q_OBJECT
public:
    static constexpr int window_id = 115;
    explicit ColourDialog(QWidget* parent);

    ColourState* colourState() { return &state; }
    ColourWheel* colourWheel() { return wheel; }
    ColourGels* gelsPage() { return gels; }
    ColourGels* palettesPage() { return palettes; }
    ColourGelList* gelListModel() { return &gelList; }
    // The context toolbar under the wheel and pages.
    QToolBar* contextBar() const { return bottom; }
    QAction* action(const QString& text) const;
    int currentPage() const;
    void showPage(int page);
    // The console's Enter and arrow keys move and apply the gel highlight on the gels page.
    void windowMessage(int message, int code, int parameter) override;

    // The scheme's colours and the console's style on the toolbars, fader groups and wheel.
    void colourSchemeChanged() override;

public slots:
    void modeChanged(ColourState::Mode mode);
    void toggleFaders();
    void setFanMode(bool toggled);
    void setRelativeMode(bool toggled);
    void setBottomActions();
    void toolbarClicked(QAction* action);
    void tabChanged(QAction* action);
    void gelClicked(uint index);
    void toggleGelType();
    void updateGelFilter();
    void customClicked(uint index);
    void nameEntry(const QString& entry);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void updateLabels();
    void addPage(QWidget* page, const QString& title, void (ColourDialog::*callback)());
    ColourState state;
    ColourWheel* wheel;
    ColourPreview* preview;
    ColourGelList gelList;
    ColourGelFilter gelFilter{&gelList};
    ColourGels* gels;
    ColourGels* palettes;
    QStackedLayout* pages;
    QToolBar* top;
    QToolBar* bottom;
    ColourFader* faders[9] = {};   // by their type
    QFrame* fader_groups[3];   // red-green-blue, cyan-magenta-yellow, hue-saturation-intensity
    int fanType = ColourState::FanSymmetric;
    QAction *fan, *relative, *typeAction, *selectedAction, *multiAction, *reset, *gelType, *filterSimilar, *toggleFadersAction;
    QAction* blank[3];   // fill the context toolbar in single and relative mode
    QActionGroup* pageGroup;
    QList<QAction*> pageActions;
};

// Opens (first time: makes) the program's picker over the main window.
void open_colour_picker(QWidget* main_window);
// The program's picker, null before the first opening.
ColourDialog* colour_picker_window();
// The picker follows the selection: the bridge loads again (the data windows changed).
void reload_colour_picker();
