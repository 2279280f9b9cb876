#pragma once
// The stand-alone media server's settings: the protocol its control universe arrives by and that
// universe, shown in the protocol's own numbering (sACN counts from 1), and the server's address.
// Internally the universe is always 0 to 255; nothing is applied until OK.
#include <QDialog>

class QComboBox;
class QLabel;
class QSpinBox;

class SmSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmSettingsDialog(QWidget* parent = nullptr);

    // The internal universe, shown in the numbering of the current protocol.
    void setUniverse(int universe);
    // An index past the list changes nothing.
    void setProtocol(unsigned index);
    void setIpAddressText(const QString& text);
    int universe() const;
    int protocol() const;

public slots:
    // Limits of the protocol index; the internal universe stays and is shown in its numbering.
    void checkUniverseLimits(int index);

private:
    QComboBox* protocol_;
    QSpinBox* universe_;
    QLabel* ip_address_;
    int previous_protocol_ = -1;
};
