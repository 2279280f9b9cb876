#include "apps/stelmar-server/capture/edit_widget.h"

#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/capture/feed.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ScreenCapture {

namespace {

template <typename W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QSpinBox* spin(const char* name, int maximum, QWidget* parent) {
    auto* box = named(new QSpinBox(parent), name);
    box->setRange(0, maximum);
    return box;
}

}  // namespace

EditWidget::EditWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("EditWidget"));
    setWindowTitle(tr("Feed"));
    auto* column = named(new QVBoxLayout(this), "verticalLayout");
    column->setContentsMargins(0, 0, 0, 0);

    // The capture area placed with the mouse on a picture of its screen.
    auto* position = named(new QGroupBox(tr("Feed Position"), this), "feedPositionBox");
    position->setAlignment(Qt::AlignCenter);
    position->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    auto* positionLayout = named(new QHBoxLayout(position), "feedPositionLayout");
    geometryScene_ = new ScreenGeometryScene(this);
    geometryView_ = new ScreenGeometryView;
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
    column->addWidget(position, 1);

    auto* row = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    auto* nameRow = new QHBoxLayout();
    nameRow->addWidget(named(new QLabel(tr("Feed Name"), this), "feedNameLabel"));
    feedName_ = named(new QLineEdit(this), "feedName");
    nameRow->addWidget(feedName_);
    left->addLayout(nameRow);

    auto* capture = named(new QGroupBox(tr("Capture Area"), this), "captureArea");
    auto* captureLayout = new QVBoxLayout(capture);
    auto* monitorRow = new QHBoxLayout();
    monitorRow->addWidget(named(new QLabel(tr("Monitor"), capture), "monitorLabel"));
    monitorCombo_ = named(new QComboBox(capture), "monitorCombo");
    monitorRow->addWidget(monitorCombo_);
    captureLayout->addLayout(monitorRow);
    auto* grid = new QGridLayout();
    areaX_ = spin("areaX", 2000, capture);
    areaY_ = spin("areaY", 2000, capture);
    areaW_ = spin("areaW", 8000, capture);
    areaH_ = spin("areaH", 2000, capture);
    grid->addWidget(new QLabel(tr("Top Left X"), capture), 0, 0);
    grid->addWidget(areaX_, 0, 1);
    grid->addWidget(new QLabel(tr("Width"), capture), 0, 2);
    grid->addWidget(areaW_, 0, 3);
    grid->addWidget(new QLabel(tr("Top Left Y"), capture), 1, 0);
    grid->addWidget(areaY_, 1, 1);
    grid->addWidget(new QLabel(tr("Height"), capture), 1, 2);
    grid->addWidget(areaH_, 1, 3);
    captureLayout->addLayout(grid);
    left->addWidget(capture);
    row->addLayout(left);

    auto* streaming = named(new QGroupBox(tr("Streaming Output"), this), "streamingOutput");
    auto* streamingLayout = new QVBoxLayout(streaming);
    aspectRatio_ = named(new QCheckBox(tr("Keep Aspect Ratio"), streaming), "aspectRatio");
    bilinearScale_ = named(new QCheckBox(tr("Bilinear Scaling"), streaming), "bilinearScale");
    streamingLayout->addWidget(aspectRatio_);
    streamingLayout->addWidget(bilinearScale_);
    auto* outGrid = new QGridLayout();
    outW_ = spin("outW", 2000, streaming);
    outH_ = spin("outH", 2000, streaming);
    fps_ = spin("fps", 60, streaming);
    outGrid->addWidget(new QLabel(tr("Width"), streaming), 0, 0);
    outGrid->addWidget(outW_, 0, 1);
    outGrid->addWidget(new QLabel(tr("Height"), streaming), 1, 0);
    outGrid->addWidget(outH_, 1, 1);
    outGrid->addWidget(new QLabel(tr("FPS"), streaming), 2, 0);
    outGrid->addWidget(fps_, 2, 1);
    streamingLayout->addLayout(outGrid);
    row->addWidget(streaming);
    column->addLayout(row);

    auto* dmx = named(new QGroupBox(tr("DMX Output"), this), "dmxOutputGroup");
    auto* dmxLayout = new QVBoxLayout(dmx);
    auto* dmxRow = new QHBoxLayout();
    dmxEnable_ = named(new QCheckBox(tr("Enabled"), dmx), "dmxEnableCheckbox");
    dmxStatus_ = named(new QLabel(dmx), "dmxStatus");
    dmxRow->addWidget(dmxEnable_);
    dmxRow->addStretch();
    dmxRow->addWidget(dmxStatus_);
    auto* configure = named(new QPushButton(tr("Configure..."), dmx), "dmxConfigureButton");
    configure->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    dmxRow->addWidget(configure);
    // The dialog opens as the mouse button goes down on the button.
    connect(configure, &QPushButton::pressed, this, &EditWidget::dmxConfig);
    dmxLayout->addLayout(dmxRow);
    auto* intensityRow = new QHBoxLayout();
    intensityRow->addWidget(new QLabel(tr("Intensity 0"), dmx));
    dmxIntensity_ = named(new QSlider(Qt::Horizontal, dmx), "dmxIntensity");
    dmxIntensity_->setRange(0, 99);
    dmxIntensity_->setValue(99);
    intensityRow->addWidget(dmxIntensity_);
    intensityRow->addWidget(new QLabel(QStringLiteral("100"), dmx));
    dmxLayout->addLayout(intensityRow);
    column->addWidget(dmx);

    updateScreenCombo();
    startTimer(1000, Qt::CoarseTimer);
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

    Feed* f = &feed;
    auto keep = [this](QMetaObject::Connection c) { connections_.push_back(std::move(c)); };
    keep(connect(feedName_, &QLineEdit::textEdited, f, &Feed::setName));
    keep(connect(monitorCombo_, qOverload<int>(&QComboBox::activated), f, &Feed::setScreen));
    keep(connect(areaX_, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setAreaX));
    keep(connect(areaY_, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setAreaY));
    keep(connect(areaW_, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setAreaW));
    keep(connect(areaH_, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setAreaH));
    keep(connect(aspectRatio_, &QCheckBox::toggled, f, &Feed::setKeepAspectRatio));
    keep(connect(bilinearScale_, &QCheckBox::toggled, f, &Feed::setUseBilinearScaling));
    keep(connect(outW_, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setOutputWidth));
    keep(connect(outH_, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setOutputHeight));
    keep(connect(fps_, qOverload<int>(&QSpinBox::valueChanged), f, [f](int v) { f->setFramesPerSecond(uint(v)); }));
    keep(connect(dmxEnable_, &QCheckBox::toggled, f, &Feed::setDmxEnabled));
    keep(connect(dmxIntensity_, &QSlider::valueChanged, f, &Feed::setDmxIntensity));
    // The feed's own changes (a refitted output size, a moved area) come back into the controls.
    keep(connect(f, &Feed::captureAreaChanged, this, &EditWidget::onCaptureAreaChange));
    // After the spin boxes: an area reaches them before the geometry editor.
    keep(connect(f, &Feed::screenChanged, geometryScene_, [this](int screen) { geometryScene_->setScreen(uint(screen)); }));
    keep(connect(f, &Feed::pixmapChanged, geometryScene_, [this](const QPixmap& p, const QRect&) { geometryScene_->setPixmap(p); }));
    keep(connect(f, &Feed::captureAreaChanged, geometryScene_, &ScreenGeometryScene::setArea));
    keep(connect(geometryScene_, &ScreenGeometryScene::areaChanged, f, &Feed::setCaptureArea));
    keep(connect(f, &Feed::outputWidthChanged, this, [this](int w) {
        const QSignalBlocker b(outW_);
        outW_->setValue(w);
    }));
    keep(connect(f, &Feed::outputHeightChanged, this, [this](int h) {
        const QSignalBlocker b(outH_);
        outH_->setValue(h);
    }));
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
    for (int i = 0; i < monitor_entries_; ++i) {
        const QString text = i < screens.size() ? QStringLiteral("%1: %2 x %3").arg(i + 1).arg(screens[i]->size().width()).arg(screens[i]->size().height())
                                                : QStringLiteral("%1: -").arg(i + 1);
        monitorCombo_->addItem(text);
    }
    monitorCombo_->setCurrentIndex(current);
}

void EditWidget::updateDmxMessage(bool error, QString message) {
    dmxStatus_->setText(message);
    dmxStatus_->setStyleSheet(error ? QStringLiteral("color: red") : QString());
}

void EditWidget::timerEvent(QTimerEvent*) { updateScreenCombo(); }

}  // namespace ScreenCapture
