/*
 * Writes and lists archives through libarchive. One function turns planned members into a
 * gzip-compressed pax archive, passing names and link targets on unchecked; the other walks an
 * archive's headers and reports name, type, octal mode and size without extracting data. They
 * share no state, since each call makes its own handle and frees it before returning.
 */
#include "core/files/tests/test_archives.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>

std::vector<ArchiveMember> list_archive(const std::string& path) {
    std::vector<ArchiveMember> out;
    struct archive* a = archive_read_new();
    archive_read_support_format_all(a);
    archive_read_support_filter_all(a);
    // A failed open gives an empty list, just as an archive without members does. Below, a header
    // result other than ARCHIVE_OK, even a warning, ends the listing.
    if (archive_read_open_filename(a, path.c_str(), 10240) == ARCHIVE_OK) {
        struct archive_entry* e = nullptr;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", archive_entry_perm(e));
            out.push_back({archive_entry_pathname(e), archive_entry_filetype(e), mode, long(archive_entry_size(e))});
        }
    }
    archive_read_free(a);
    return out;
}

bool write_test_archive(const std::string& path, const std::vector<PlannedMember>& members) {
    struct archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) {
        archive_write_free(a);
        return false;
    }
    for (const PlannedMember& m : members) {
        struct archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_filetype(e, m.type);
        archive_entry_set_perm(e, 0644);
        if (m.type == AE_IFLNK) archive_entry_set_symlink(e, m.link.c_str());
        else if (!m.link.empty()) archive_entry_set_hardlink(e, m.link.c_str());
        if (m.type == AE_IFCHR) archive_entry_set_rdev(e, 0x0103);
        // Only a regular file without a link carries data; a symlink, device or hard link gets
        // size 0, so the data write below is skipped for it.
        archive_entry_set_size(e, m.type == AE_IFREG && m.link.empty() ? long(m.data.size()) : 0);
        archive_write_header(a, e);
        if (archive_entry_size(e) > 0) archive_write_data(a, m.data.data(), m.data.size());
        archive_entry_free(e);
    }
    const bool closed = archive_write_close(a) == ARCHIVE_OK;
    archive_write_free(a);
    return closed;
}

