#pragma once
// The embedded player's preview (window 42): one layer of the player, or its whole output, in a
// small GL view, with the pixel-map set-up modes on soft buttons 1 and 2. Encoder 0 steps the
// layer shown in the preview mode; in the set-up modes it picks one of grids 1-10 and encoders 1-7
// edit that grid's media feed (levels in Setup, the sampled area in Expanded).
#include "console/windows/qt_box.h"

#include <functional>

class CvAction;
class CvActionGroup;
class SmPixmapOptions;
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
    // The grid being set up (1-10) and its options.
    int grid() const { return grid_; }
    SmPixmapOptions* options() const { return options_; }

    void titleRefresh() override { setTitle(); }
    void focusRefresh() override;
    int commandEntered(const QString&, int) override { return 0; }

public slots:
    void setTitle();
    void setMode(SmPreviewBox::Mode m);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum OptionAction { Enabled, Layer, Flip, Red, Green, Blue, Intensity, Top, Left, Width, Height, OptionCount };

    void makeOptionActions();
    void bindEncoders();
    void stepPreviewLayer(bool shift);
    void showLayer(int layer);
    // The layer of the grid being set up, when the grid exists.
    void showGridLayer();
    void selectGrid(int n);
    // The values follow every change of the grid's options, also one made elsewhere (a cue's
    // command, the engine thread): the encoders never show a stale setting.
    void followOptions();
    // A missing grid: "No grid", the option encoders disabled and blank; a present one: the
    // mode's encoders bound again and the values shown.
    void showNoGrid(bool missing);
    void refreshValues();
    // Runs an edit of the options and shows the outcome; a grid that has gone shows "No grid".
    void editOptions(const std::function<void(SmPixmapOptions&)>& edit);
    void stepLayer(int step);
    void nextFlip();

    int grid_ = 1;
    SmPixmapOptions* options_;
    QMetaObject::Connection options_connection_;
    bool grid_missing_ = false;   // "No grid" is shown
    int preview_layer_ = 10;
    SmPixmapWindow* view_;
    Mode mode_ = Preview;
    CvActionGroup* mode_group_;
    CvAction* preview_ = nullptr;
    CvAction* setup_ = nullptr;
    CvAction* expanded_ = nullptr;
    CvAction* preview_layer_action_ = nullptr;
    CvAction* grid_action_ = nullptr;
    CvAction* option_actions_[OptionCount] = {};
};

// The value line of a layer number: "Layer 1" to "Layer 8", "Text", "Output".
QString preview_layer_text(int layer);

QWidget* make_preview_box(QWidget* parent, int id);
