/*
 * Lets an operator pick where source files go and turns the picks into conversion requests. Each
 * list is driven by a MediaSlotList, which keeps a slot's number and used state in the row items
 * themselves, so labels, filter and selection read the same data. A change of the current folder,
 * the file selection or the typed name reaches onSelectionChanged, which rebuilds the requests
 * from nothing and then refreshes the output text and the count. The requests are only collected
 * here, for the owner of the dialog to read through conversions().
 */
#include "media/src/convert_media_dialog.h"

#include "core/services/data_paths.h"
#include "media/library/media_naming.h"
#include "media/src/file_utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int slot_count = 255;
// Qt::UserRole holds the slot number; the used state needs a role of its own so that setting one
// leaves the other alone.
constexpr int used_role = Qt::UserRole + 1;

// The text colours of used and unused slots, read from the application palette once.
struct SlotColours {
    QColor used, unused;
};
const SlotColours& slot_colours() {
    // A function's static is filled at the first call, so the palette is read once the application
    // exists and not at program load.
    static const SlotColours colours{QApplication::palette().color(QPalette::Active, QPalette::WindowText),
                                     QApplication::palette().color(QPalette::Disabled, QPalette::WindowText)};
    return colours;
}

// Radio buttons with the same parent exclude one another by Qt's default, so each group box gets
// its own independent filter choice.
QRadioButton* radio(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
    auto* button = new QRadioButton(QObject::tr(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, 17);
    return button;
}

}  // namespace

// Must run once, before the other methods: they index rows 0 to 254 without checking that the rows
// exist.
void MediaSlotList::init(QListWidget* list, QRadioButton* showAll, QRadioButton* showUsed) {
    list_ = list;
    show_all_ = showAll;
    show_used_ = showUsed;
    for (int row = 0; row < slot_count; ++row) {
        // Giving the list as parent appends the item and hands its ownership to the list.
        auto* item = new QListWidgetItem(QString(), list_);
        item->setData(Qt::UserRole, row + 1);
    }
    clearLabels();
    // NoUpdate makes the row current without selecting it, so no slot counts as chosen until it is
    // picked.
    list_->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    applyFilter();
}

// Hidden rows stay hidden here, so a caller that relabels the list runs applyFilter afterwards to
// bring the view in line.
void MediaSlotList::clearLabels() {
    for (int row = 0; row < slot_count; ++row) {
        list_->item(row)->setText(number3(unsigned(row + 1)));
        setUsed(row, false);
    }
}

// Takes a row, counted from 0, where setLabel takes a slot number, counted from 1.
void MediaSlotList::setUsed(int row, bool used) {
    QListWidgetItem* item = list_->item(row);
    item->setData(used_role, used);
    item->setForeground(used ? slot_colours().used : slot_colours().unused);
    // A slot that becomes used shows at once, even under a filter that excludes it, until
    // applyFilter runs again.
    if (used) item->setHidden(false);
}

// The number must be 1 to 255: item() gives null for a row outside the list, and the result is
// used unchecked. Numbers not known to be in range go through setLabelIfValid, which ignores 0 or
// 256.
void MediaSlotList::setLabel(int number, const QString& text) {
    list_->item(number - 1)->setText(text);
    setUsed(number - 1, true);
}

void MediaSlotList::setLabelIfValid(int number, const QString& text) {
    if (number >= 1 && number <= slot_count) setLabel(number, text);
}

void MediaSlotList::applyFilter() {
    for (int row = 0; row < slot_count; ++row) {
        QListWidgetItem* item = list_->item(row);
        const bool used = item->data(used_role).toBool();
        // The third button is not known to this class: when neither of the two it holds is
        // checked, the filter is "unused only" and used rows are hidden.
        item->setHidden(show_all_->isChecked() ? false : show_used_->isChecked() ? !used : used);
    }
    QListWidgetItem* current = list_->currentItem();
    // The current row must not vanish behind the filter. If slots 1 to 3 are used and only unused
    // ones show, a current slot 2 gives way to row 3, slot 4. With no visible row at all, row 0
    // becomes current though hidden.
    if (!current || current->isHidden()) {
        int row = 0;
        while (row < slot_count && list_->item(row)->isHidden()) ++row;
        list_->setCurrentRow(row < slot_count ? row : 0, QItemSelectionModel::NoUpdate);
    }
    if (list_->currentItem()) list_->scrollToItem(list_->currentItem());
}

