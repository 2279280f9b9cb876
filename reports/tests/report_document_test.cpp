// The report document as PDF, read back with poppler's tools: long tables run over pages with
// their header and page number on each, the full report holds its pages in order, and a plot
// page carries a drawing.
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include "reports/fixture_table_model.h"
#include "reports/report_document.h"
#include "reports/tests/report_show.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"

namespace {

class ReportDocumentPdf : public ReportShowTest {
protected:
    void SetUp() override {
        ReportShowTest::SetUp();
        if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) GTEST_SKIP() << "needs poppler-utils";
    }
    int pages(const QString& pdf) {
        const QRegularExpressionMatch m =
            QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromStdString(run_tool("pdfinfo", {pdf})));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    std::string page_text(const QString& pdf, int page) {
        return run_tool("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    }
    // Whether page k lies wider than high.
    bool page_is_landscape(const QString& pdf, int page) {
        const QString info = QString::fromStdString(
            run_tool("pdfinfo", {"-f", QString::number(page), "-l", QString::number(page), pdf}));
        const QRegularExpressionMatch m = QRegularExpression("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+)").match(info);
        return m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
    }
    std::unique_ptr<QPrinter> pdf_printer(const QString& path) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    }
    QTemporaryDir dir;
};

TEST_F(ReportDocumentPdf, ALongTableRepeatsItsHeadOnEveryPage) {
    Personality* dimmer = head_type("Generic Dimmer", "Generic", "Dimmer", "", 1, 1);
    for (int n = 1; n <= 200; ++n) head(uint32_t(n), uint32_t(n), dimmer, QString("Lamp-%1").arg(n, 3, 10, QChar('0')).toUtf8().constData());
    std::unique_ptr<FixtureTableModel> sheet(make_dimmer_sheet(nullptr));
    ASSERT_EQ(sheet->rowCount(), 200);
    const QString path = dir.path() + "/patch.pdf";
    auto printer = pdf_printer(path);
    ReportDocument document("shows/Big Show.shw");
    EXPECT_EQ(document.documentName, "Big Show");
    ASSERT_TRUE(document.printTableReport(printer.get(), sheet.get()));

    const int count = pages(path);
    ASSERT_GE(count, 2);
    std::string all;
    for (int k = 1; k <= count; ++k) {
        const std::string text = page_text(path, k);
        EXPECT_NE(text.find("Big Show : Fixture Patch"), std::string::npos) << "page " << k;
        EXPECT_NE(text.find("Page " + std::to_string(k)), std::string::npos) << "page " << k;
        // The table's head: its first column's title (the wider titles wrap or not with the fonts
        // the machine has).
        EXPECT_NE(text.find("Head No"), std::string::npos) << "page " << k;
        all += text;
    }
    for (int n = 1; n <= 200; ++n) {
        const std::string name = QString("Lamp-%1").arg(n, 3, 10, QChar('0')).toStdString();
        const size_t first = all.find(name);
        EXPECT_NE(first, std::string::npos) << name;
        EXPECT_EQ(all.find(name, first + 1), std::string::npos) << name << " twice";
    }
}

TEST_F(ReportDocumentPdf, NoOptionsGiveOneEmptyPage) {
    const QString path = dir.path() + "/empty.pdf";
    auto printer = pdf_printer(path);
    ReportDocument document("Show.shw");
    ASSERT_TRUE(document.print(printer.get(), std::make_shared<Vis::Room>(), Vis::ReportOptions()));
    EXPECT_EQ(pages(path), 1);
}

// A rig of moving heads without dimmers or trusses: the dimmer sheet has no rows but still starts
// a page of its own; the rigging sheet has no rows either, so its weight note (no table width to
// fit in) goes to the next page, across the content, without header band or page number.
TEST_F(ReportDocumentPdf, SheetsWithoutRowsStillStartAPageAndTheNoteGetsOneOfItsOwn) {
    Personality* spot = head_type("Acme_Spot.hed", "Acme", "Spot", "Std", 16, 20);
    for (uint32_t n = 1; n <= 4; ++n) head(1 + 16 * (n - 1), n, spot);
    const QString path = dir.path() + "/sheets.pdf";
    auto printer = pdf_printer(path);
    ReportDocument document("Movers.shw");
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    vis_update_rooms();
    ASSERT_TRUE(document.print(printer.get(), live,
                               Vis::PatchSheets | Vis::FixtureSheet | Vis::DimmerSheet | Vis::RiggingSheet));
    live.reset();
    ASSERT_EQ(pages(path), 3);
    const std::string first = page_text(path, 1);
    EXPECT_NE(first.find("Movers : Fixture Patch"), std::string::npos) << first;
    EXPECT_EQ(first.find("Weights include only fixtures"), std::string::npos) << first;
    EXPECT_EQ(QString::fromStdString(page_text(path, 2)).trimmed(), QString()) << page_text(path, 2);
    const std::string note = page_text(path, 3);
    EXPECT_NE(note.find("Weights include only fixtures"), std::string::npos) << note;
    EXPECT_EQ(note.find("Keldwyn"), std::string::npos) << note;
    EXPECT_EQ(note.find("Page "), std::string::npos) << note;
}

TEST_F(ReportDocumentPdf, AllOptionsGiveThePagesInOrderAndAPlotIsDrawn) {
    Personality* dimmer = head_type("Generic Dimmer", "Generic", "Dimmer", "", 1, 1);
    Personality* spot = head_type("Acme_Spot.hed", "Acme", "Spot", "Std", 1, 20);
    const uint32_t truss = layout_group("LX1", 0x10001, 0, 6, 0).id;
    for (uint32_t n = 1; n <= 6; ++n) {
        head(n, n, spot);
        layout_head_item(n, n, spot->id, truss, float(n) - 3.5f, 6, 0);
    }
    head(20, 20, dimmer);
    layout_head_item(20, 20, dimmer->id, 0, 0, 0.5f, 3);   // on the floor
    const QString path = dir.path() + "/all.pdf";
    auto printer = pdf_printer(path);
    ReportDocument document("My Show.shw");
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    vis_update_rooms();
    ASSERT_TRUE(document.print(printer.get(), live, Vis::ReportOptions(QFlag(0xFFFF))));
    live.reset();

    std::string all;
    const int count = pages(path);
    for (int k = 1; k <= count; ++k) all += page_text(path, k) + "\f";
    size_t at = 0;
    for (const char* title : {"Flown Plot Heads", "Floor Plot Heads", "Front Plot Heads", "Flown Plot DMX", "Floor Plot DMX",
                              "Front Plot DMX", "Rigging Plan", "Rigging Side Elevation", "Position Plots",
                              "My Show : Fixture Patch", "My Show : Fixture Patch", "Truss and Pipes"}) {
        const size_t found = all.find(title, at);
        ASSERT_NE(found, std::string::npos) << title << " after offset " << at;
        at = found + 1;
    }

    // The plot's ruler frame names the metres: the negative ones can come from nothing else.
    const std::string first = page_text(path, 1);
    EXPECT_NE(first.find("-2"), std::string::npos);
    EXPECT_NE(first.find("-1"), std::string::npos);
    // The first page is the flown plot: rendered, it holds dark pixels inside the content area.
    const QString image = dir.path() + "/plot";
    run_tool("pdftoppm", {"-f", "1", "-l", "1", "-r", "50", "-gray", "-singlefile", path, image});
    QImage plot(image + ".pgm");
    ASSERT_FALSE(plot.isNull());
    int dark = 0;
    for (int y = plot.height() / 10; y < plot.height() * 9 / 10; ++y)
        for (int x = 0; x < plot.width(); ++x) dark += qGray(plot.pixel(x, y)) < 200;
    EXPECT_GT(dark, 50);
}

// A head number is printed centred on its head's symbol, at the same size however many digits it
// has: on the rendered floor plot, just above the number's box, the symbol's outline shows as far
// to the left of the number's middle as to its right.
TEST_F(ReportDocumentPdf, AHeadNumberIsCentredOnItsSymbolOnThePrintedPlot) {
    Personality* dimmer = head_type("Generic Dimmer", "Generic", "Dimmer", "", 1, 1);
    head(20, 12345, dimmer);
    layout_head_item(20, 12345, dimmer->id, 0, 3, 0.5f, 3);   // on the floor, away from the datum
    head(21, 101, dimmer);
    layout_head_item(21, 101, dimmer->id, 0, 3, 0.5f, 5);   // a plot higher than wide, not turned on the page
    const QString path = dir.path() + "/number.pdf";
    auto printer = pdf_printer(path);
    ReportDocument document("Numbers.shw");
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    vis_update_rooms();
    ASSERT_TRUE(document.print(printer.get(), live, Vis::Plots | Vis::HeadNumberPlots));
    live.reset();
    int page = 0;
    for (int k = 1; k <= pages(path) && !page; ++k)
        if (page_text(path, k).find("Floor Plot Heads") != std::string::npos) page = k;
    ASSERT_NE(page, 0);
    // At 72 dpi a pixel is a point, the unit of the text boxes.
    const QString p = QString::number(page), image = dir.path() + "/number";
    run_tool("pdftoppm", {"-f", p, "-l", p, "-r", "72", "-gray", "-singlefile", path, image});
    QImage plot(image + ".pgm");
    ASSERT_FALSE(plot.isNull());
    const QString boxes = QString::fromStdString(run_tool("pdftotext", {"-bbox", "-f", p, "-l", p, path, "-"}));
    double heights[2] = {0, 0};
    int n = 0;
    for (const char* number : {"12345", "101"}) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">%1<").arg(number))
                .match(boxes);
        ASSERT_TRUE(m.hasMatch()) << number << "\n" << boxes.toStdString();
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble(), x1 = m.captured(3).toDouble(),
                     y1 = m.captured(4).toDouble();
        heights[n++] = y1 - y0;
        const int row = int(y0) - 2, middle = int((x0 + x1) / 2), reach = 4 * int(x1 - x0) + 20;
        ASSERT_GE(row, 0);
        const auto first_dark = [&](int step) {
            for (int x = middle; x >= 0 && x < plot.width() && std::abs(x - middle) <= reach; x += step)
                if (qGray(plot.pixel(x, row)) < 160) return std::abs(x - middle);
            return -1;
        };
        const int left = first_dark(-1), right = first_dark(1);
        ASSERT_GT(left, 0) << number << " has no outline on its left";
        ASSERT_GT(right, 0) << number << " has no outline on its right";
        EXPECT_LE(std::abs(left - right), 2) << number << ": outline " << left << " px left, " << right << " px right";
    }
    EXPECT_NEAR(heights[0], heights[1], 0.5);
}

