#pragma once
// Where chosen files go when they are converted by hand: one library slot for all of them, a name
// when that library is new, and one element slot per file. Both lists show all 255 slots, used or
// unused, filtered to all, the used or the unused ones.
#include "media/library/media_analysis.h"

#include <QDialog>
#include <QList>
#include <QPalette>
#include <QStringList>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

// One selected slot: its number and the text it shows.
struct MediaSlot {
    int number = 0;
    QString text;
};

// One list of 255 slots (rows 0 to 254 carry the slot numbers 1 to 255).
class MediaSlotList {
public:
    void init(QListWidget* list, QRadioButton* showAll, QRadioButton* showUsed);
    void clearLabels();
    void setUsed(int row, bool used);
    void setLabel(int number, const QString& text);
    void setLabelIfValid(int number, const QString& text);
    void applyFilter();
    int currentNumber() const;
    bool currentUsed() const;
    // From the current row down, the next count visible slots selected (fewer near the end).
    void selectRun(int count);
    QList<MediaSlot> selectedSlots() const;
    QListWidget* list() const { return list_; }

private:
    QListWidget* list_ = nullptr;
    QRadioButton* show_all_ = nullptr;
    QRadioButton* show_used_ = nullptr;
};

class ConvertMediaDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConvertMediaDialog(QWidget* parent = nullptr);
    // At least one path.
    void setFiles(const QStringList& paths);
    void setFolderName(int number, const QString& name);
    MediaSlotList& folders() { return folders_; }
    MediaSlotList& files() { return files_; }
    // One request per file that has an element slot, paired in order.
    const QList<ConversionInfo>& conversions() const { return conversions_; }

    QListWidget* directoryList = nullptr;
    QListWidget* fileList = nullptr;
    QRadioButton *showAllDirsButton = nullptr, *showUsedDirsButton = nullptr, *showUnusedDirsButton = nullptr;
    QRadioButton *showAllFilesButton = nullptr, *showUsedFilesButton = nullptr, *showUnusedFilesButton = nullptr;
    QCheckBox* keepTogether = nullptr;
    QLabel* selectionStatus = nullptr;
    QLabel* convertLabel = nullptr;
    QPlainTextEdit* directoryNameText = nullptr;
    QPlainTextEdit* outputFileText = nullptr;

signals:
    void directoryChanged(int library);

private:
    void buildForm();
    void onFolderChanged();
    void updateFolderNameEnabled();
    void onSelectionChanged();
    ConversionInfo makeConversion(int i) const;
    QString destinationFolderName() const;
    void updateOutputText();
    void updateSelectionStatus();

    MediaSlotList folders_;
    MediaSlotList files_;
    QStringList source_files_;
    QList<MediaSlot> selection_;
    QList<ConversionInfo> conversions_;
    bool busy_ = false;
    QPalette normal_palette_;
    QPalette warning_palette_;
};
