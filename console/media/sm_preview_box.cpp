#include "console/media/sm_preview_box.h"

#include "console/media/sm_pixmap_window.h"
#include "console/windows/cv_action.h"

#include <QVBoxLayout>

QString preview_layer_text(int layer) {
    if (layer >= 1 && layer <= 8) return QStringLiteral("Layer %1").arg(layer);
    return layer == 9 ? QStringLiteral("Text") : QStringLiteral("Output");
}

SmPreviewBox::SmPreviewBox(QWidget* parent, int id)
    : QtBox(parent, id), view_(new SmPixmapWindow), mode_group_(new CvActionGroup(true, this)) {
    setContentsMargins(0, qtbox_title_height, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);

    struct ModeButton {
        CvAction** action;
        const char* line0;
        const char* line1;
        Mode mode;
    };
    const ModeButton buttons[] = {{&preview_, "STELMAR", "PREVIEW", Preview},
                                  {&setup_, "PIXMAP", "SETUP", Setup},
                                  {&expanded_, "PIXMAP", "EXPANDED", Expanded}};
    int soft = 0;
    for (const ModeButton& b : buttons) {
        auto* a = new CvAction(QString::fromLatin1(b.line0), QString::fromLatin1(b.line1), this);
        a->setCheckable(true);
        mode_group_->addAction(a);
        const Mode m = b.mode;
        connect(a, &CvAction::buttonActivated, this, [this, m] { setMode(m); });
        setButtonAction(uint(soft++), a);
        *b.action = a;
    }
    preview_->setChecked(true);

    preview_layer_action_ = new CvAction(QStringLiteral("Layer"), QString(), this);
    connect(preview_layer_action_, &CvAction::buttonActivated, this, &SmPreviewBox::stepPreviewLayer);
    preview_layer_action_->setEncoderText(2, preview_layer_text(preview_layer_));
    setMode(Preview);
}

SmPreviewBox::~SmPreviewBox() = default;

void SmPreviewBox::setTitle() {
    QtBox::setTitle(mode_ == Preview ? QStringLiteral("MEDIA PLAYER PREVIEW") : QStringLiteral("PIXMAP SETUP"));
}

void SmPreviewBox::setMode(Mode m) {
    mode_ = m;
    setTitle();
    if (m != Preview) {
        for (uint e = 0; e < 8; ++e) setEncoderAction(e, nullptr);
        return;
    }
    setEncoderAction(0, preview_layer_action_);
    for (uint e = 1; e < 8; ++e) setEncoderAction(e, nullptr);
    showLayer(preview_layer_);
}

void SmPreviewBox::windowFocused() {
    setTitle();
    view_->show();
}

void SmPreviewBox::stepPreviewLayer(bool shift) {
    int l = preview_layer_ + (shift ? -1 : 1);
    if (l < 1) l = 10;
    if (l > 10) l = 1;
    preview_layer_ = l;
    preview_layer_action_->setEncoderText(2, preview_layer_text(l));
    showLayer(l);
}

void SmPreviewBox::showLayer(int layer) { view_->setLayer(unsigned(layer - 1)); }

QWidget* make_preview_box(QWidget* parent, int id) { return new SmPreviewBox(parent, id); }
