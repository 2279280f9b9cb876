#pragma once
// The settings of one feed's DMX output: protocol and start universe, and the simple pixel layout
// (pixel type, grid size, start address, spacing) or the advanced one (a show file and its grid).
// Nothing reaches the engine until OK or Apply, and then everything at once under the engine's lock.
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QCompleter;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace ScreenCapture {

class DMXOutputEngine;
class Feed;

class DMXSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit DMXSetupDialog(QWidget* parent = nullptr);
    ~DMXSetupDialog() override;
    // Works on the feed's engine from now on and loads the controls from it.
    void setFeed(Feed& feed);
    QFileDialog* fileDialog() const { return file_dialog_; }

public slots:
    void accept() override;
    void simpleGroupChecked(bool t);
    void advancedGroupChecked(bool t);
    void browseClicked();
    void typeChanged(int i);

private:
    void applySpacingRule(const QString& type);
    // Writes every control into the engine: false, with a warning and nothing changed, for a bad
    // pixel type.
    bool store();

    QComboBox* type_;
    QSpinBox* universe_;
    QGroupBox* simple_group_;
    QLineEdit* fixture_;
    QSpinBox *width_, *height_, *start_, *spacing_;
    QGroupBox* advanced_group_;
    QLineEdit* file_;
    QPushButton* browse_;
    QComboBox* grid_;
    QCompleter* completer_;
    QFileDialog* file_dialog_;
    std::shared_ptr<DMXOutputEngine> engine_;
};

}  // namespace ScreenCapture
