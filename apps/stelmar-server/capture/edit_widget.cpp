#include "apps/stelmar-server/capture/edit_widget.h"

#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/capture/feed.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ScreenCapture {

namespace {

template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

template <typename W>
W* fixed(W* widget) {
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return widget;
}

QLabel* rightAligned(QLabel* label) {
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The form's texts are translated in the form's own context.
QString ui_text(const char* text) { return QCoreApplication::translate("EditWidget", text); }

QSpinBox* spin(const char* name, int maximum, QWidget* parent) {
    auto* box = named(new QSpinBox(parent), name);
    box->setRange(0, maximum);
    return box;
}

}  // namespace

EditWidget::EditWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EditWidget"));
    resize(532, 330);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    auto* column = named(new QVBoxLayout(this), "verticalLayout");
    column->setContentsMargins(0, 0, 0, 0);

    // The capture area placed with the mouse on a picture of its screen.
    positionBox_ = named(new QGroupBox(this), "feedPositionBox");
    positionBox_->setAlignment(Qt::AlignCenter);
    positionBox_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    auto* positionLayout = named(new QHBoxLayout(positionBox_), "feedPositionLayout");
    column->addWidget(positionBox_, 1);

    auto* lower = named(new QWidget(this), "horizontalWidget");
    lower->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = named(new QHBoxLayout(lower), "horizontalLayout");
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = named(new QVBoxLayout(), "verticalLayout_2");
    auto* nameWidget = named(new QWidget(lower), "widget");
    auto* nameRow = named(new QHBoxLayout(nameWidget), "horizontalLayout_8");
    nameRow->setContentsMargins(9, 0, 9, 0);
    feedNameLabel_ = fixed(named(new QLabel(nameWidget), "feedNameLabel"));
    feedName_ = named(new QLineEdit(nameWidget), "feedName");
    feedNameLabel_->setBuddy(feedName_);
    nameRow->addWidget(feedNameLabel_);
    nameRow->addWidget(feedName_);
    left->addWidget(nameWidget);

