#pragma once
// The job bodies of the head-library worker: expanding the packed library with its clean-ups,
// regenerating and reinstalling it. Nothing here deletes or replaces a head file or a show that
// the operator made: only files the library expansion wrote, and demonstration shows that are
// byte for byte the library's own copies, are removed.
//
// The bodies run on the library worker (start_head_library_job): they rebuild the index table
// there, and the loaded marks, which walk the show's head types, follow on the GUI thread.

// 1 when the pack was expanded (and the clean-ups ran), else 0 (the index is only reloaded).
int expand_head_library();
int regenerate_head_library();
// Deletes the library's head files and its marker, then regenerates; the operator's head files stay.
int reinstall_head_library();

// The clean-ups after an expansion, each returning 1 when it removed something.
int remove_old_demo_shows();
int remove_obsolete_head_file();
int remove_old_named_head_file();

#include <atomic>
#include <cstdint>
#include <mutex>

// The job object and its worker thread: core/files/expand_heads_thread.h.
class ExpandHeadsThread;

// 1 while a library job runs its operation, else 0; written only by the job's worker thread.
// Show saving, the File Manager and the multi-console code leave the library alone while it is set.
extern std::atomic<uint32_t> heads_expand_busy;
// Held by the worker for the whole of a job: a second job waits on it, the shut-down too.
extern std::timed_mutex heads_expand_mutex;

// Starts one job unless a job is running (`heads_expand_busy`); a request while one runs is
// dropped. The overlay text goes to the File Manager's overlay. 1 when a job was started.
int start_heads_job(void (ExpandHeadsThread::*job)(), const char* overlay_text);
// The start-up expansion (the base task's request and the heads update): the gel table
// "allcols.csv" is read first, on the calling thread.
int start_expand_heads_job();
// A job running another operation on the same worker (the stand-alone visualiser's expansion).
int start_head_library_job(int (*body)());
// True from a start until its job has ended: set already while the job waits for its thread.
bool head_library_job_busy();
// True while the console asks the running job to stop at its next step.
bool head_library_stop_requested();
// At shut-down: asks the running job to stop and waits up to ms for it; true when none runs any more.
bool stop_head_library_job(int ms);
// The marks after a finished job, once the GUI thread gets to them (also for tests without an
// event loop); 1 when a finished job was waiting for them.
int finish_head_library_job();
