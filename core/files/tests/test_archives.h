#pragma once
// Archives for the tests: any member a hostile archive could hold, and the listing of one.
#include <sys/types.h>

#include <string>
#include <vector>

struct ArchiveMember {
    std::string name;
    mode_t type;       // AE_IFREG, AE_IFLNK ...
    std::string mode;  // "0644"
    long size;
};

struct PlannedMember {
    std::string name;
    mode_t type;
    std::string data;
    std::string link;  // the symlink's target, or for a regular file the hard link's
};

// The members of an archive (any format and filter) as a tar listing shows them.
std::vector<ArchiveMember> list_archive(const std::string& path);
// A gzip-compressed restricted-pax archive of exactly these members; false when it failed.
bool write_test_archive(const std::string& path, const std::vector<PlannedMember>& members);
