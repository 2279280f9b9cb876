/*
 * Lets the operator pick a console grid number, a size in columns and rows and the height of a
 * level plane, then asks the live room to build the grid. The constructor lays out the form and
 * sets the ranges, and retranslate() fills in the texts, then and on a language change. OK runs
 * accept(), which hands the four values to the room and closes the dialog only when the room
 * reports no error. The marker check is separate from the dialog and sets a flag shared with the
 * rest of the program.
 */
#include "vis/window/grid_from_plane_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMatrix4x4>
#include <QMessageBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/services/data_paths.h"
#include "vis/room.h"
#include "vis/room_slots.h"

namespace Vis {

namespace {

// tr() in a class inside a namespace would look under Vis::GridFromPlaneDialog; these texts are
// looked up under the bare class name.
QString tr_grid(const char* text) { return QCoreApplication::translate("GridFromPlaneDialog", text); }

// The label is left without text: retranslate() writes it. With no alignment given, QLabel's
// default stays.
QLabel* form_label(QWidget* parent, const char* name, Qt::Alignment align = Qt::Alignment()) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    if (align) l->setAlignment(align);
    return l;
}

}  // namespace

bool grid_plane_enabled = false;

// Sets the flag both ways, so a marker file that has gone turns it off again.
void check_grid_plane_marker() { grid_plane_enabled = QFileInfo::exists(show_file_path(QString::fromLatin1(grid_plane_marker))); }

// The room is fetched once and shared, so it lives at least as long as the dialog. It may be null,
// which accept() handles.
GridFromPlaneDialog::GridFromPlaneDialog(QWidget* parent) : QDialog(parent), room(vis_get_room(vis_live_room)) {
    setObjectName(QStringLiteral("GridFromPlaneDialog"));
    resize(323, 223);
    auto* column = new QVBoxLayout(this);
    auto* frame = new QFrame(this);
    auto* grid = new QGridLayout(frame);
    column->addWidget(frame);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &GridFromPlaneDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    gridNoLabel = form_label(frame, "gridNoLabel", Qt::AlignRight | Qt::AlignVCenter);
    gridSpinBox = new QSpinBox(frame);
    gridSpinBox->setObjectName(QStringLiteral("gridSpinBox"));
    gridSpinBox->setMinimumWidth(60);
    yPosLabel = form_label(frame, "yPosLabel");
    yPosSpinBox = new QDoubleSpinBox(frame);
    yPosSpinBox->setObjectName(QStringLiteral("yPosSpinBox"));
    colLabel = form_label(frame, "colLabel");
    rowLabel = form_label(frame, "rowLable");
    colSpinBox = new QSpinBox(frame);
    colSpinBox->setObjectName(QStringLiteral("colSpinBox"));
    xLabel = form_label(frame, "xLabel", Qt::AlignCenter);
    rowSpinBox = new QSpinBox(frame);
    rowSpinBox->setObjectName(QStringLiteral("rowSpinBox"));
    grid->addWidget(gridNoLabel, 0, 0, 1, 2);
    grid->addWidget(gridSpinBox, 0, 2);
    grid->addWidget(yPosLabel, 1, 0, 1, 2);
    grid->addWidget(yPosSpinBox, 1, 2);
    grid->addWidget(colLabel, 2, 0);
    grid->addWidget(rowLabel, 2, 2);
    grid->addWidget(colSpinBox, 3, 0);
    grid->addWidget(xLabel, 3, 1);
    grid->addWidget(rowSpinBox, 3, 2);

    // Starting at 1 keeps zero and negative numbers out of the uint conversion in accept().
    gridSpinBox->setRange(1, 5100);
    gridSpinBox->setValue(1);
    // QDoubleSpinBox keeps two decimals by default, so the height is set to the centimetre.
    yPosSpinBox->setRange(-1000, 1000);
    yPosSpinBox->setValue(0);
    colSpinBox->setRange(1, 1024);
    colSpinBox->setValue(5);
    // The room refuses a grid of more cells than a grid holds, whatever the two boxes allow.
    rowSpinBox->setRange(1, 102401);
    rowSpinBox->setValue(5);
    retranslate();
}

GridFromPlaneDialog::~GridFromPlaneDialog() = default;

// Needs all the labels and the height box to exist, so the constructor calls it last.
void GridFromPlaneDialog::retranslate() {
    setWindowTitle(tr_grid("Create Pixmap Grid From Fixture Focus"));
    setToolTip(tr_grid("Create a Pixmap grid from where the selected fixtures are focused on the stage."));
    gridNoLabel->setText(tr_grid("Grid Number"));
    yPosLabel->setText(tr_grid("Y Position of Plane"));
    colLabel->setText(tr_grid("Columns"));
    rowLabel->setText(tr_grid("Rows"));
    xLabel->setText(tr_grid("X"));
    yPosSpinBox->setSuffix(tr_grid("m"));
}

void GridFromPlaneDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

// Columns go in as the width and rows as the height: 5, 5 and 1.5 m ask for 25 cells on the plane
// through (0, 1.5, 0), with an identity matrix. A null room is reported like a selection without
// fixtures.
void GridFromPlaneDialog::accept() {
    const GridError e = room ? room->createGridFromPlane(uint(gridSpinBox->value()), QSize(colSpinBox->value(), rowSpinBox->value()),
                                                         QVector3D(0, float(yPosSpinBox->value()), 0), QMatrix4x4())
                             : NoFixtures;
    if (e == NoError) {
        QDialog::accept();
        return;
    }
    // Modal to this dialog only; the dialog stays open with its values.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Grid Error"), QString::fromLatin1(grid_error_text(e)),
                                QMessageBox::Ok, this);
    // open() returns at once, so the box must outlive this call and delete itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

}  // namespace Vis