int MediaSlotList::currentNumber() const {
    // Falls back to slot 1 when no row is current, so callers get a valid slot number.
    return list_->currentItem() ? list_->currentItem()->data(Qt::UserRole).toInt() : 1;
}

bool MediaSlotList::currentUsed() const {
    return list_->currentItem() && list_->currentItem()->data(used_role).toBool();
}

// Hidden rows are stepped over and not counted: from row 9 with row 10 hidden, a count of 3
// selects rows 9, 11 and 12. Each change of selection signals, so a caller that listens to the
// list must guard against being called back.
void MediaSlotList::selectRun(int count) {
    list_->clearSelection();
    int selected = 0;
    // currentRow() is -1 when there is no current row; the run then starts at the top.
    for (int row = std::max(list_->currentRow(), 0); row < slot_count && selected < count; ++row) {
        QListWidgetItem* item = list_->item(row);
        if (item->isHidden()) continue;
        item->setSelected(true);
        list_->scrollToItem(item);
        ++selected;
    }
}

// Walks the rows from the top, so the result is in slot order whatever order they were clicked in.
// The pairing of files with slots rests on this.
QList<MediaSlot> MediaSlotList::selectedSlots() const {
    QList<MediaSlot> found;
    for (int row = 0; row < slot_count; ++row) {
        const QListWidgetItem* item = list_->item(row);
        if (item->isSelected()) found.append({item->data(Qt::UserRole).toInt(), item->text()});
    }
    return found;
}

// The order matters: buildForm makes the widgets that init takes, and the signals are connected
// only after the lists are filled, so filling them triggers no handler.
ConvertMediaDialog::ConvertMediaDialog(QWidget* parent) : QDialog(parent) {
    buildForm();
    slot_colours();
    folders_.init(directoryList, showAllDirsButton, showUsedDirsButton);
    files_.init(fileList, showAllFilesButton, showUsedFilesButton);
    for (QRadioButton* b : {showAllDirsButton, showUsedDirsButton, showUnusedDirsButton})
        connect(b, &QRadioButton::clicked, this, [this] { folders_.applyFilter(); });
    for (QRadioButton* b : {showAllFilesButton, showUsedFilesButton, showUnusedFilesButton})
        connect(b, &QRadioButton::clicked, this, [this] { files_.applyFilter(); });
    connect(fileList, &QListWidget::itemSelectionChanged, this, &ConvertMediaDialog::onSelectionChanged);
    // Slots of one signal run in the order they were connected. This one comes first, so direct
    // listeners of directoryChanged have run before the requests are rebuilt by the next
    // connection.
    connect(directoryList, &QListWidget::currentItemChanged, directoryList, [this] { onFolderChanged(); });
    connect(directoryList, &QListWidget::currentItemChanged, this, &ConvertMediaDialog::onSelectionChanged);
    connect(directoryNameText, &QPlainTextEdit::textChanged, this, &ConvertMediaDialog::onSelectionChanged);
    // Clearing an existing selection signals onSelectionChanged, which already sees the new tick
    // and, if it is set, selects a run from the current row.
    connect(keepTogether, &QCheckBox::stateChanged, fileList, &QListWidget::clearSelection);
    normal_palette_ = selectionStatus->palette();
    warning_palette_ = normal_palette_;
    warning_palette_.setColor(QPalette::All, QPalette::WindowText, Qt::red);
    updateFolderNameEnabled();
}

