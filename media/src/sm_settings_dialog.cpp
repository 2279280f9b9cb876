#include "media/src/sm_settings_dialog.h"

#include "media/src/media_helpers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

namespace {

// A protocol index the dialog holds, -1 (none yet) included, as its row of the table.
const DmxInputProtocol& row(int index) { return dmx_input_protocol(index < 0 ? 0u : unsigned(index)); }

}  // namespace

SmSettingsDialog::SmSettingsDialog(QWidget* parent) : QDialog(parent) {
    if (objectName().isEmpty()) setObjectName("SmSettingsDialog");
    resize(300, 200);
    setWindowTitle(tr("Settings"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName("buttonBox");
    buttons->setGeometry(10, 160, 281, 31);
    auto* group = new QGroupBox(tr("DMX"), this);
    group->setObjectName("groupBox");
    group->setGeometry(10, 10, 281, 121);
    auto* gridWidget = new QWidget(group);
    gridWidget->setObjectName("gridLayoutWidget");
    gridWidget->setGeometry(19, 20, 181, 81);
    auto* grid = new QGridLayout(gridWidget);
    grid->setObjectName("gridLayout");
    grid->setContentsMargins(0, 0, 0, 0);
    auto label = [gridWidget, grid](const char* name, const QString& text, int r) {
        auto* l = new QLabel(text, gridWidget);
        l->setObjectName(name);
        grid->addWidget(l, r, 0);
    };
    label("label_2", tr("Protocol"), 0);
    protocol_ = new QComboBox(gridWidget);
    protocol_->setObjectName("protocolComboBox");
    grid->addWidget(protocol_, 0, 1);
    label("label", tr("Universe"), 1);
    universe_ = new QSpinBox(gridWidget);
    universe_->setObjectName("universeSpinBox");
    universe_->setButtonSymbols(QAbstractSpinBox::PlusMinus);
    universe_->setMaximum(255);
    universe_->setToolTip(tr("You can type a number as well as using the spin buttons"));
    grid->addWidget(universe_, 1, 1);
    label("label_3", tr("IP Address"), 2);
    ip_address_ = new QLabel(tr("IP"), gridWidget);
    ip_address_->setObjectName("ipAddressLabel");
    grid->addWidget(ip_address_, 2, 1);
    setTabOrder(protocol_, universe_);
    setTabOrder(universe_, buttons);
    protocol_->setFocus();   // the first of the tab order has the focus when the dialog opens
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    for (unsigned i = 0; i < dmx_input_protocol_max; ++i) protocol_->addItem(QString::fromLatin1(dmx_input_protocol(i).name));
    connect(protocol_, qOverload<int>(&QComboBox::currentIndexChanged), this, &SmSettingsDialog::checkUniverseLimits);
}

void SmSettingsDialog::setUniverse(int universe) { universe_->setValue(universe - row(protocol_->currentIndex()).offset); }

void SmSettingsDialog::setProtocol(unsigned index) {
    if (index < unsigned(protocol_->count())) protocol_->setCurrentIndex(int(index));
}

void SmSettingsDialog::setIpAddressText(const QString& text) { ip_address_->setText(text); }

int SmSettingsDialog::universe() const { return universe_->value() + row(protocol_->currentIndex()).offset; }

int SmSettingsDialog::protocol() const { return protocol_->currentIndex(); }

void SmSettingsDialog::checkUniverseLimits(int index) {
    const int shown = universe_->value();
    const DmxInputProtocol& next = row(index);
    const DmxInputProtocol& previous = row(previous_protocol_);
    // The range first, so that the shifted value is not clipped by the old one.
    universe_->setRange(next.first, next.last);
    if (next.offset != previous.offset) universe_->setValue(shown + previous.offset - next.offset);
    previous_protocol_ = index;
}