    captureArea_ = named(new QGroupBox(lower), "captureArea");
    captureArea_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* captureLayout = named(new QVBoxLayout(captureArea_), "captureAreaLayout");
    auto* monitorRow = named(new QHBoxLayout(), "monitorLayout");
    monitorLabel_ = fixed(named(new QLabel(captureArea_), "monitorLabel"));
    monitorCombo_ = named(new QComboBox(captureArea_), "monitorCombo");
    monitorCombo_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    monitorLabel_->setBuddy(monitorCombo_);
    monitorRow->addWidget(monitorLabel_);
    monitorRow->addWidget(monitorCombo_);
    captureLayout->addLayout(monitorRow);
    auto* grid = named(new QGridLayout(), "gridLayout");
    for (int c = 0; c < 4; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 1);
    }
    areaX_ = spin("areaX", 2000, captureArea_);
    areaY_ = spin("areaY", 2000, captureArea_);
    areaW_ = spin("areaW", 8000, captureArea_);   // a wide desktop's width, past the other boxes' 2000
    areaH_ = spin("areaH", 2000, captureArea_);
    topLeftX_ = fixed(named(new QLabel(captureArea_), "label_2"));
    areaWidth_ = rightAligned(named(new QLabel(captureArea_), "label_4"));
    topLeftY_ = fixed(named(new QLabel(captureArea_), "label_3"));
    areaHeight_ = rightAligned(named(new QLabel(captureArea_), "label_5"));
    const std::pair<QLabel*, QSpinBox*> areaCells[] = {{topLeftX_, areaX_}, {areaWidth_, areaW_}, {topLeftY_, areaY_}, {areaHeight_, areaH_}};
    for (int i = 0; i < 4; ++i) {
        areaCells[i].first->setBuddy(areaCells[i].second);
        grid->addWidget(areaCells[i].first, i / 2, (i % 2) * 2);
        grid->addWidget(areaCells[i].second, i / 2, (i % 2) * 2 + 1);
    }
    captureLayout->addLayout(grid);
    left->addWidget(captureArea_);
    row->addLayout(left);

    streaming_ = named(new QGroupBox(lower), "streamingOutput");
    streaming_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* streamingLayout = named(new QVBoxLayout(streaming_), "verticalLayout_4");
    aspectRatio_ = fixed(named(new QCheckBox(streaming_), "aspectRatio"));
    bilinearScale_ = named(new QCheckBox(streaming_), "bilinearScale");
    streamingLayout->addWidget(aspectRatio_);
    streamingLayout->addWidget(bilinearScale_);
    auto* outGrid = named(new QGridLayout(), "gridLayout_2");
    outGrid->setColumnStretch(0, 1);
    outW_ = spin("outW", 2000, streaming_);
    outH_ = spin("outH", 2000, streaming_);
    fps_ = spin("fps", 60, streaming_);
    outWidth_ = fixed(rightAligned(named(new QLabel(streaming_), "label_7")));
    outHeight_ = fixed(rightAligned(named(new QLabel(streaming_), "label_8")));
    fpsLabel_ = rightAligned(named(new QLabel(streaming_), "label_9"));
    const std::pair<QLabel*, QSpinBox*> outCells[] = {{outWidth_, outW_}, {outHeight_, outH_}, {fpsLabel_, fps_}};
    for (int r = 0; r < 3; ++r) {
        outCells[r].first->setBuddy(outCells[r].second);
        outGrid->addWidget(outCells[r].first, r, 0);
        outGrid->addWidget(outCells[r].second, r, 1);
    }
    streamingLayout->addLayout(outGrid);
    row->addWidget(streaming_);
    column->addWidget(lower, 0);

    dmxGroup_ = named(new QGroupBox(this), "dmxOutputGroup");
    dmxGroup_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* dmxLayout = named(new QVBoxLayout(dmxGroup_), "verticalLayout_3");
    auto* dmxRow = named(new QHBoxLayout(), "horizontalLayout_2");
    dmxEnable_ = fixed(named(new QCheckBox(dmxGroup_), "dmxEnableCheckbox"));
    dmxConfigure_ = named(new QPushButton(dmxGroup_), "dmxConfigureButton");
    dmxConfigure_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    dmxStatus_ = named(new QLabel(dmxGroup_), "dmxStatus");
    dmxRow->addWidget(dmxEnable_);
    dmxRow->addWidget(dmxConfigure_);
    dmxRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    dmxRow->addWidget(dmxStatus_);
    dmxLayout->addLayout(dmxRow);
    auto* intensityRow = named(new QHBoxLayout(), "horizontalLayout_3");
    intensityLow_ = named(new QLabel(dmxGroup_), "label");
    dmxIntensity_ = named(new QSlider(Qt::Horizontal, dmxGroup_), "dmxIntensity");
    dmxIntensity_->setRange(0, 99);
    dmxIntensity_->setValue(99);
    intensityHigh_ = named(new QLabel(dmxGroup_), "label_6");
    intensityRow->addWidget(intensityLow_);
    intensityRow->addWidget(dmxIntensity_);
    intensityRow->addWidget(intensityHigh_);
    dmxLayout->addLayout(intensityRow);
    column->addWidget(dmxGroup_, 0);

    QWidget* const tabOrder[] = {feedName_, monitorCombo_, areaX_, areaY_, areaW_, areaH_, aspectRatio_, outW_, outH_, fps_};
    for (size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);
    retranslateUi();

    geometryScene_ = new ScreenGeometryScene(this);
    geometryView_ = new ScreenGeometryView;
    // Drawn through OpenGL, like the output windows: the feed's picture moves with its area.
    geometryView_->setViewport(new QOpenGLWidget);
    geometryView_->setMinimumSize(160, 120);
    geometryView_->setAlignment(Qt::AlignCenter);
    geometryView_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    geometryView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    geometryView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    geometryView_->setBackgroundRole(QPalette::Dark);
    geometryView_->setScene(geometryScene_);
    positionLayout->addWidget(geometryView_);
    const float scale = geometryScene_->setViewport(QSizeF(geometryView_->minimumSize()));
    geometryView_->scale(scale, scale);

    updateScreenCombo();
    startTimer(1000, Qt::CoarseTimer);
}