// The widgets have parents and are destroyed with the dialog. Positions are fixed pixels without a
// layout, so a new widget needs a free place of its own.
void ConvertMediaDialog::buildForm() {
    setWindowTitle(tr("Media Destination"));
    resize(500, 504);
    auto* directoryBox = new QGroupBox(tr("Folder"), this);
    directoryBox->setObjectName(QStringLiteral("directoryBox"));
    directoryBox->setGeometry(10, 10, 211, 331);
    directoryList = new QListWidget(directoryBox);
    directoryList->setObjectName(QStringLiteral("directoryList"));
    directoryList->setGeometry(11, 21, 191, 241);
    directoryList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    directoryList->setMaximumWidth(256);
    showAllDirsButton = radio(directoryBox, "showAllDirsButton", "Show All", 14, 270, 181);
    showUsedDirsButton = radio(directoryBox, "showUsedDirsButton", "Show Used", 14, 285, 181);
    showUnusedDirsButton = radio(directoryBox, "showUnusedDirsButton", "Show Unused", 14, 300, 181);
    // One button of each group must be checked before init, because applyFilter reads them there.
    showAllDirsButton->setChecked(true);
    auto* fileBox = new QGroupBox(tr("File"), this);
    fileBox->setObjectName(QStringLiteral("fileBox"));
    fileBox->setGeometry(230, 10, 261, 331);
    fileList = new QListWidget(fileBox);
    fileList->setObjectName(QStringLiteral("fileList"));
    fileList->setGeometry(9, 21, 241, 241);
    fileList->setAlternatingRowColors(false);
    // Each click toggles one slot, so several can be gathered without modifier keys; setFiles
    // narrows this to one slot for a single file.
    fileList->setSelectionMode(QAbstractItemView::MultiSelection);
    showAllFilesButton = radio(fileBox, "showAllFilesButton", "Show All", 14, 270, 111);
    showUsedFilesButton = radio(fileBox, "showUsedFilesButton", "Show Used", 14, 285, 231);
    showUnusedFilesButton = radio(fileBox, "showUnusedFilesButton", "Show Unused", 14, 300, 231);
    showAllFilesButton->setChecked(true);
    keepTogether = new QCheckBox(tr("Keep Together"), fileBox);
    keepTogether->setObjectName(QStringLiteral("keepTogether"));
    keepTogether->setGeometry(140, 270, 111, 17);
    selectionStatus = new QLabel(fileBox);
    selectionStatus->setObjectName(QStringLiteral("selectionStatus"));
    selectionStatus->setGeometry(140, 289, 111, 31);
    selectionStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* label = new QLabel(tr("Folder Name"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(10, 354, 101, 20);
    directoryNameText = new QPlainTextEdit(this);
    directoryNameText->setObjectName(QStringLiteral("directoryNameText"));
    directoryNameText->setGeometry(110, 353, 201, 24);
    convertLabel = new QLabel(tr("Convert to"), this);
    convertLabel->setObjectName(QStringLiteral("convertLabel"));
    convertLabel->setGeometry(10, 385, 481, 24);
    convertLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    convertLabel->setWordWrap(true);
    outputFileText = new QPlainTextEdit(this);
    outputFileText->setObjectName(QStringLiteral("outputFileText"));
    outputFileText->setGeometry(10, 415, 481, 41);
    outputFileText->setReadOnly(true);
    outputFileText->setAcceptDrops(false);
    outputFileText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outputFileText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outputFileText->setCenterOnScroll(true);
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setGeometry(320, 460, 171, 41);
    buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Convert"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QWidget* order[] = {directoryList,         fileList,           showAllDirsButton,     showUsedDirsButton,
                        showUnusedDirsButton,  showAllFilesButton, showUsedFilesButton,   showUnusedFilesButton,
                        keepTogether,          directoryNameText,  outputFileText};
    // setTabOrder links just two widgets, so the chain is built pair by pair in array order.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// Stores the sources without rebuilding the requests; that happens at the next change of
// selection, folder or typed name.
void ConvertMediaDialog::setFiles(const QStringList& paths) {
    source_files_ = paths;
    QString others;
    if (paths.size() <= 1) {
        fileList->setSelectionMode(QAbstractItemView::SingleSelection);
        keepTogether->hide();
    } else {
        const int n = int(paths.size()) - 1;
        // Three paths give " (and 2 others) ", two give " (and 1 other) ".
        others = QStringLiteral(" (and %1 other%2) ").arg(n).arg(n > 1 ? QStringLiteral("s") : QString());
    }
    // value(0) yields an empty string for an empty list. Both arguments go into one arg() call, so
    // a "%2" inside a file name is not taken for a placeholder.
    convertLabel->setText(tr("Convert %1%2 to:").arg(paths.value(0), others));
}

void ConvertMediaDialog::setFolderName(int number, const QString& name) {
    if (number >= 1 && number <= slot_count) folders_.setLabel(number, name);
    // The slot just named may be the current one, which has now become used and must lock the name
    // field.
    updateFolderNameEnabled();
}

void ConvertMediaDialog::onFolderChanged() {
    updateFolderNameEnabled();
    emit directoryChanged(folders_.currentNumber());
}

// An existing library keeps its name.
void ConvertMediaDialog::updateFolderNameEnabled() { directoryNameText->setEnabled(!folders_.currentUsed()); }

void ConvertMediaDialog::onSelectionChanged() {
    if (busy_) return;
    if (keepTogether->isChecked()) {
        // selectRun changes the selection and so signals back into this method. Without the flag
        // each call would start another run, without end.
        busy_ = true;
        files_.selectRun(int(source_files_.size()));
        busy_ = false;
    }
    selection_ = files_.selectedSlots();
    conversions_.clear();
    // Files and slots pair by index up to the shorter list: three files with two selected slots
    // give two requests, and the third file has none.
    for (int i = 0; i < source_files_.size() && i < selection_.size(); ++i) conversions_.append(makeConversion(i));
    updateOutputText();
    updateSelectionStatus();
}

// i must be a valid index into both source_files_ and selection_; the loop in onSelectionChanged
// sees to that.
ConversionInfo ConvertMediaDialog::makeConversion(int i) const {
    ConversionInfo request;
    request.source = QFileInfo(source_files_[i]);
    request.root = QDir(data_path(QStringLiteral("."))).absolutePath();
    request.library = uint32_t(folders_.currentNumber());
    request.element = uint32_t(selection_[i].number);
    request.folderName = destinationFolderName();
    request.convert = true;
    return request;
}

// A new library's name joins its number; characters that would split an index line or a path
// become "_", and the conversion refuses a name that is still not a plain folder name.
QString ConvertMediaDialog::destinationFolderName() const {
    QString name = directoryList->currentItem() ? directoryList->currentItem()->text() : number3(1);
    const QString typed = directoryNameText->toPlainText();
    // The typed text is ignored for a used library, since disabling the field does not clear it.
    if (!folders_.currentUsed() && !typed.isEmpty()) name += "_" + index_safe_name(spaces_to_underscores(typed));
    return name;
}

void ConvertMediaDialog::updateOutputText() {
    if (conversions_.isEmpty()) {
        outputFileText->clear();
        return;
    }
    // The path comes from MediaAnalysis, worked out from the request itself, and is not put
    // together a second time here.
    const auto target = [](const ConversionInfo& c) { return QFileInfo(MediaAnalysis(c).outputPath); };
    const QFileInfo first = target(conversions_.first());
    if (conversions_.size() == 1) {
        outputFileText->setPlainText(first.filePath());
        return;
    }
    // The folder is printed once, from the first request, as all share one library and folder
    // name. Two files are joined with " & "; from three on, " ... " stands for those between the
    // first and the last.
    const QFileInfo last = target(conversions_.last());
    outputFileText->setPlainText(QStringLiteral("%1/\n%2").arg(first.path(), first.fileName()) +
                                 (conversions_.size() == 2 ? QStringLiteral(" & ") : QStringLiteral(" ... ")) +
                                 last.fileName());
}

void ConvertMediaDialog::updateSelectionStatus() {
    QString text = tr("%1 selected").arg(selection_.size());
    // A mismatch in either direction warns: two slots for three files show "2 selected" and "(need
    // 3)" in red.
    if (selection_.size() == source_files_.size()) {
        selectionStatus->setPalette(normal_palette_);
    } else {
        selectionStatus->setPalette(warning_palette_);
        text += tr("\n(need %1)").arg(source_files_.size());
    }
    selectionStatus->setText(text);
}
