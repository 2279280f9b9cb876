/*
 * Lays out the paperwork page by page on a printer or into a PDF. A job runs from begin(), which
 * opens the painter and measures font and page, through the plot and table methods to end(), which
 * closes the output and checks it. These steps share the painter, the content rectangle, the page
 * number and currentY, the height reached on the page. Plot pages finish by opening a fresh page,
 * and a table opens one only when currentY has left the top. Errors collect in lastError while
 * drawing continues, and the job's result is read from it at the end.
 */
#include "reports/report_document.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QVector>

#include "reports/fixture_table_model.h"
#include "reports/position_table_models.h"
#include "vis/plot/scene.h"
#include "vis/room.h"

namespace {

QString tr_doc(const char* text) { return QCoreApplication::translate("ReportDocument", text); }

// Width 0 makes the pen cosmetic: it stays one device pixel wide however the painter is scaled. A
// width of 1 scales with the painter.
QPen normal_pen(bool cosmetic) {
    QPen pen(Qt::black, cosmetic ? 0 : 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

}  // namespace

// The name ends at the first dot, not the last: "shows/tour.v2.show" gives "tour". It heads each
// titled page and suggests the PDF's name.
ReportDocument::ReportDocument(const QString& fileName) {
    const QString file = QFileInfo(fileName).fileName();
    const int dot = file.indexOf(QLatin1Char('.'));
    documentName = dot < 0 ? file : file.left(dot);
}

// The painter is still active here only if a job was left between begin() and end(); the printer
// must then still exist.
ReportDocument::~ReportDocument() {
    if (painter && painter->isActive()) painter->end();
}

// The time is taken once, so the headers of a job agree. The orientation is set before the painter
// starts, so that it holds for the first page. Returns false with lastError 1 if the painter
// cannot start.
bool ReportDocument::begin(QPrinter* printer) {
    printTime = QDateTime::currentDateTime();
    jobPrinter = printer;
    printer->setPageOrientation(QPageLayout::Portrait);
    painter = std::make_unique<QPainter>();
    if (!painter->begin(printer)) {
        lastError = 1;
        return false;
    }
    QFont font = painter->font();
    font.setFamily(QStringLiteral("Helvetica"));
    font.setPointSize(8);
    painter->setFont(font);
    // Measured against the printer, so charWidth and lineHeight are in its pixels. measurePage()
    // builds its margins from both and therefore has to follow.
    const QFontMetricsF metrics(painter->font(), printer);
    charWidth = float(metrics.averageCharWidth());
    lineHeight = float(metrics.height());
    measurePage(printer);
    pageNumber = 1;
    painter->setPen(normal_pen(false));
    return true;
}

// Closes the painter, so nothing can be drawn afterwards. For a printer the painter's own result
// counts; for a PDF the written file is read back as well.
bool ReportDocument::end() {
    if (!painter || !painter->isActive()) return false;
    if (!painter->end()) return false;
    // The PDF writer does not report a failed write: a file without its trailer was not finished
    // (a full disc).
    if (!jobPrinter || jobPrinter->outputFormat() != QPrinter::PdfFormat || jobPrinter->outputFileName().isEmpty())
        return true;
    QFile pdf(jobPrinter->outputFileName());
    if (!pdf.open(QIODevice::ReadOnly) || pdf.size() < 6) return false;
    // The end marker is looked for in the last 16 bytes, or in the whole file if it is shorter,
    // since a negative seek position would be refused.
    pdf.seek(std::max<qint64>(0, pdf.size() - 16));
    return pdf.readAll().contains("%%EOF");
}

void ReportDocument::measurePage(QPrinter* printer) {
    const QRect page = printer->pageRect(QPrinter::DevicePixel).toRect();
    // QRect's right and bottom are the last pixels inside, so 1 is added: left 0 and right 99 make
    // a width of 100.
    pageRect = QRectF(page.left(), page.top(), page.right() - page.left() + 1, page.bottom() - page.top() + 1);
    // Leaves 3 characters free at each side and 5 lines at top and bottom. The header band fills
    // the 5 upper lines and the footer takes the lowest 3, so neither reaches the content.
    contentRect = QRectF(pageRect.left() + 3 * charWidth, pageRect.top() + 5 * lineHeight, pageRect.width() - 6 * charWidth,
                         pageRect.height() - 10 * lineHeight);
    currentY = float(contentRect.top());
}

// A failure is only recorded; drawing goes on and the job reports it at the end. currentY returns
// to the top, which printTable() takes as the sign to draw a page header.
void ReportDocument::newPage(QPrinter* printer) {
    if (!printer->newPage()) lastError = 2;
    ++pageNumber;
    currentY = float(contentRect.top());
}

void ReportDocument::setBold(bool bold) {
    QFont font = painter->font();
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    painter->setFont(font);
}

void ReportDocument::drawPageHeader(const QString& title) {
    const int h = painter->fontMetrics().height();
    const QRect band(int(pageRect.left()) + 2 * h, int(pageRect.top()), int(pageRect.width()) - 4 * h, 5 * h);
    // Bold is switched off again straight away, because the font stays on the painter and would
    // carry over to the time, the footer and the rows.
    setBold(true);
    painter->drawText(band, Qt::AlignCenter, title.isEmpty() ? documentName : documentName + " : " + title);
    setBold(false);
    painter->drawText(band, Qt::AlignTop | Qt::AlignRight,
                      forVisualiser ? QStringLiteral("Keldwyn Quillon") : QStringLiteral("Keldwyn Corvane"));
    painter->drawText(band, Qt::AlignTop | Qt::AlignLeft, QLocale::system().toString(printTime, QLocale::ShortFormat));
}

void ReportDocument::drawPageFooter() {
    const int h = painter->fontMetrics().height();
    const QRect band(int(pageRect.left()) + 3 * h, int(pageRect.top() + pageRect.height()) - 3 * h,
                     int(pageRect.width()) - 6 * h, 3 * h);
    painter->drawText(band, Qt::AlignTop | Qt::AlignHCenter, tr_doc("Page %1").arg(pageNumber));
}

// The union equals rect only when the text's bounds lie wholly inside it.
bool ReportDocument::textFits(const QString& text, const QRectF& rect, int flags) const {
    const QRectF bounds = painter->boundingRect(rect, flags, text);
    return (rect | bounds) == rect;
}

// Draws header, rows and rules, breaking pages between rows and repeating the header on each page
// with rows. With a line height of 20, the header takes 50 and a row 30, so a content height of
// 1000 holds 31 rows: they end at 980, and the next would reach 1010.
void ReportDocument::printTable(ReportTableModel* model, QPrinter* printer) {
    const float row_height = 1.5f * lineHeight, header_height = 2.5f * lineHeight;
    const int columns = model->columnCount();
    QVector<float> widths(columns, 0);
    float table_width = 0;
    auto hline = [&](float y, float width) {
        painter->drawLine(int(contentRect.left()), int(y), int(contentRect.left() + width), int(y));
    };
    auto vline = [&](float x, float top, float bottom) { painter->drawLine(int(x), int(top), int(x), int(bottom)); };
    // Every table starts on a fresh page, also one without rows; its note is still placed.
    if (currentY > contentRect.top()) newPage(printer);
    for (int r = 0; r < model->rowCount(); ++r) {
        if (currentY + row_height > contentBottom()) newPage(printer);
        // Both sides come from the same conversion to float, so the comparison is exact. Drawing
        // the header moves currentY on, so it happens once per page. Column widths are set here
        // too, before any row uses them.
        if (currentY == float(contentRect.top())) {
            drawPageHeader(model->tableName());
            setBold(true);
            float x = float(contentRect.left());
            table_width = 0;
            for (int i = 0; i < columns; ++i) {
                widths[i] = float(model->headerData(i, Qt::Horizontal, report_column_width_role).toSize().width()) * charWidth;
                painter->drawText(QRectF(x + 0.5f * charWidth, currentY, widths[i], header_height),
                                  Qt::AlignCenter | Qt::TextWordWrap, model->headerData(i, Qt::Horizontal).toString());
                if (i > 0) vline(x - 1, currentY, currentY + header_height);
                // A column takes its text width, 3 units for the rule and one character, half of
                // it before the text. With a character width of 10, 6 characters give 60 and the
                // next column starts 73 further on. The rows below must step by the same amount.
                x += widths[i] + 3 + charWidth;
                table_width += widths[i] + 3 + charWidth;
            }
            currentY += header_height;
            hline(currentY, table_width);
            setBold(false);
            drawPageFooter();
        }
        float x = float(contentRect.left());
        for (int i = 0; i < columns; ++i) {
            painter->drawText(QRectF(x + 0.5f * charWidth, currentY, widths[i], row_height), Qt::AlignLeft | Qt::AlignVCenter,
                              model->data(model->index(r, i)).toString());
            if (i > 0) vline(x - 1, currentY, currentY + row_height);
            x += widths[i] + 3 + charWidth;
        }
        currentY += row_height;
        hline(currentY, table_width);
    }
    const QString note = model->note();
    if (note.isEmpty()) return;
    QRectF area(contentRect.left(), currentY + lineHeight, table_width, contentBottom() - (currentY + lineHeight));
    const int flags = Qt::AlignLeft | Qt::TextWordWrap;
    // A note that does not fit below the table moves whole to a new page and may use the full
    // content area there.
    if (!textFits(note, area, flags)) {
        newPage(printer);
        area = contentRect;
    }
    QRectF drawn;
    painter->drawText(area, flags, note, &drawn);
    // Moves currentY off the top, so a following table starts a new page instead of drawing over
    // the note.
    currentY += float(drawn.height());
}

void ReportDocument::printTables(const QList<ReportTableModel*>& models, QPrinter* printer) {
    for (ReportTableModel* m : models) printTable(m, printer);
}

namespace {

// The plot's ruler frame, its drawing inside the frame and its datum in target, at the scale that
// fits its rectangle.
void draw_plot(QPainter* painter, Plot::Scene* plot, const QRectF& target) {
    const QRectF scene_rect = plot->sceneRect();
    // An empty scene has no scale; returning here avoids a division by zero.
    if (scene_rect.width() <= 0 || scene_rect.height() <= 0) return;
    const QPointF scale(target.width() / scene_rect.width(), target.height() / scene_rect.height());
    painter->save();
    // The frame has to come first, as the drawing and the datum rely on the clip it sets. The
    // restore() at the end lifts that clip for whatever follows.
    plot->drawFrame(painter, target, scene_rect, scale);   // leaves the painter clipped inside the frame
    plot->render(painter, target, scene_rect, Qt::KeepAspectRatio);
    plot->drawDatum(painter, target, scene_rect, scale);
    painter->restore();
}

}  // namespace

void ReportDocument::printPlotPage(Plot::Scene* plot, QPrinter* printer, quint16 view, const QString& title) {
    plot->setView(view);
    plot->centreTextLabels();
    plot->resetSceneRect();
    // Checked once the view is set and before anything is drawn, so a view with nothing to show
    // uses up no page.
    if (plot->isPlotEmpty() || !plot->showsFixtures()) return;
    drawPageHeader(title);
    drawPageFooter();
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(normal_pen(true));
    // A plot wider than the page is turned on it by the scene, so its long side runs down the page.
    draw_plot(painter.get(), plot, plot->fitToPage(contentRect));
    painter->restore();
    // Leaves a fresh page behind, so the next plot or table can start at the top without asking.
    newPage(printer);
}

// Stacks one titled plot per position down the page, at full content width. With a line height of
// 20, a content height of 1000 and plots 400 high, a block is 460. The first title and plot end at
// 450 and the next block starts at 510, where 490 is left, so it still fits. A third starts a new
// page.
void ReportDocument::printPositionPlots(Plot::Scene* plot, QPrinter* printer) {
    plot->setView(Plot::ViewPosition);
    // The height of 0 makes the first plot fail the space test and draw the page header.
    // first_page then keeps it on the current page, which is still unused.
    QRectF free_area(contentRect.left(), contentRect.top(), contentRect.width(), 0);
    bool first_page = true;
    const std::vector<uint32_t> positions = plot->room ? plot->room->attachObjectIds() : std::vector<uint32_t>();
    for (uint32_t id : positions) {
        plot->setAttachObject(id);
        if (!plot->hasAttachedItems()) continue;
        const float block = plot->heightForWidth(float(contentRect.width())) + 3 * lineHeight;
        if (block > free_area.height()) {
            if (!first_page) newPage(printer);
            first_page = false;
            drawPageHeader(QStringLiteral("Position Plots"));
            drawPageFooter();
            free_area = contentRect;
        }
        const QRectF title_box(free_area.left(), free_area.top(), contentRect.width(), 2.5 * lineHeight);
        painter->drawRect(title_box);
        painter->drawText(title_box, Qt::AlignCenter, plot->title);
        free_area.setTop(free_area.top() + 2.5 * lineHeight);
        painter->save();
        // Takes the 3 lines of spacing off the block again, leaving the height that belongs to
        // this width. They reappear as the gap before the next title.
        const QRectF target(free_area.left(), free_area.top(), contentRect.width(), block - 3 * lineHeight);
        draw_plot(painter.get(), plot, target);
        painter->restore();
        free_area.setTop(free_area.top() + block);
    }
    // The run of positions ends its page, also when no position had two items on it.
    newPage(printer);
}

bool ReportDocument::printTableReport(QPrinter* printer, ReportTableModel* model) {
    if (!begin(printer)) return false;
    printTable(model, printer);
    // end() stands first in the condition so that it runs even after an earlier error; that error
    // is kept.
    if (!end() && lastError == 0) lastError = 2;
    return lastError == 0;
}

// Prints the plots and then the tables, as the options ask. lastError is not cleared here, so a
// document used again after a failure needs it set back to 0 first, as the dialog does.
bool ReportDocument::print(QPrinter* printer, std::shared_ptr<Vis::Room> room, Vis::ReportOptions options) {
    // Without a room there is nothing to report on: a failure, never an empty success.
    if (!room) {
        lastError = no_room_error;
        return false;
    }
    forVisualiser = reports_in_visualiser;
    if (!begin(printer)) return false;
    std::unique_ptr<Plot::Scene> plots;
    if (options & Vis::Plots) plots = std::make_unique<Plot::Scene>(room);
    if (plots) {
        Plot::Scene& plot = *plots;
        // These sizes derive from charWidth, which begin() has just measured for this printer.
        plot.setFrameWidth(2 * charWidth);
        plot.setTheme(Plot::ThemePrint);
        plot.setLocusSize(int(1.5f * charWidth));
        // The front view is no report of its own: its option adds a page to the head number and
        // DMX sets, so it prints nothing without one of them.
        if (options & Vis::HeadNumberPlots) {
            plot.setDisplayMode(0);
            printPlotPage(&plot, printer, 1, tr_doc("Flown Plot Heads"));
            printPlotPage(&plot, printer, 2, tr_doc("Floor Plot Heads"));
            if (options & Vis::FrontViewPlots) printPlotPage(&plot, printer, 3, tr_doc("Front Plot Heads"));
        }
        if (options & Vis::DmxNumberPlots) {
            plot.setDisplayMode(1);
            printPlotPage(&plot, printer, 1, tr_doc("Flown Plot DMX"));
            printPlotPage(&plot, printer, 2, tr_doc("Floor Plot DMX"));
            if (options & Vis::FrontViewPlots) printPlotPage(&plot, printer, 3, tr_doc("Front Plot DMX"));
        }
        if (options & Vis::RiggingPlots) {
            printPlotPage(&plot, printer, 4, tr_doc("Rigging Plan"));
            printPlotPage(&plot, printer, 7, tr_doc("Rigging Side Elevation"));
        }
        if (options & Vis::PositionPlots) printPositionPlots(&plot, printer);
    }
    // The models have no parent; this vector owns them and deletes them on return.
    std::vector<std::unique_ptr<ReportTableModel>> tables;
    currentY = float(contentRect.top());
    if (options & Vis::PatchSheets) {
        // The argument asks for DMX order, so the option to sort by head number is passed
        // inverted.
        if (options & Vis::FixtureSheet) tables.emplace_back(make_fixture_sheet(!(options & Vis::SortByHeadNumber), nullptr));
        if (options & Vis::DimmerSheet) tables.emplace_back(make_dimmer_sheet(nullptr));
        if (options & Vis::RiggingSheet) tables.emplace_back(new PositionTableModel(nullptr));
        for (auto& t : tables) printTable(t.get(), printer);
    }
    // The output is complete only once the painter has ended: a PDF that cannot be written out
    // fails here.
    if (!end() && lastError == 0) lastError = 2;
    return lastError == 0;
}
