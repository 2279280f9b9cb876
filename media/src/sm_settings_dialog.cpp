#include "media/src/sm_settings_dialog.h"

#include "media/src/media_helpers.h"

#include "ui_sm_settings_dialog.h"

namespace {

// A protocol index the dialog holds, -1 (none yet) included, as its row of the table.
const DmxInputProtocol& row(int index) { return dmx_input_protocol(index < 0 ? 0u : unsigned(index)); }

}  // namespace

SmSettingsDialog::SmSettingsDialog(QWidget* parent) : QDialog(parent), ui(new Ui::SmSettingsDialog) {
    ui->setupUi(this);
    previousProtocol = -1;
    for (unsigned i = 0; i < dmx_input_protocol_max; ++i)
        ui->protocolComboBox->addItem(QString::fromLatin1(dmx_input_protocol(i).name));
    // After filling, so that filling does not shift the universe.
    connect(ui->protocolComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &SmSettingsDialog::checkUniverseLimits);
}

SmSettingsDialog::~SmSettingsDialog() { delete ui; }

void SmSettingsDialog::setUniverse(int universe) { ui->universeSpinBox->setValue(universe - row(ui->protocolComboBox->currentIndex()).offset); }

void SmSettingsDialog::setProtocol(unsigned index) {
    if (index < unsigned(ui->protocolComboBox->count())) ui->protocolComboBox->setCurrentIndex(int(index));
}

void SmSettingsDialog::setIpAddressText(const QString& text) { ui->ipAddressLabel->setText(text); }

int SmSettingsDialog::universe() const { return ui->universeSpinBox->value() + row(ui->protocolComboBox->currentIndex()).offset; }

int SmSettingsDialog::protocol() const { return ui->protocolComboBox->currentIndex(); }

void SmSettingsDialog::checkUniverseLimits(int index) {
    const int shown = ui->universeSpinBox->value();
    const DmxInputProtocol& next = row(index);
    const DmxInputProtocol& previous = row(previousProtocol);
    // The range first, so that the shifted value is not clipped by the old one.
    ui->universeSpinBox->setRange(next.first, next.last);
    if (next.offset != previous.offset) ui->universeSpinBox->setValue(shown + previous.offset - next.offset);
    previousProtocol = index;
}