void EditWidget::retranslateUi() {
    setWindowTitle(ui_text("Feed"));
    positionBox_->setTitle(ui_text("Feed Position"));
    feedNameLabel_->setText(ui_text("Feed Name"));
    captureArea_->setTitle(ui_text("Capture Area"));
    monitorLabel_->setText(ui_text("Monitor"));
    topLeftX_->setText(ui_text("Top Left X"));
    areaWidth_->setText(ui_text("Width"));
    topLeftY_->setText(ui_text("Top Left Y"));
    areaHeight_->setText(ui_text("Height"));
    streaming_->setTitle(ui_text("Streaming Output"));
    aspectRatio_->setText(ui_text("Keep Aspect Ratio"));
    bilinearScale_->setText(ui_text("Bilinear Scaling"));
    outWidth_->setText(ui_text("Width"));
    outHeight_->setText(ui_text("Height"));
    fpsLabel_->setText(ui_text("FPS"));
    dmxGroup_->setTitle(ui_text("DMX Output"));
    dmxEnable_->setText(ui_text("Enabled"));
    dmxConfigure_->setText(ui_text("Configure..."));
    dmxStatus_->setText(ui_text("TextLabel"));
    intensityLow_->setText(ui_text("Intensity 0"));
    intensityHigh_->setText(ui_text("100"));
}

void EditWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslateUi();
}

EditWidget::~EditWidget() { disconnectFeed(); }

void EditWidget::disconnectFeed() {
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
    connections_.clear();
}

void EditWidget::connectFeed(Feed& feed) {
    disconnectFeed();
    {
        const QSignalBlocker blockers[] = {QSignalBlocker(monitorCombo_), QSignalBlocker(feedName_), QSignalBlocker(areaX_),
                                           QSignalBlocker(areaY_),        QSignalBlocker(areaW_),    QSignalBlocker(areaH_),
                                           QSignalBlocker(aspectRatio_),  QSignalBlocker(bilinearScale_), QSignalBlocker(outW_),
                                           QSignalBlocker(outH_),         QSignalBlocker(fps_),      QSignalBlocker(dmxEnable_),
                                           QSignalBlocker(dmxIntensity_)};
        monitorCombo_->setCurrentIndex(feed.screen() >= 0 && feed.screen() < monitor_entries_ ? feed.screen() : -1);
        feedName_->setText(feed.name());
        onCaptureAreaChange(feed.captureArea());
        aspectRatio_->setChecked(feed.keepAspectRatio());
        bilinearScale_->setChecked(feed.useBilinearScaling());
        outW_->setValue(feed.outputWidth());
        outH_->setValue(feed.outputHeight());
        fps_->setValue(int(feed.framesPerSecond()));
        dmxEnable_->setChecked(feed.dmxEnabled());
        dmxIntensity_->setValue(feed.dmxIntensity());
    }
    const auto status = feed.dmxEngine()->status();
    updateDmxMessage(status.first, status.second);
    dmxSetup_.setFeed(feed);
    if (feed.screen() >= 0) geometryScene_->setScreen(uint(feed.screen()));
    geometryScene_->setArea(feed.captureArea());

    // In this order: an area the feed reports reaches the spin boxes before the geometry editor.
    Feed* f = &feed;
    auto keep = [this](QMetaObject::Connection c) { connections_.push_back(std::move(c)); };
    keep(connect(feedName_, &QLineEdit::textChanged, f, &Feed::setName));
    keep(connect(areaX_, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setAreaX));
    keep(connect(areaY_, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setAreaY));
    keep(connect(areaW_, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setAreaW));
    keep(connect(areaH_, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setAreaH));
    keep(connect(f, &Feed::captureAreaChanged, this, &EditWidget::onCaptureAreaChange));
    keep(connect(aspectRatio_, &QCheckBox::clicked, f, &Feed::setKeepAspectRatio));
    keep(connect(bilinearScale_, &QCheckBox::clicked, f, &Feed::setUseBilinearScaling));
    keep(connect(f, &Feed::useBilinearScalingChanged, bilinearScale_, &QCheckBox::setChecked));
    keep(connect(outW_, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setOutputWidth));
    // A refitted output size comes back; the feed ignores the echo of the value it holds.
    keep(connect(f, &Feed::outputWidthChanged, outW_, &QSpinBox::setValue));
    keep(connect(outH_, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setOutputHeight));
    keep(connect(f, &Feed::outputHeightChanged, outH_, &QSpinBox::setValue));
    keep(connect(fps_, qOverload<int>(&QSpinBox::valueChanged), f, [f](int v) { f->setFramesPerSecond(uint(v)); }));
    keep(connect(monitorCombo_, qOverload<int>(&QComboBox::activated), f, &Feed::setScreen));
    keep(connect(f, &Feed::screenChanged, geometryScene_, [this](int screen) { geometryScene_->setScreen(uint(screen)); }));
    keep(connect(f, &Feed::errorsChanged, this, &EditWidget::updateFeedErrors));
    keep(connect(f, &Feed::pixmapChanged, geometryScene_, [this](const QPixmap& p, const QRect&) { geometryScene_->setPixmap(p); }));
    keep(connect(f, &Feed::captureAreaChanged, geometryScene_, &ScreenGeometryScene::setArea));
    keep(connect(geometryScene_, &ScreenGeometryScene::areaChanged, f, &Feed::setCaptureArea));
    keep(connect(dmxEnable_, &QCheckBox::toggled, f, &Feed::setDmxEnabled));
    keep(connect(dmxConfigure_, &QPushButton::pressed, this, &EditWidget::dmxConfig));
    keep(connect(dmxIntensity_, &QSlider::valueChanged, f, &Feed::setDmxIntensity));
    keep(connect(feed.dmxEngine().get(), &DMXOutputEngine::messageChanged, this, &EditWidget::updateDmxMessage,
                 Qt::QueuedConnection));
}

