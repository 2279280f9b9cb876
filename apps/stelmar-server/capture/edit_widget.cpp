/*
 * Runs the editor panel for one capture feed. connectFeed loads the feed's state into the controls
 * while no connection exists, then joins controls, geometry scene, feed and DMX engine with
 * signals; disconnectFeed undoes those joins before another feed is taken. Edits go from a control
 * to a Feed setter, and changes the feed reports come back through its signals to the boxes, the
 * scene and the error colours. Independently of the feed, a one-second timer refreshes the list of
 * screens.
 */
#include "apps/stelmar-server/capture/edit_widget.h"

#include "apps/stelmar-server/capture/dmx_output.h"
#include "apps/stelmar-server/capture/feed.h"
#include "ui_edit_widget.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QScreen>

namespace ScreenCapture {

EditWidget::EditWidget(QWidget* parent)
    : QWidget(parent), monitor_entries_(9), ui(new Ui::EditWidget), connections_(), dmxSetup_(nullptr) {
    ui->setupUi(this);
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
    ui->feedPositionLayout->addWidget(geometryView_);
    // The view has no laid-out size yet, so its minimum of 160 x 120 is handed to the scene, and
    // the factor that comes back scales the view.
    const float scale = geometryScene_->setViewport(QSizeF(geometryView_->minimumSize()));
    geometryView_->scale(scale, scale);

    updateScreenCombo();
    startTimer(1000, Qt::CoarseTimer);
}

// The connections end with the widgets, the scene or the feed they join.
EditWidget::~EditWidget() { delete ui; }

void EditWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
}

// Without this, a panel moved from one feed to the next would go on writing its edits into the
// first. Disconnecting a connection whose sender or receiver is already gone does nothing.
void EditWidget::disconnectFeed() {
    for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
    connections_.clear();
}

void EditWidget::connectFeed(Feed& feed) {
    disconnectFeed();
    // Nothing is connected yet: loading the controls sends nothing to any feed.
    ui->monitorCombo->setCurrentIndex(feed.screen() >= 0 && feed.screen() < monitor_entries_ ? feed.screen() : -1);
    geometryScene_->setScreen(uint(feed.screen()));
    ui->feedName->setText(feed.name());
    const QRect area = feed.captureArea();
    ui->areaX->setValue(area.left());
    ui->areaY->setValue(area.top());
    // QRect::right() is left + width - 1, hence the + 1: left 100 and width 640 give right 739,
    // and 739 - 100 + 1 is 640.
    ui->areaW->setValue(area.right() - area.left() + 1);
    ui->areaH->setValue(area.bottom() - area.top() + 1);
    geometryScene_->setArea(area);
    ui->aspectRatio->setChecked(feed.keepAspectRatio());
    ui->bilinearScale->setChecked(feed.useBilinearScaling());
    ui->outW->setValue(feed.outputWidth());
    ui->outH->setValue(feed.outputHeight());
    ui->fps->setValue(int(feed.framesPerSecond()));
    ui->dmxEnableCheckbox->setChecked(feed.dmxEnabled());
    ui->dmxIntensity->setValue(feed.dmxIntensity());

    // In this order: an area the feed reports reaches the spin boxes before the geometry editor.
    Feed* f = &feed;
    // disconnectFeed ends only what is in this list, so a connection to the feed made without keep
    // would outlive the switch to another.
    auto keep = [this](QMetaObject::Connection c) { connections_.push_back(std::move(c)); };
    keep(connect(ui->feedName, &QLineEdit::textChanged, f, &Feed::setName));
    keep(connect(ui->areaX, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setAreaX));
    keep(connect(ui->areaY, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setAreaY));
    keep(connect(ui->areaW, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setAreaW));
    keep(connect(ui->areaH, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setAreaH));
    keep(connect(f, &Feed::captureAreaChanged, this, [this](const QRect& a) { onCaptureAreaChange(QRectF(a)); }));
    keep(connect(ui->aspectRatio, &QCheckBox::clicked, f, &Feed::setKeepAspectRatio));
    // setChecked doesn't emit clicked, so a value coming back through the next connection isn't
    // sent to the feed again.
    keep(connect(ui->bilinearScale, &QCheckBox::clicked, f, &Feed::setUseBilinearScaling));
    keep(connect(f, &Feed::useBilinearScalingChanged, ui->bilinearScale, &QCheckBox::setChecked));
    keep(connect(ui->outW, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setOutputWidth));
    // A refitted output size comes back; the feed ignores the echo of the value it holds.
    keep(connect(f, &Feed::outputWidthChanged, ui->outW, &QSpinBox::setValue));
    keep(connect(ui->outH, qOverload<int>(&QSpinBox::valueChanged), f, &Feed::setOutputHeight));
    keep(connect(f, &Feed::outputHeightChanged, ui->outH, &QSpinBox::setValue));
    keep(connect(ui->fps, qOverload<int>(&QSpinBox::valueChanged), f, [f](int v) { f->setFramesPerSecond(uint(v)); }));
    // activated is emitted for a user's choice and not for index changes made in code, so the
    // refill in updateScreenCombo leaves the feed's screen alone.
    keep(connect(ui->monitorCombo, qOverload<int>(&QComboBox::activated), f, &Feed::setScreen));
    keep(connect(f, &Feed::screenChanged, geometryScene_, [this](int screen) { geometryScene_->setScreen(uint(screen)); }));
    keep(connect(f, &Feed::errorsChanged, this, &EditWidget::updateFeedErrors));
    keep(connect(f, &Feed::pixmapChanged, geometryScene_, [this](const QPixmap& p, const QRect&) { geometryScene_->setPixmap(p); }));
    keep(connect(f, &Feed::captureAreaChanged, geometryScene_, &ScreenGeometryScene::setArea));
    keep(connect(geometryScene_, &ScreenGeometryScene::areaChanged, f, &Feed::setCaptureArea));
    keep(connect(ui->dmxEnableCheckbox, &QCheckBox::toggled, f, &Feed::setDmxEnabled));
    keep(connect(ui->dmxConfigureButton, &QPushButton::pressed, this, &EditWidget::dmxConfig));
    keep(connect(ui->dmxIntensity, &QSlider::valueChanged, f, &Feed::setDmxIntensity));

    {
        // The label starts from the engine's last status, as messageChanged brings only later
        // ones. A message emitted on the DMX Thread is queued to this widget's thread, so the
        // label isn't touched from there.
        const auto engine = feed.dmxEngine();
        const auto status = engine->status();
        updateDmxMessage(status.first, status.second);
        keep(connect(engine.get(), &DMXOutputEngine::messageChanged, this, &EditWidget::updateDmxMessage));
    }
    dmxSetup_.setFeed(feed);
}