// Heads flown on no position, a truss on the floor: the floor plots show no fixture and get no
// page, no position has a plot, and every page has its header and its number, with no blank page
// between the plots and the sheets.
TEST_F(ReportDocumentPdf, AViewWithoutFixturesAddsNoPageAndEveryPageHasItsNumber) {
    Personality* spot = head_type("Acme_Spot.hed", "Acme", "Spot", "Std", 1, 20);
    layout_group("Floor truss", 0x10001, 0, 0.2f, 0);
    for (uint32_t n = 1; n <= 3; ++n) {
        head(n, n, spot);
        layout_head_item(n, n, spot->id, 0, float(n) - 2.0f, 6, 0);
    }
    const QString path = dir.path() + "/flown.pdf";
    auto printer = pdf_printer(path);
    ReportDocument document("Flown Show.shw");
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    vis_update_rooms();
    ASSERT_TRUE(document.print(printer.get(), live, Vis::ReportOptions(QFlag(0xFFFF))));
    live.reset();

    const int count = pages(path);
    ASSERT_GT(count, 3);
    std::string all;
    for (int k = 1; k <= count; ++k) {
        const std::string text = page_text(path, k);
        // The pages a run of positions or a sheet without rows ends or starts stay empty.
        if (QString::fromStdString(text).trimmed().isEmpty()) continue;
        EXPECT_NE(text.find("Page " + std::to_string(k)), std::string::npos) << "page " << k << ":\n" << text;
        EXPECT_NE(text.find("Keldwyn"), std::string::npos) << "page " << k << " has no header:\n" << text;
        all += text;
    }
    EXPECT_EQ(all.find("Floor Plot"), std::string::npos);
    EXPECT_EQ(all.find("Position Plots"), std::string::npos);

    // Each plot page is ended: a report of plots only ends on an empty page.
    const QString plots = dir.path() + "/plots.pdf";
    auto plot_printer = pdf_printer(plots);
    ReportDocument plot_document("Flown Show.shw");
    live = vis_get_room(0);
    vis_update_rooms();
    ASSERT_TRUE(plot_document.print(plot_printer.get(), live, Vis::Plots | Vis::HeadNumberPlots));
    live.reset();
    ASSERT_EQ(pages(plots), 2);
    EXPECT_NE(page_text(plots, 1).find("Flown Show : Flown Plot Heads"), std::string::npos) << page_text(plots, 1);
    EXPECT_EQ(QString::fromStdString(page_text(plots, 2)).trimmed(), QString()) << page_text(plots, 2);
    EXPECT_NE(all.find("Flown Plot Heads"), std::string::npos);
}