void EditWidget::dmxConfig() { dmxSetup_.exec(); }

void EditWidget::onCaptureAreaChange(QRect area) {
    const QSignalBlocker bx(areaX_), by(areaY_), bw(areaW_), bh(areaH_);
    areaX_->setValue(area.left());
    areaY_->setValue(area.top());
    areaW_->setValue(area.width());
    areaH_->setValue(area.height());
}

void EditWidget::updateScreenCombo() {
    const QSignalBlocker blocker(monitorCombo_);
    const int current = monitorCombo_->currentIndex();
    monitorCombo_->clear();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Nine entries whatever is plugged in: an entry's index is its screen number.
    for (int i = 0; i < monitor_entries_; ++i) {
        QString text = QString::number(i);
        if (i < screens.size()) text += QStringLiteral(" : ") + QString(screens[i]->name()).remove(QStringLiteral("\\\\.\\"));
        monitorCombo_->addItem(text, i);
    }
    monitorCombo_->setCurrentIndex(current);
}

// Red text where the last frame was too big to stream, or the measured rate is below the asked one.
void EditWidget::updateFeedErrors(Feed::Errors errors) {
    auto paint = [](QSpinBox* box, bool failing) {
        QPalette palette = box->palette();
        const QBrush text = failing ? QBrush(Qt::red) : QBrush(QApplication::palette().color(QPalette::Text));
        palette.setBrush(QPalette::All, QPalette::Text, text);
        box->setPalette(palette);
    };
    paint(outH_, errors.testFlag(Feed::ImageTooBig));
    paint(outW_, errors.testFlag(Feed::ImageTooBig));
    paint(fps_, errors.testFlag(Feed::FpsTooLow));
}

void EditWidget::updateDmxMessage(bool error, QString message) {
    dmxStatus_->setText(message);
    dmxStatus_->setStyleSheet(error ? QStringLiteral("color: red") : QString());
}

void EditWidget::timerEvent(QTimerEvent*) { updateScreenCombo(); }

}  // namespace ScreenCapture
