#pragma once
// The widget of the PATCH window (window 3): a Boxs whose operations are the patch window's.
#include "console/windows/boxs.h"

class QWidget;

class PatchBoxs : public Boxs {
    Q_OBJECT
public:
    PatchBoxs(QWidget* parent, int id);

    int refreshItems() override;
    int itemText(int item, WindowCell& cell) override;
    int setView(uint16_t view, int argument) override;
    int itemCommand(int item) override;
    int windowProc(int message, uint16_t code, int parameter) override;
    int helpTopic(char* text) override;

public slots:
    // The main window's test-show request: PATCH opens in its Heads view and asks for the head
    // type of the test show. 1.
    int win_patch_test_show();
};

// The box maker the program registers for window 3 (window_types.h).
QWidget* make_patch_box(QWidget* parent, int id);
