/*
 * Drives the conversion dialog through its own widgets and checks which numbered slots the source
 * files are sent to. A test hands over the files first, then picks slots by mouse click or by
 * selecting rows, and reads back the labels, the selected slots and the resulting conversions.
 * Files are paired with the selected slots in order. Slot and library numbers start at 1 while
 * list rows start at 0, so row 9 is slot 10.
 */
#include "media/src/convert_media_dialog.h"

#include "core/services/data_paths.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The data folder is a setting of the whole process. Each test points it at a temporary folder of
// its own, and TearDown lets go of it before that folder is deleted with the fixture.
struct ConvertMediaDialogTest : ::testing::Test {
    QTemporaryDir data;
    void SetUp() override { set_data_folder(data.path()); }
    void TearDown() override { set_data_folder(QString()); }

    // Sends a real mouse click, so the dialog's own click handling runs. The row is scrolled into
    // view first, because the click goes to a position in the viewport and a row outside it could
    // not be hit.
    static void click_slot(ConvertMediaDialog& dialog, int number) {
        QListWidget* list = dialog.fileList;
        QListWidgetItem* item = list->item(number - 1);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    static QList<int> selected(ConvertMediaDialog& dialog) {
        QList<int> numbers;
        for (const MediaSlot& slot : dialog.files().selectedSlots()) {
            // Each selected slot carries its number and the text its row shows.
            EXPECT_EQ(slot.text, dialog.fileList->item(slot.number - 1)->text());
            numbers << slot.number;
        }
        return numbers;
    }
};

}  // namespace

TEST_F(ConvertMediaDialogTest, TheLabelNamesTheFirstFileAndCountsTheOthers) {
    struct Case {
        QStringList files;
        const char* label;
    };
    const Case cases[] = {
        {{"/m/a.mov"}, "Convert /m/a.mov to:"},
        {{"/m/a.mov", "/m/b.mov"}, "Convert /m/a.mov (and 1 other)  to:"},
        {{"/m/a.mov", "/m/b.mov", "/m/c.mov"}, "Convert /m/a.mov (and 2 others)  to:"},
    };
    for (const Case& c : cases) {
        ConvertMediaDialog dialog;
        dialog.setFiles(c.files);
        EXPECT_EQ(dialog.convertLabel->text().toStdString(), c.label);
        // A single file can go to just one slot, so the list allows one selection and the Keep
        // Together box has no use and is hidden.
        const bool one = c.files.size() == 1;
        EXPECT_EQ(dialog.fileList->selectionMode(), one ? QAbstractItemView::SingleSelection : QAbstractItemView::MultiSelection);
        EXPECT_EQ(dialog.keepTogether->isHidden(), one);
    }
}

