#pragma once
// The console's quick way to file a show's paperwork: the report's plots and patch sheets written
// as <show name>.pdf into the show folder, without a file dialog. Console dialog 112.
#include <memory>

#include "console/shell/cv_dialog.h"
#include "reports/report_form.h"

namespace Vis {
class Room;
}

inline constexpr int paperwork_dialog_id = 112;

class PaperWorkDialog : public CvDialog {
    Q_OBJECT
public:
    PaperWorkDialog(std::shared_ptr<Vis::Room> room, int windowId, QWidget* parent);
    ~PaperWorkDialog() override;

    const ReportForm& form() const { return ui; }
    // Where the PDF goes: the show folder, the show's base name with ".pdf".
    QString pdfPath() const;

public Q_SLOTS:
    void pdf();

private:
    ReportForm ui;
    std::shared_ptr<Vis::Room> room;
};

// The dialog on the live room, shown without waiting (an open one is replaced).
PaperWorkDialog* open_paperwork_pdf_dialog(QWidget* parent);
