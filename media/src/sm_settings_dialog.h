#pragma once
// The stand-alone media server's settings: the protocol its control universe arrives by and that
// universe, shown in the protocol's own numbering (sACN counts from 1), and the server's address.
// Internally the universe is always 0 to 255; nothing is applied until OK.
#include <QDialog>

namespace Ui {
class SmSettingsDialog;
}

class SmSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmSettingsDialog(QWidget* parent = nullptr);
    ~SmSettingsDialog() override;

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
    Ui::SmSettingsDialog* ui;
    // The protocol whose numbering the universe box shows; -1 (none yet) reads as row 0.
    int previousProtocol;
};
