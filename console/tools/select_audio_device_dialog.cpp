/*
 * Lets the user pick a sound input device and reports the choice through deviceChanged. A timer
 * and setDevice both call refreshDevices, which compares the system's list with the one shown and
 * refills the combo box when they differ; row changes reach selectDevice, which updates current.
 * open_sound_input_dialog keeps a single dialog and passes its choice on to the sound input.
 */
#include "console/tools/select_audio_device_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "media/src/sound_input_reader.h"
#include "resources/console_resources.h"

SelectAudioDeviceDialog::SelectAudioDeviceDialog(QWidget* parent) : QDialog(parent), current(QAudioDeviceInfo::defaultInputDevice()) {
    setObjectName("SelectAudioDeviceDialog");
    resize(367, 76);
    // Comes before the icon, whose path points into the application's resources.
    load_console_resources();
    setWindowIcon(QIcon(QStringLiteral(":/images/corvane3.ico")));
    auto* vertical = new QVBoxLayout(this);
    vertical->setObjectName("verticalLayout");
    auto* row_widget = new QWidget(this);
    row_widget->setObjectName("widget");
    auto* row = new QHBoxLayout(row_widget);
    row->setObjectName("horizontalLayout");
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, row->contentsMargins().bottom());
    label = new QLabel(row_widget);
    label->setObjectName("comboLabel");
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    combo = new QComboBox(row_widget);
    combo->setObjectName("deviceCombo");
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(combo);
    row->addWidget(label);
    row->addWidget(combo);
    vertical->addWidget(row_widget);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    buttons->setObjectName("buttonBox");
    vertical->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &SelectAudioDeviceDialog::selectDevice);
    retranslate();
    // The list starts as one null device, so the first refresh (setDevice, once the opener has
    // connected deviceChanged) fills the combo box and sends a switch to the first device.
    startTimer(200);
}

void SelectAudioDeviceDialog::retranslate() {
    setWindowTitle(tr("Select Audio Device"));
    label->setText(tr("Audio Device"));
}

void SelectAudioDeviceDialog::selectDevice(int index) {
    // Clearing the combo box reports row -1, which must not replace the current device.
    if (index < 0 || index >= devices.size()) return;
    current = devices[index];
    emit deviceChanged(current);
}

void SelectAudioDeviceDialog::setDevice(const QAudioDeviceInfo& device) {
    current = device;
    refreshDevices();
}

void SelectAudioDeviceDialog::refreshDevices() {
    const QList<QAudioDeviceInfo> list = list_sound_input_devices();
    // An unchanged list leaves the combo box alone, so the regular polling does not disturb a user
    // who is choosing.
    if (list == devices) return;
    // Stored before the refill, because selectDevice looks up the reported rows in it.
    devices = list;
    QStringList names;
    int row = -1;
    for (int i = 0; i < list.size(); ++i) {
        names << list[i].deviceName();
        if (list[i] == current) row = i;
    }
    // A device that has gone is replaced by the first in the list and announced. With an empty
    // list current is kept, so the same device can be found again if it returns.
    if (row < 0 && !list.isEmpty()) {
        current = list.first();
        emit deviceChanged(current);
        row = 0;
    }
    // Every row change of the refill goes through selectDevice as well.
    combo->clear();
    combo->addItems(names);
    // Filling the empty box selects row 0 by itself, which makes the first device current for a
    // moment. The row worked out beforehand brings back the right one: for row 2, deviceChanged
    // reports device 0 and then device 2.
    combo->setCurrentIndex(row);
}

void SelectAudioDeviceDialog::timerEvent(QTimerEvent*) { refreshDevices(); }

void SelectAudioDeviceDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDialog::changeEvent(event);
}

void open_sound_input_dialog(QWidget* main_window) {
    // Becomes null when the closed dialog deletes itself, so the next call creates a new one;
    // while one is open it is only raised.
    static QPointer<SelectAudioDeviceDialog> dialog;
    if (dialog) return dialog->raise();
    dialog = new SelectAudioDeviceDialog(main_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Connected before setDevice, which may already report a replacement device that the sound
    // input has to receive.
    QObject::connect(dialog, &SelectAudioDeviceDialog::deviceChanged, [](const QAudioDeviceInfo& d) { set_sound_input_device(d); });
    dialog->setDevice(current_sound_input_device());
    dialog->show();
}
