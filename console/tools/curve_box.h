#pragma once
// CURVE EDITOR (window 41): one of the twenty user dimmer curves at a time, drawn and edited by
// hand; SAVE stores it into its slot and hands it to the engine, RESET goes back to the stored one.
#include <QPointer>
#include <functional>

#include "console/tools/curve_editor.h"
#include "console/windows/qt_box.h"

class CvAction;

inline constexpr int curve_window_id = 41;

class CurveBox : public QtBox {
    Q_OBJECT
public:
    CurveBox(QWidget* parent, int id);
    ~CurveBox() override;

    CurveEditor::Scene* scene() const { return scene_; }
    CurveEditor::View* view() const { return view_; }
    uint curveNumber() const { return current_; }
    bool hasUnsavedChanges() const;

    void colourSchemeChanged() override;
    int commandEntered(const QString& text, int commandMode) override;
    bool canDelete() override;

public slots:
    void loadCurve();
    void saveCurve();
    void setCurve(bool save, uint curve);
    void disableResetSaveActions();
    void updateCurveNameAndNumber();
    void saveCurveDialog(int delta);

private:
    void commitCurve();
    void askSaveChanges(const std::function<void()>& yes, const std::function<void()>& no);
    void markChanged();

    QPointer<CurveEditor::Scene> scene_;
    QPointer<CurveEditor::View> view_;
    uint current_ = 0;
    CvAction* add_ = nullptr;
    CvAction* remove_ = nullptr;
    CvAction* reset_ = nullptr;
    CvAction* save_ = nullptr;
    CvAction* curveEncoder_ = nullptr;
    CvAction* typeEncoder_ = nullptr;
    CvAction* xEncoder_ = nullptr;
    CvAction* yEncoder_ = nullptr;
};

QWidget* make_curve_box(QWidget* parent, int id);
