#pragma once
// The copy of a show file from a console's file share (Archiver and Grabber): the platform's copy
// as a child process, the two paths as its own arguments (never through a shell). It writes a
// temporary file beside the target and renames it over the target only once the copy ended well
// and is a show file, so a failed or stopped copy leaves the old show as it was. A copy that takes
// longer than timeout_ms (a share that hangs) is stopped, logged, and counts as failed.
constexpr int share_copy_timeout_ms = 60000;

bool copy_show_from_share(const char* source, const char* target, int timeout_ms = share_copy_timeout_ms);
