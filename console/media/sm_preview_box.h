#pragma once
// The embedded player's preview (window 42): one layer of the player, or its whole output, in a
// small GL view, with the pixel-map set-up modes on soft buttons 1 and 2. Encoder 0 steps the
// layer shown in the preview mode.
#include "console/windows/qt_box.h"

class CvAction;
class CvActionGroup;
class SmPixmapWindow;

inline constexpr int preview_window_id = 42;

class SmPreviewBox : public QtBox {
    Q_OBJECT
public:
    enum Mode { Preview = 0, Setup = 1, Expanded = 2 };

    SmPreviewBox(QWidget* parent, int id);
    ~SmPreviewBox() override;

    Mode mode() const { return mode_; }
    // 1-8 media layers, 9 the text layer, 10 the whole output.
    int previewLayer() const { return preview_layer_; }
    SmPixmapWindow* view() const { return view_; }
    CvAction* previewLayerAction() const { return preview_layer_action_; }

    void refresh() override { setTitle(); }
    void windowFocused() override;
    int commandEntered(const QString&, int) override { return 0; }

public slots:
    void setTitle();
    void setMode(SmPreviewBox::Mode m);

private:
    void stepPreviewLayer(bool shift);
    void showLayer(int layer);

    int preview_layer_ = 10;
    SmPixmapWindow* view_;
    Mode mode_ = Preview;
    CvActionGroup* mode_group_;
    CvAction* preview_ = nullptr;
    CvAction* setup_ = nullptr;
    CvAction* expanded_ = nullptr;
    CvAction* preview_layer_action_ = nullptr;
};

// The value line of a layer number: "Layer 1" to "Layer 8", "Text", "Output".
QString preview_layer_text(int layer);

QWidget* make_preview_box(QWidget* parent, int id);
