#pragma once
// What the operator sees while a head library job runs: the FILE MANAGER's overlay and, once the
// job has taken longer than a glance, a progress box with the share of the library done.
#include <QString>

class CvProgressBox;

inline constexpr int head_library_box_delay_ms = 300;

// Follows the running job (nothing when none runs) until it ends. The box appears only when the
// job is still running after head_library_box_delay_ms.
void watch_head_library_job(const QString& text);
// The box of the job being watched, null when none is shown.
CvProgressBox* head_library_progress_box();
