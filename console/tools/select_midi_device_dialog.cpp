/*
 * Lets the operator pick a MIDI input port by its row in the port list, the row number being what
 * is passed to open the port. Showing the dialog fills the list, marks the port in use and starts
 * a one-second timer that rereads the ports. OK opens the choice and closes only on success;
 * Cancel leaves the input as it was.
 */
#include "console/tools/select_midi_device_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

#include "core/remote/midi_port.h"

SelectMidiDeviceDialog::SelectMidiDeviceDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("selectmididevicedialog");
    resize(224, 296);
    setWindowTitle(tr("MIDI Devices"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    auto* label = new QLabel(tr("MIDI timecode input"), this);
    label->setObjectName("label");
    layout->addWidget(label);
    in_disable = new QCheckBox(tr("Disable external device"), this);
    in_disable->setObjectName("in_disable");
    layout->addWidget(in_disable);
    inputList = new QListWidget(this);
    inputList->setObjectName("inputList");
    layout->addWidget(inputList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName("buttonBox");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SelectMidiDeviceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(in_disable, &QCheckBox::stateChanged, this, &SelectMidiDeviceDialog::disable_check_clicked);
}

void SelectMidiDeviceDialog::fill_list() {
    inputList->clear();
    for (const std::string& name : list_midi_input_ports()) inputList->addItem(QString::fromStdString(name));
}

void SelectMidiDeviceDialog::showEvent(QShowEvent* event) {
    fill_list();
    const int chosen = midi_input_index();
    // With no port chosen (-1), or a number past the end of the list, the first row is marked; an
    // empty list keeps row -1.
    inputList->setCurrentRow(chosen >= 0 && chosen < inputList->count() ? chosen : 0);
    if (chosen < 0) {
        in_disable->setChecked(true);
        inputList->setEnabled(false);
    }
    // A repeated show event must not start a second timer.
    if (!timer) timer = startTimer(1000);
    QDialog::showEvent(event);
}

void SelectMidiDeviceDialog::timerEvent(QTimerEvent*) {
    // Refilling clears the current row, so it is read first. With row 2 of three ports marked and
    // one port gone, 2 < 2 fails and no row is marked.
    const int row = inputList->currentRow();
    fill_list();
    if (row >= 0 && row < inputList->count()) inputList->setCurrentRow(row);
}

void SelectMidiDeviceDialog::disable_check_clicked(int) { inputList->setEnabled(!in_disable->isChecked()); }

void SelectMidiDeviceDialog::accept() {
    if (in_disable->isChecked()) {
        open_midi_input(-1);
    } else if (open_midi_input(inputList->currentRow()) != 0) {
        QMessageBox::critical(this, windowTitle(), tr("Could not open input port.\nMaybe in use by another program?"),
                              QMessageBox::Cancel | QMessageBox::Ignore);
        // The dialog and its timer stay alive, so another port can be tried.
        return;
    }
    if (timer) killTimer(timer);
    timer = 0;
    done(0);
}

void open_midi_device_dialog(QWidget* main_window) {
    auto* dialog = new SelectMidiDeviceDialog(main_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}
