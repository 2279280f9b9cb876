#pragma once
// The operator's choice of the MIDI input port the console takes its MIDI, MSC and timecode from.
// The list is read again every second while the dialog is open; OK opens the chosen port (it is
// remembered by name in the console settings), or with "Disable external device" none.
#include <QDialog>

class QCheckBox;
class QListWidget;

class SelectMidiDeviceDialog : public QDialog {
    Q_OBJECT
public:
    explicit SelectMidiDeviceDialog(QWidget* parent);

public slots:
    void accept() override;
    void disable_check_clicked(int state);

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void fill_list();
    QCheckBox* in_disable;
    QListWidget* inputList;
    int timer = 0;
};

// A new dialog over the main window each time, modal, deleted when closed.
void open_midi_device_dialog(QWidget* main_window);
