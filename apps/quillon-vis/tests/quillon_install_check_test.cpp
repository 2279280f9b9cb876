// The installation the visualiser starts from: the firmware folder beside the program, the show
// folder, its heads folder and the log folder must all be there; and the gel table it reads.
#include <gtest/gtest.h>

#include <QDir>

#include "apps/quillon-vis/quillon_install_check.h"
#include "core/heads/gel_table.h"
#include "core/services/data_paths.h"
#include "core/services/tests/data_folder_fixture.h"

namespace {

class QuillonInstallCheck : public DataFolderFixture {
protected:
    QString data;
    void SetUp() override {
        DataFolderFixture::SetUp();
        data = root.path() + "/data";
        for (const char* folder : {"show/heads", "log"}) ASSERT_TRUE(QDir().mkpath(data + "/" + folder));
        ASSERT_TRUE(QDir().mkpath(work + "/user/firmware"));
        set_data_folder(data);
    }
};

TEST_F(QuillonInstallCheck, EveryFolderTheInstallationShipsMustBeThere) {
    EXPECT_TRUE(quillon_vis_folders_present());
    struct Case {
        QString missing;
        const char* what;
    };
    // This test program carries no built-in user files: the working folder's firmware folder counts alone.
    for (const Case& c : {Case{work + "/user/firmware", "firmware"}, Case{data + "/log", "log"},
                          Case{data + "/show/heads", "heads"}, Case{data + "/show", "show"}}) {
        const QString aside = c.missing + ".aside";
        ASSERT_TRUE(QDir().rename(c.missing, aside)) << c.what;
        EXPECT_FALSE(quillon_vis_folders_present()) << c.what;
        // A file of that name is no folder.
        if (c.missing != work + "/user/firmware") {
            write_file(c.missing, "x");
            EXPECT_FALSE(quillon_vis_folders_present()) << c.what << " as a file";
            QFile::remove(c.missing);
        }
        ASSERT_TRUE(QDir().rename(aside, c.missing)) << c.what;
        EXPECT_TRUE(quillon_vis_folders_present()) << c.what << " back";
    }
}

TEST_F(QuillonInstallCheck, TheGelTableComesFromTheHeadsFolder) {
    EXPECT_EQ(quillon_load_gel_table(), 0);
    write_file(data + "/show/heads/allcols.csv", "Night Blue,,7,00102080\nEmber,,12,00ff4000\n");
    EXPECT_EQ(quillon_load_gel_table(), 1);
    EXPECT_STREQ(gel_table[7].name, "Night Blue");
    EXPECT_EQ(gel_table[12].colour, 0xff4000u);
    EXPECT_EQ(custom_colour_count, 2);
}

}  // namespace
