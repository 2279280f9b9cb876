#pragma once
// Offers to move the user data out of the program folder into the documents folder, shows the
// move's progress, records the new data folder and, opened from the running console, restarts it.
#include <QDialog>
#include <QString>
#include <memory>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class MoveDataDir;

class FileLocationDialog : public QDialog {
    Q_OBJECT
public:
    explicit FileLocationDialog(QWidget* parent = nullptr);
    ~FileLocationDialog() override;

    bool restartChosen() const { return restart; }
    bool moveFinished() const { return finished; }
    const QString& destination() const { return newFolder; }

public slots:
    void setRestart(bool r);
    void doMove();
    void finishMove();
    void failMove(const QString& text);
    void doCancel();

protected:
    // The "Restart software?" question; true for Yes.
    virtual bool askRestart();
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setTexts();

    QLabel* label = nullptr;
    QLabel* restartWarningLabel = nullptr;
    QCheckBox* confirmBox = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* progressLabel = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    bool restart = false;
    QString newFolder;
    // Lives on its own thread once started, so it has no parent.
    std::unique_ptr<MoveDataDir> worker;
    bool finished = false;
};

// Runs the dialog modally without a parent, as the start-up option does; true when a move finished.
bool run_file_location_dialog();
