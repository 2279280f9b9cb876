#pragma once
// The main window's soft-button bank (ids 200-219) and encoders (400-419) as SoftButton widgets
// on a test parent, entered in the widget table and removed again with the bank.
#include <QWidget>
#include <memory>

#include "console/windows/soft_button.h"
#include "console/windows/window_widgets.h"

class SoftButtonBank {
public:
    explicit SoftButtonBank(QWidget* parent = nullptr) : parent_(parent ? nullptr : new QWidget) {
        QWidget* owner = parent ? parent : parent_.get();
        for (int id = 200; id < 220; ++id) add(owner, id, soft_button_kind_bank);
        for (int id = 400; id < 420; ++id) add(owner, id, soft_button_kind_encoder);
    }
    ~SoftButtonBank() {
        for (int id = 200; id < 220; ++id) remove(id);
        for (int id = 400; id < 420; ++id) remove(id);
    }
    SoftButtonBank(const SoftButtonBank&) = delete;
    SoftButtonBank& operator=(const SoftButtonBank&) = delete;

    // A further widget under an id (bank copies, fader buttons, wing encoders).
    SoftButton* add(QWidget* owner, int id, uint32_t kind, int widget_id = -1) {
        auto* b = new SoftButton(owner ? owner : parent_.get(), id, kind);
        set_window_widget(widget_id < 0 ? id : widget_id, b);
        return b;
    }
    static SoftButton* at(int id) { return qobject_cast<SoftButton*>(window_widget(id)); }

private:
    static void remove(int id) {
        delete window_widget(id);
        set_window_widget(id, nullptr);
    }
    std::unique_ptr<QWidget> parent_;
};