// With four files, one click on slot 10 selects 10 to 13. The same click is then tried with a
// hidden slot in the way, and another too close to the end of the list.
TEST_F(ConvertMediaDialogTest, KeepTogetherSelectsARunOfVisibleSlotsAndWarnsWhenItFallsShort) {
    ConvertMediaDialog dialog;
    dialog.setFiles({"/m/a.mov", "/m/b.mov", "/m/c.mov", "/m/d.mov"});
    dialog.show();
    dialog.keepTogether->setChecked(true);
    click_slot(dialog, 10);
    EXPECT_EQ(selected(dialog), (QList<int>{10, 11, 12, 13}));
    EXPECT_EQ(dialog.selectionStatus->text().toStdString(), "4 selected");
    // Used slots hidden: the run skips them.
    dialog.files().setLabel(11, "011_x.mov");
    dialog.showUnusedFilesButton->click();
    click_slot(dialog, 10);
    EXPECT_EQ(selected(dialog), (QList<int>{10, 12, 13, 14}));
    // Near the end fewer are left, and the count turns red.
    dialog.showAllFilesButton->click();
    // Slot 255 is the last, so a run of four from 254 stops after two. The dialog keeps this short
    // selection and converts as many files as it has slots for.
    click_slot(dialog, 254);
    EXPECT_EQ(selected(dialog), (QList<int>{254, 255}));
    EXPECT_EQ(dialog.selectionStatus->text().toStdString(), "2 selected\n(need 4)");
    EXPECT_EQ(dialog.selectionStatus->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(dialog.conversions().size(), 2);   // the first two files, to slots 254 and 255
    // Switching Keep Together clears the element selection.
    dialog.keepTogether->setChecked(false);
    EXPECT_TRUE(selected(dialog).isEmpty());
}

TEST_F(ConvertMediaDialogTest, ShowUsedWithNothingUsedHidesEveryRowAndMakesRowZeroCurrent) {
    ConvertMediaDialog dialog;
    dialog.setFiles({"/m/a.mov"});
    // Starts away from row 0, so that the check at the end shows the button moved the current row.
    dialog.fileList->setCurrentRow(40);
    // Reached by its form name, as the slots connected by name reach it.
    auto* show_used = dialog.findChild<QRadioButton*>("showUsedFilesButton");
    ASSERT_EQ(show_used, dialog.showUsedFilesButton);
    show_used->click();
    int visible = 0;
    for (int row = 0; row < 255; ++row) visible += dialog.fileList->item(row)->isHidden() ? 0 : 1;
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(dialog.fileList->currentRow(), 0);
}

TEST_F(ConvertMediaDialogTest, AnExistingLibraryKeepsItsNameAndANewOneTakesTheTypedName) {
    ConvertMediaDialog dialog;
    dialog.setFiles({"/m/a b.mov", "/m/c.mov"});
    // Library 11 is row 10 of the directory list. Having a folder name already, it locks the name
    // field.
    dialog.setFolderName(11, "011_Old");
    dialog.directoryList->setCurrentRow(10);
    EXPECT_FALSE(dialog.directoryNameText->isEnabled());
    // Rows 2 and 4 are slots 3 and 5, which take the first and second file in that order.
    dialog.fileList->item(2)->setSelected(true);
    dialog.fileList->item(4)->setSelected(true);
    ASSERT_EQ(dialog.conversions().size(), 2);
    EXPECT_EQ(dialog.conversions()[0].folderName.toStdString(), "011_Old");
    // Each output name is the slot number in three digits, an underscore and the source name, with
    // the space in "a b" turned into an underscore.
    EXPECT_EQ(dialog.outputFileText->toPlainText().toStdString(),
              (data.path() + "/show/media/011_Old/\n003_a_b.mov & 005_c.mov").toStdString());

    // Library 12 has no folder yet, so the name field opens. The two selected slots survive the
    // change of library, as the two conversions below show.
    dialog.directoryList->setCurrentRow(11);
    EXPECT_TRUE(dialog.directoryNameText->isEnabled());
    dialog.directoryNameText->setPlainText("Clips 2024");
    ASSERT_EQ(dialog.conversions().size(), 2);
    const ConversionInfo& first = dialog.conversions()[0];
    // The typed name gets the library number in front, and its space becomes an underscore as in
    // the file names.
    EXPECT_EQ(first.folderName.toStdString(), "012_Clips_2024");
    EXPECT_EQ(first.library, 12u);
    EXPECT_EQ(first.element, 3u);
    EXPECT_EQ(first.source.filePath().toStdString(), "/m/a b.mov");
    EXPECT_EQ(dialog.conversions()[1].element, 5u);
    // A name that would split a path or an index line cannot leave the library folder.
    dialog.directoryNameText->setPlainText("../x,y");
    EXPECT_EQ(dialog.conversions()[0].folderName.indexOf('/'), -1);
    EXPECT_EQ(dialog.conversions()[0].folderName.indexOf(','), -1);
}

TEST_F(ConvertMediaDialogTest, FiveRequestsShowTheFirstAndTheLastJoinedByDots) {
    ConvertMediaDialog dialog;
    dialog.setFiles({"/m/a.mov", "/m/b.mov", "/m/c.mov", "/m/d.mov", "/m/e.mov"});
    for (int row = 0; row < 5; ++row) dialog.fileList->item(row)->setSelected(true);
    EXPECT_EQ(dialog.outputFileText->toPlainText().toStdString(),
              (data.path() + "/show/media/001/\n001_a.mov ... 005_e.mov").toStdString());
    EXPECT_EQ(dialog.selectionStatus->text().toStdString(), "5 selected");
}
