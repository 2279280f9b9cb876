// The report tables from the patch and the layout: what each cell reads, which heads become rows,
// the orders, and the truss list's weights and universes.
#include <QSize>

#include "core/heads/gel_table.h"
#include "reports/fixture_table_model.h"
#include "reports/position_table_models.h"
#include "reports/tests/report_show.h"

namespace {

// Builds a small patch and layout per test and reads the tables through the model interface, as a
// view would. The models are made after the data they should show; a later change is followed by
// reloadData.
class ReportModels : public ReportShowTest {
protected:
    // An invalid variant becomes an empty string here, so this cannot tell an empty cell from an
    // empty text. Checks that need the difference call data() and isValid() themselves.
    static QString cell(const ReportTableModel& m, int row, int column) { return m.data(m.index(row, column)).toString(); }
    // The texts come in row order, so one comparison covers which rows exist and how they are
    // sorted.
    static QStringList column_texts(const ReportTableModel& m, int column) {
        QStringList texts;
        for (int r = 0; r < m.rowCount(); ++r) texts << cell(m, r, column);
        return texts;
    }
};

// The universe is padded to two digits and the address to three, and a wider universe is not cut.
// In a hang value the 0x100 bit turns Bottom into Top and the low part picks the place, so 0x104
// is Top Front; 0 and 7 have no name.
TEST_F(ReportModels, AddressTextsPadUniverseAndAddress) {
    EXPECT_EQ(dmx_address_text(1, 1), "01-001");
    EXPECT_EQ(dmx_address_text(12, 512), "12-512");
    EXPECT_EQ(dmx_address_text(100, 7), "100-007");
    EXPECT_EQ(dmx_address_text(0, 0), "");
    EXPECT_EQ(hang_name(0x104), "Top Front");
    EXPECT_EQ(hang_name(1), "Bottom Rear");
    EXPECT_EQ(hang_name(6), "Bottom Boom");
    EXPECT_EQ(hang_name(0), "");
    EXPECT_EQ(hang_name(7), "");
}

TEST_F(ReportModels, FixtureSheetListsEachHeadOnceWithItsAddress) {
    Personality* dimmer = head_type("Generic Dimmer", "Generic", "Dimmer", "", 1, 2.5f);
    // The test stops here if the dimmer type has another id; DimmerSheetCellsAndWidths passes a
    // literal 1 for it.
    ASSERT_EQ(dimmer->id, 1);
    Personality* spot = head_type("Acme_Spot.hed", "Acme", "Spot", "Std", 1, 21.5f);
    Personality* wash = head_type("Acme_Wash.hed", "Acme", "Wash", "16 bit", 2, 0);
    Personality* camera = head_type("Generic_Camera.hed", "GENERIC", "Camera", "", 1, 0);
    head(1, 5, spot);                    // 01-001
    // Channels count from 1 through the universes, 512 to each. This is 6144: one less, divided by
    // 512, gives 11 with 511 left over, so universe 12, address 512, the last channel before the
    // next universe.
    head(11 * 512 + 512, 3, spot);       // 12-512
    head(99 * 512 + 7, 4, spot);         // 100-007
    ChannelSlot& no_dmx = head(40, 9, spot);
    head(30, 7, wash);                   // a two-part head: first part at 30
    head(32, 7, wash);                   // its main part
    head(50, 8, camera);
    head(60, 20, dimmer);
    ChannelSlot& merged = head(61, 21, dimmer);
    no_dmx.patch_flags |= patch_no_output;
    // The wash takes two channels a part, so the head covers 30 to 33 and each slot carries the
    // multipart flag. The sheet must give it one row, with the address of the first part, 30, and
    // not that of the main part, 32.
    channel_slot_table[30].patch_flags |= patch_multipart | patch_first_part;
    channel_slot_table[31].patch_flags |= patch_multipart;
    channel_slot_table[32].patch_flags |= patch_multipart | patch_main_part;
    channel_slot_table[33].patch_flags |= patch_multipart;
    merged.selection_flags |= SEL_VDIM_ENTRY;

    std::unique_ptr<FixtureTableModel> by_head(make_fixture_sheet(false, nullptr));
    EXPECT_EQ(by_head->tableName(), "Fixture Patch");
    // Head 7 stands once despite its two parts. The camera, 8, and the dimmers, 20 and 21, are
    // left out by this sheet's options.
    EXPECT_EQ(column_texts(*by_head, 0), (QStringList{"3", "4", "5", "7", "9"}));
    EXPECT_EQ(column_texts(*by_head, 1), (QStringList{"12-512", "100-007", "01-001", "01-030", ""}));
    EXPECT_EQ(cell(*by_head, 3, 5), "Wash");
    EXPECT_FALSE(by_head->data(by_head->index(4, 1)).isValid()) << "no address is an empty cell";

    std::unique_ptr<FixtureTableModel> by_dmx(make_fixture_sheet(true, nullptr));
    // The order follows the channel numbers, not the texts: sorted as text, 100-007 would come
    // before 12-512. The head without an address comes first.
    EXPECT_EQ(column_texts(*by_dmx, 1), (QStringList{"", "01-001", "01-030", "12-512", "100-007"}));

    std::unique_ptr<FixtureTableModel> dimmers(make_dimmer_sheet(nullptr));
    EXPECT_EQ(column_texts(*dimmers, 0), (QStringList{"20"})) << "the merged dimmer is left out";
    dimmers->setOptions(FixtureTableModel::IncludeDimmers | FixtureTableModel::IncludeMergedHeads);
    EXPECT_EQ(column_texts(*dimmers, 0), (QStringList{"20", "21"}));

    // The camera missing above counts as a visualiser object and appears once that option is set.
    FixtureTableModel with_objects({FixtureTableModel::HeadNo},
                                   FixtureTableModel::IncludeFixtures | FixtureTableModel::IncludeVisualiserObjects);
    EXPECT_TRUE(column_texts(with_objects, 0).contains("8"));
}

TEST_F(ReportModels, DimmerSheetCellsAndWidths) {
    Personality* dimmer = head_type("Generic Dimmer", "Generic", "Dimmer", "", 1, 2.5f);
    std::snprintf(gel_table[106].name, sizeof gel_table[106].name, "%s", "L106 Primary Red");
    // Head 1 sits on the higher channel, 512, and head 2 on 100, so row 0 being head 1 shows that
    // the sheet goes by head number.
    ChannelSlot& a = head(512, 1, dimmer, "FOH");
    a.gel = 106;
    a.window_half[0] = 36;       // beam angle
    a.window_half[1] = 0x104;    // hang
    // Channel 513 is one past the end of universe 1 and has to read 02-001, next to 01-512 for the
    // main address.
    a.extra_addresses[0] = 513;
    head(100, 2, dimmer, "Back");
    const uint32_t truss = layout_group("LX1", 0x10001, 2, 6.5f, -1).id;
    // Ties channel 512 and head 1 to the truss by its id; the position cell finds the name LX1
    // through this item.
    layout_head_item(512, 1, 1, truss, 0, 6, -1);

    std::unique_ptr<FixtureTableModel> sheet(make_dimmer_sheet(nullptr));
    ASSERT_EQ(sheet->rowCount(), 2);
    EXPECT_EQ(cell(*sheet, 0, 1), "FOH");
    EXPECT_EQ(cell(*sheet, 0, 2), QString("36") + QChar(0x00B0));
    EXPECT_EQ(cell(*sheet, 0, 3), "L106 Primary Red");
    EXPECT_EQ(cell(*sheet, 0, 4), "LX1");
    EXPECT_EQ(cell(*sheet, 0, 5), "Top Front");
    EXPECT_EQ(cell(*sheet, 0, 6), "01-512");
    EXPECT_EQ(cell(*sheet, 0, 7), "02-001");
    EXPECT_FALSE(sheet->data(sheet->index(1, 2)).isValid()) << "beam angle 0 is empty";
    EXPECT_FALSE(sheet->data(sheet->index(1, 3)).isValid()) << "gel 0 is empty";
    // The width counts characters. Names of three and four characters still give 10.
    EXPECT_EQ(sheet->headerData(1, Qt::Horizontal, report_column_width_role).toSize(), QSize(10, 1));
    EXPECT_EQ(sheet->headerData(0, Qt::Horizontal).toString(), "Head No");
    EXPECT_FALSE(sheet->headerData(0, Qt::Vertical).isValid());

    // The patch keeps 31 bytes of a name: the widest the column gets (its cap of 40 is never reached).
    head(200, 3, dimmer, "A name of fifty-five characters, longer than any column");
    // The new head was patched after the sheet was built; the reload takes it in and measures the
    // column again.
    sheet->reloadData();
    EXPECT_EQ(sheet->headerData(1, Qt::Horizontal, report_column_width_role).toSize(), QSize(31, 1));
}

TEST_F(ReportModels, TextOrdersBreakTiesByHeadNumber) {
    Personality* a = head_type("Acme_A.hed", "Acme", "Zeta", "", 1, 0);
    Personality* b = head_type("Bolt_B.hed", "Bolt", "Alpha", "", 1, 0);
    head(1, 3, a);
    head(2, 1, a);
    head(3, 2, b);
    FixtureTableModel m({FixtureTableModel::HeadNo, FixtureTableModel::Manufacturer, FixtureTableModel::Model,
                         FixtureTableModel::Position},
                        FixtureTableModel::IncludeFixtures);
    m.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(column_texts(m, 0), (QStringList{"1", "3", "2"}));
    // Descending turns the ties round as well: heads 3 and 1 share a manufacturer and now stand
    // with 3 first.
    m.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(column_texts(m, 0), (QStringList{"2", "3", "1"}));
    // Chosen so that the result differs from plain head order, which would read Zeta, Alpha, Zeta.
    // The checks after the Position sort and the reload would otherwise prove nothing.
    m.sort(2, Qt::DescendingOrder);
    m.sort(3, Qt::AscendingOrder);   // Position keeps the current order
    EXPECT_EQ(column_texts(m, 2), (QStringList{"Zeta", "Zeta", "Alpha"}));
    m.reloadData();
    EXPECT_EQ(column_texts(m, 2), (QStringList{"Zeta", "Zeta", "Alpha"})) << "a rebuild keeps the order";
}

TEST_F(ReportModels, TrussListHasTrimSizeWeightAndUniverses) {
    Personality* dimmer = head_type("Generic Dimmer", "Generic", "Dimmer", "", 1, 2.5f);
    Personality* spot = head_type("Acme_Spot.hed", "Acme", "Spot", "", 1, 20);
    head(512, 1, spot);
    head(3 * 512 + 1, 2, spot);
    head(10, 3, dimmer);
    const uint32_t truss = layout_group("LX1", 0x10001, 2, 6.5f, -1).id;
    LayoutItem& pipe = layout_group("Boom", 7, 1, 2, 3);
    const uint32_t empty = layout_group("Empty", 0x10003, 0, 5, 0).id;
    const uint32_t dimmers_only = layout_group("Dimmers", 0x20001, 0, 5, 0).id;
    layout_head_item(512, 1, spot->id, truss, 0, 6, -1);
    layout_head_item(3 * 512 + 1, 2, spot->id, truss, 1, 6, -1);
    // The three spots on LX1 weigh 20 each, which makes the 60.0 below, this one included. The
    // universes come from channels 512 and 1537, giving 1 and 4.
    layout_head_item(0, 9, spot->id, truss, 2, 6, -1);   // no DMX channel: weight, no universe
    layout_head_item(10, 3, dimmer->id, dimmers_only, 0, 5, 0);
    // The unknown type adds neither weight nor a universe, and its channel 11 does not matter.
    layout_head_item(11, 4, 77, truss, 0, 6, -1);        // a head type the show does not have
    (void)empty;

    PositionTableModel m;
    EXPECT_EQ(m.tableName(), "Truss and Pipes");
    // Each group has a row, in the order made, even the one with nothing hung on it.
    ASSERT_EQ(m.rowCount(), 4);
    EXPECT_EQ(cell(m, 0, 0), "LX1");
    // The middle coordinate is the height: it follows the brackets, which hold the first and
    // third.
    EXPECT_EQ(cell(m, 0, 1), "(2.0, -1.0) Trim: 6.5");
    EXPECT_EQ(cell(m, 0, 2), "Length: 12.0 (0.4x0.3)");
    EXPECT_EQ(cell(m, 0, 3), "60.0");
    EXPECT_EQ(cell(m, 0, 4), "1, 4");
    EXPECT_EQ(cell(m, 1, 1), "(1.0, 3.0) 2.0");
    // The dimensions are the same as in the truss row; the group's kind decides how they are
    // written.
    EXPECT_EQ(cell(m, 1, 2), "(12.0x0.4x0.3)");
    (void)pipe;
    EXPECT_EQ(cell(m, 2, 2), "Diameter 12.0 (0.4x0.3)");
    EXPECT_EQ(cell(m, 2, 3), "0.0");
    EXPECT_FALSE(m.data(m.index(2, 4)).isValid());
    EXPECT_EQ(cell(m, 3, 3), "2.5");
    EXPECT_FALSE(m.data(m.index(3, 4)).isValid()) << "dimmers add weight, no universe";
    EXPECT_TRUE(m.note().startsWith("Weights include only fixtures"));
    EXPECT_EQ(m.headerData(3, Qt::Horizontal, report_column_width_role).toSize(), QSize(13, 2));
}

TEST_F(ReportModels, PositionsListHeadItemsByHeadNumber) {
    Personality* spot = head_type("Acme_Spot.hed", "Acme", "Spot", "Std", 1, 20);
    head(512, 7, spot, "Left");
    // The slot has a text but no head. The row below takes its name from here and leaves the type
    // empty.
    std::snprintf(channel_slot_table[90].text, sizeof channel_slot_table[90].text, "%s", "Kept name");
    LayoutItem& a = layout_head_item(512, 7, spot->id, 0, 1.5f, 2, -3);
    // Set through the reference before the model is built, and read back as the rotation in column
    // 11.
    a.ry = 90;
    layout_head_item(90, 2, 0, 0, 0, 0, 0);   // its channel holds no head
    ChannelSlot& virtual_dimmer = head(169, 30, spot, "Dimmer");
    virtual_dimmer.patch_flags |= patch_no_output;
    layout_head_item(169, 30, spot->id, 0, 0, 0, 0);
    // A virtual dimmer's item, as older shows have them: every head item has its row, this one
    // without a DMX address.
    ChannelSlot& vdim = head(300, 40, spot, "Vdim");
    vdim.patch_flags |= patch_no_output;
    // The same flag keeps a dimmer out of the dimmer sheet, but does not remove its row here.
    vdim.selection_flags |= SEL_VDIM_ENTRY;
    layout_head_item(300, 40, spot->id, 0, 4, 4, 4);

    FixturePositionTableModel m;
    EXPECT_EQ(m.tableName(), "Positions");
    ASSERT_EQ(m.rowCount(), 4);
    // The rows go by head number, 2, 7, 30, 40, although the item of head 7 was added first.
    EXPECT_EQ(cell(m, 3, 0), "40");
    EXPECT_EQ(cell(m, 3, 1), "Vdim");
    EXPECT_EQ(cell(m, 3, 5), "0");
    EXPECT_EQ(cell(m, 3, 7), "4m");
    // The head without a DMX address has none in the list either.
    EXPECT_EQ(cell(m, 2, 1), "Dimmer");
    // This table writes 0 for a missing universe and address, where the fixture sheet leaves the
    // cell empty.
    EXPECT_EQ(cell(m, 2, 5), "0");
    EXPECT_EQ(cell(m, 2, 6), "0");
    EXPECT_EQ(cell(m, 0, 0), "2");
    EXPECT_EQ(cell(m, 0, 1), "Kept name");
    EXPECT_EQ(cell(m, 0, 2), "");
    EXPECT_EQ(cell(m, 0, 5), "0");
    EXPECT_EQ(cell(m, 1, 1), "Left");
    EXPECT_EQ(cell(m, 1, 3), "Spot");
    EXPECT_EQ(cell(m, 1, 5), "1");
    EXPECT_EQ(cell(m, 1, 6), "512");
    EXPECT_EQ(cell(m, 1, 7), "1.5m");
    EXPECT_EQ(cell(m, 1, 9), "-3m");
    EXPECT_EQ(cell(m, 1, 11), QString("90") + QChar(0x00B0));
}

}  // namespace
