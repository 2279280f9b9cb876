#pragma once
// The page layout of printed and PDF reports: page header and footer bands, tables ruled over as
// many pages as they need, and stage plots one view to a page or several lighting positions to a
// page. One document serves one print job.
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>

#include "reports/report_options.h"

class QPainter;
class QPrinter;
class QRectF;
namespace Plot {
class Scene;
}
class ReportTableModel;
namespace Vis {
class Room;
}

class ReportDocument {
public:
    // lastError: 1 the job could not begin, 2 a page or the output could not be written, 3 no room.
    static constexpr int no_room_error = 3;

    explicit ReportDocument(const QString& fileName);
    ~ReportDocument();
    ReportDocument(const ReportDocument&) = delete;
    ReportDocument& operator=(const ReportDocument&) = delete;

    // Starts the job on a portrait page; wide plots are turned on the page by the scene.
    bool begin(QPrinter* printer);
    // Ends the job; false when the output could not be finished (a PDF not written out).
    bool end();
    void newPage(QPrinter* printer);
    void drawPageHeader(const QString& title);
    void drawPageFooter();
    void setBold(bool bold);
    bool textFits(const QString& text, const QRectF& rect, int flags) const;
    void printTable(ReportTableModel* model, QPrinter* printer);
    void printTables(const QList<ReportTableModel*>& models, QPrinter* printer);
    void printPlotPage(Plot::Scene* plot, QPrinter* printer, quint16 view, const QString& title);
    bool printTableReport(QPrinter* printer, ReportTableModel* model);
    bool print(QPrinter* printer, std::shared_ptr<Vis::Room> room, Vis::ReportOptions options);

    QString documentName;
    int pageNumber = 1;
    int lastError = 0;
    bool forVisualiser = false;

private:
    void printPositionPlots(Plot::Scene* plot, QPrinter* printer);
    void measurePage(QPrinter* printer);
    qreal contentBottom() const { return contentRect.top() + contentRect.height(); }

    std::unique_ptr<QPainter> painter;
    QPrinter* jobPrinter = nullptr;
    QRectF pageRect;
    QRectF contentRect;
    float currentY = 0;
    float charWidth = 0;
    float lineHeight = 0;
    QDateTime printTime;
};
