#pragma once
// The operator's choice of the sound input the sound-to-light analyser listens to. The list is
// read again every 200 ms while the dialog is open, so a device plugged in shows at once; with
// no device the list stays empty and nothing is sent.
#include <QAudioDeviceInfo>
#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;

class SelectAudioDeviceDialog : public QDialog {
    Q_OBJECT
public:
    explicit SelectAudioDeviceDialog(QWidget* parent);

signals:
    void deviceChanged(const QAudioDeviceInfo& device);

public slots:
    void selectDevice(int index);
    void setDevice(const QAudioDeviceInfo& device);

protected:
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshDevices();
    void retranslate();
    QComboBox* combo;
    QLabel* label;
    QList<QAudioDeviceInfo> devices{QAudioDeviceInfo()};   // one null entry: the first refresh fills
    QAudioDeviceInfo current;
};

// Opens the dialog over the main window, or raises it when it is open; its choice goes to the
// sound input.
void open_sound_input_dialog(QWidget* main_window);