// Position plots of a rig whose heads hang on no truss: no position is drawn, the run still ends
// its page, so the report is two empty pages.
TEST_F(ReportDocumentPdf, PositionPlotsWithoutAPositionStillEndTheirPage) {
    Personality* spot = head_type("Acme_Spot.hed", "Acme", "Spot", "Std", 1, 20);
    for (uint32_t n = 1; n <= 2; ++n) {
        head(n, n, spot);
        layout_head_item(n, n, spot->id, 0, float(n), 6, 0);
    }
    const QString path = dir.path() + "/positions.pdf";
    auto printer = pdf_printer(path);
    ReportDocument document("Loose Show.shw");
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    vis_update_rooms();
    ASSERT_TRUE(document.print(printer.get(), live, Vis::Plots | Vis::PositionPlots));
    live.reset();
    ASSERT_EQ(pages(path), 2);
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(QString::fromStdString(page_text(path, k)).trimmed(), QString()) << k;
}

// A row of twenty heads is a wide plot: the pages stay upright and the scene turns the drawing, so
// that the row runs down the page's long side; the sheets after it are upright too.
TEST_F(ReportDocumentPdf, AWidePlotIsTurnedOnAnUprightPage) {
    Personality* spot = head_type("Acme_Spot.hed", "Acme", "Spot", "Std", 1, 20);
    const uint32_t truss = layout_group("LX1", 0x10001, 0, 6, 0).id;
    for (uint32_t n = 1; n <= 20; ++n) {
        head(n, n, spot);
        layout_head_item(n, n, spot->id, truss, float(n) * 0.5f - 5.25f, 6, 0);
    }
    const QString path = dir.path() + "/row.pdf";
    auto printer = pdf_printer(path);
    ReportDocument document("Row Show.shw");
    std::shared_ptr<Vis::Room> live = vis_get_room(0);
    vis_update_rooms();
    ASSERT_TRUE(document.print(printer.get(), live, Vis::Plots | Vis::HeadNumberPlots | Vis::PatchSheets | Vis::FixtureSheet));
    live.reset();
    // The plot's page (the floor plot has no heads), then the sheet on the page the plot's end starts.
    ASSERT_EQ(pages(path), 2);
    for (int k = 1; k <= 2; ++k) EXPECT_FALSE(page_is_landscape(path, k)) << k;
    EXPECT_NE(page_text(path, 1).find("Row Show : Flown Plot Heads"), std::string::npos) << page_text(path, 1);
    EXPECT_NE(page_text(path, 2).find("Row Show : Fixture Patch"), std::string::npos) << page_text(path, 2);
    // Rendered, the drawing spans most of the page's height: the row runs along the long side.
    const QString image = dir.path() + "/row";
    run_tool("pdftoppm", {"-f", "1", "-l", "1", "-r", "40", "-gray", "-singlefile", path, image});
    QImage plot(image + ".pgm");
    ASSERT_FALSE(plot.isNull());
    ASSERT_GT(plot.height(), plot.width());
    int top = plot.height(), bottom = 0;
    for (int y = plot.height() / 10; y < plot.height() * 9 / 10; ++y)
        for (int x = 0; x < plot.width(); ++x)
            if (qGray(plot.pixel(x, y)) < 160) top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_GT(bottom - top, plot.height() * 5 / 10) << top << " to " << bottom << " of " << plot.height();
}

