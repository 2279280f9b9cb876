#include "apps/corvane-console/reports_wiring.h"

#include "console/shell/main_window.h"
#include "console/windows/window_hooks.h"
#include "core/input/core_startup.h"
#include "reports/curve_record.h"
#include "reports/report_dialog.h"
#include "hosted/window_report.h"
#include "vis/vis_hooks.h"

void connect_reports_to_console() {
    window_hooks().open_window_report = [](int window) {
        open_window_report_dialog(unsigned(window), show_base_name(current_show_name));
    };
    window_hooks().open_paperwork = [] { open_paperwork_dialog(main_window); };
    // The visualiser window's File, Paperwork.
    vis_hooks().open_report_dialog = &exec_report_dialog;
    window_hooks().fill_curve_from_editor = [](curve_t& curve, const CurveEditorContents& editor) {
        fill_curve_from_editor(curve, editor);
    };
}