void EditWidget::dmxConfig() { dmxSetup_.exec(); }

// Each box is set only when it differs: setting it sends it to the feed, whose answer ends the
// exchange once every box agrees.
void EditWidget::onCaptureAreaChange(QRectF area) {
    // The area starts as a QRect, so the int casts lose nothing. A move from x 0 to 10 with the
    // rest unchanged sets areaX alone, which calls Feed::setAreaX(10).
    const std::pair<QSpinBox*, qreal> boxes[] = {
        {ui->areaX, area.x()}, {ui->areaY, area.y()}, {ui->areaW, area.width()}, {ui->areaH, area.height()}};
    for (const auto& [box, value] : boxes)
        if (box->value() != int(value)) box->setValue(int(value));
}

void EditWidget::updateScreenCombo() {
    // clear() drops the selection and the first addItem selects entry 0, so the index is kept here
    // and put back at the end, -1 for no selection included.
    const int current = ui->monitorCombo->currentIndex();
    ui->monitorCombo->clear();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Nine entries whatever is plugged in: an entry's index is its screen number.
    for (int i = 0; i < monitor_entries_; ++i) {
        QString text = QString::number(i);
        // A name in the Windows device form loses its prefix. With two screens, entries 0 and 1
        // carry names and 2 to 8 stay bare numbers.
        if (i < screens.size()) text += QStringLiteral(" : ") + QString(screens[i]->name()).remove(QStringLiteral("\\\\.\\"));
        ui->monitorCombo->addItem(text, i);
    }
    ui->monitorCombo->setCurrentIndex(current);
}

// Red text where the last frame was too big to stream, or the measured rate is below the asked one.
void EditWidget::updateFeedErrors(Feed::Errors errors) {
    auto paint = [](QSpinBox* box, bool failing) {
        QPalette palette = box->palette();
        // The normal colour comes from the application's palette, because the box's own may still
        // hold red from an earlier call.
        const QBrush text = failing ? QBrush(Qt::red) : QBrush(QApplication::palette().color(QPalette::Text));
        palette.setBrush(QPalette::All, QPalette::Text, text);
        box->setPalette(palette);
    };
    paint(ui->outH, errors.testFlag(Feed::ImageTooBig));
    paint(ui->outW, errors.testFlag(Feed::ImageTooBig));
    paint(ui->fps, errors.testFlag(Feed::FpsTooLow));
}

void EditWidget::updateDmxMessage(bool error, QString message) {
    Q_UNUSED(error);
    ui->dmxStatus->setText(message);
}

// The constructor starts the one timer of this class, so the event's id isn't checked.
void EditWidget::timerEvent(QTimerEvent*) { updateScreenCombo(); }

}  // namespace ScreenCapture