TEST_F(ReportDocumentPdf, APdfThatCannotBeCreatedIsErrorOne) {
    auto printer = pdf_printer(dir.path() + "/no such folder/x.pdf");
    ReportDocument document("Show.shw");
    std::unique_ptr<FixtureTableModel> sheet(make_fixture_sheet(false, nullptr));
    EXPECT_FALSE(document.printTableReport(printer.get(), sheet.get()));
    EXPECT_EQ(document.lastError, 1);
}

TEST_F(ReportDocumentPdf, NoRoomIsAFailureAndWritesNothing) {
    const QString path = dir.path() + "/none.pdf";
    auto printer = pdf_printer(path);
    ReportDocument document("Show.shw");
    EXPECT_FALSE(document.print(printer.get(), nullptr, Vis::ReportOptions(QFlag(0xFFFF))));
    EXPECT_EQ(document.lastError, ReportDocument::no_room_error);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(ReportDocumentPdf, APdfThatCannotBeWrittenOutIsErrorTwo) {
    // /dev/full takes the file but refuses every byte, as a full disc does.
    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto printer = pdf_printer("/dev/full");
    ReportDocument document("Show.shw");
    EXPECT_FALSE(document.print(printer.get(), std::make_shared<Vis::Room>(), Vis::ReportOptions()));
    EXPECT_EQ(document.lastError, 2);
}

}  // namespace
