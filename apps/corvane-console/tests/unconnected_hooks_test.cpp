// Every hook corvane-console leaves at its default (the shell's table and the typed tables of the
// lower layers) is in the checked-in list with the subsystem that will own it, and the list holds
// nothing that has since been connected or whose owner has been built.
#include "apps/corvane-console/console_wiring.h"
#include "console/windows/window_hooks.h"
#include "core/engine/engine_hooks.h"
#include "core/files/file_hooks.h"
#include "core/files/show_file_hooks.h"
#include "core/heads/heads_hooks.h"
#include "core/input/base_task.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/output_seams.h"
#include "core/programmer/playback_seam.h"
#include "core/show/show_hooks.h"
#include "vis/vis_hooks.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Compares a checked-in text list with the hooks actually left unconnected, in both directions.
// The list is parsed into a map from hook name to owner and line. The first test connects the
// console, strikes each hook it meets off that map and treats whatever remains as stale. The
// second looks up each listed name in the README, and the third tries the owner rule on fixed
// names. Problems are gathered as text, so one run shows them together. Paths start at the
// compiled-in source folder, not the working directory.
const fs::path source_dir = CORVANE_SOURCE_DIR;
const fs::path list_path = source_dir / "apps/corvane-console/tests/unconnected_hooks.txt";

struct Entry {
    std::string owner;
    // Counted from 1, blank and comment lines included, so messages point at the line an editor
    // shows.
    int line = 0;
};

// hook name -> owner; a malformed or repeated line is reported and left out.
std::map<std::string, Entry> read_list(std::vector<std::string>& problems) {
    std::map<std::string, Entry> entries;
    std::ifstream in(list_path);
    if (!in) {
        problems.push_back("cannot read " + list_path.string());
        return entries;
    }
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const size_t first = text.find_first_not_of(" \t");
        // Comment lines may be indented, since the first character that is no blank decides. The
        // loop header still counts a skipped line.
        if (first == std::string::npos || text[first] == '#') continue;
        std::istringstream fields(text);
        std::string hook, owner, rest;
        fields >> hook;
        std::getline(fields, rest);
        const size_t begin = rest.find_first_not_of(" \t");
        // Trims both ends but keeps blanks inside the owner. For a rest of two spaces,
        // "core/input:keys", a space and a carriage return, begin is 2 and the last kept character
        // is at 16, giving a length of 15.
        if (begin != std::string::npos) owner = rest.substr(begin, rest.find_last_not_of(" \t\r") - begin + 1);
        const std::string where = list_path.filename().string() + ":" + std::to_string(line) + ": ";
        if (owner.empty()) {
            problems.push_back(where + hook + " names no owner (write `" + hook + "  <folder>[:area]`)");
            continue;
        }
        // emplace leaves an existing entry alone, so the first line's owner counts and the message
        // carries the number of the repeat.
        if (!entries.emplace(hook, Entry{owner, line}).second) problems.push_back(where + hook + " is listed twice");
    }
    return entries;
}

// The build file is what counts: a folder that exists without its own CMakeLists.txt is still a
// future one.
bool is_built(const fs::path& folder) { return fs::exists(source_dir / folder / "CMakeLists.txt"); }

// An owner is a future folder ("console/windows") or a part of a built folder still to come
// ("core/input:keys").
std::string owner_problem(const std::string& hook, const std::string& owner) {
    const size_t area = owner.find(':');
    // "core/input:keys" has its colon at 10, giving "core/input". Without a colon, area is npos
    // and substr takes the whole owner.
    const std::string folder = owner.substr(0, area);
    if (area != std::string::npos) {
        // Only the folder is looked up. The area after the colon is free text that nothing checks.
        if (!fs::is_directory(source_dir / folder))
            return hook + ": owner " + owner + " names a part of " + folder +
                   ", which does not exist; name the future folder alone";
        return {};
    }
    if (is_built(folder))
        return hook + ": its owner " + folder + " is built now (it has a CMakeLists.txt) but the hook is still "
                      "unconnected; connect it in apps/corvane-console/ or name the part of " + folder +
               " still to come (" + folder + ":<area>)";
    // An empty result means the owner is acceptable; callers add only non-empty text to their
    // problems.
    return {};
}

// The still-empty members of the lower layers' typed hook tables, as "Table.member".
std::vector<std::string> unconnected_typed_hooks() {
    std::vector<std::string> all;
    auto gather = [&](void (*list)(std::vector<std::string>&), const char* table) {
        std::vector<std::string> names;
        list(names);
        // A name that already holds a dot is kept; otherwise "member" from EngineHooks becomes
        // "EngineHooks.member". The brackets build a std::string first, as two plain character
        // pointers cannot be added.
        for (const std::string& n : names) all.push_back(n.find('.') == std::string::npos ? table + ("." + n) : n);
    };
    gather(&engine::list_unconnected_engine_hooks, "EngineHooks");
    gather(&list_unconnected_output_hooks, "OutputHooks");
    gather(&list_unconnected_heads_hooks, "HeadsHooks");
    gather(&list_unconnected_show_hooks, "ShowHooks");
    gather(&list_unconnected_programmer_hooks, "PlaybackHooks");
    gather(&list_unconnected_file_hooks, "FileHooks");
    gather(&list_unconnected_show_file_hooks, "ShowFileHooks");
    gather(&list_unconnected_window_hooks, "WindowHooks");
    gather(&list_unconnected_vis_hooks, "VisHooks");
    return all;
}

TEST(UnconnectedHooks, EveryDefaultHookIsListedWithItsFutureOwner) {
    // Reset comes before connecting, so that a hook connected by an earlier test in this process
    // does not pass for the console's own wiring.
    reset_subsystem_hooks();
    connect_console_program();
    std::vector<std::string> problems;
    std::map<std::string, Entry> listed = read_list(problems);

    // Walks the enum by number, so the hooks must run from 0 without gaps, with count last.
    for (int i = 0; i < int(SubsystemHook::count); ++i) {
        const SubsystemHook hook = SubsystemHook(i);
        const std::string name = subsystem_hook_name(hook);
        const auto entry = listed.find(name);
        const bool connected = subsystem_hook_connected(hook);
        if (entry == listed.end()) {
            if (!connected)
                problems.push_back(name + " is not connected and not in the list: connect it in "
                                          "apps/corvane-console/ or add `" + name + "  <owner folder>`");
            continue;
        }
        if (connected)
            problems.push_back(name + " is connected now: remove its line " + std::to_string(entry->second.line) +
                               " from the list");
        else if (std::string p = owner_problem(name, entry->second.owner); !p.empty())
            problems.push_back(p);
        // Struck off even when a problem was reported, or the final loop would report the same
        // hook a second time.
        listed.erase(entry);
    }
    // Yields unconnected members only. A typed hook connected since is therefore never met here,
    // and its line stays in the map for the loop below.
    for (const std::string& name : unconnected_typed_hooks()) {
        const auto entry = listed.find(name);
        if (entry == listed.end()) {
            problems.push_back(name + " is not connected and not in the list: connect it in "
                                      "apps/corvane-console/ or add `" + name + "  <owner folder>`");
            continue;
        }
        if (std::string p = owner_problem(name, entry->second.owner); !p.empty()) problems.push_back(p);
        listed.erase(entry);
    }
    for (const auto& [name, entry] : listed)
        problems.push_back(name + " (line " + std::to_string(entry.line) +
                           ") is connected now or is no hook at all: remove it from the list");

    std::string report;
    for (const std::string& p : problems) report += "  " + p + "\n";
    // EXPECT rather than ASSERT, because a failure must not return before the resets below.
    EXPECT_TRUE(problems.empty()) << "The list " << list_path.string() << " does not match the wiring:\n" << report;
    reset_subsystem_hooks();
    reset_base_stage_functions();
}

// A hook that stays unconnected is one the README's "What the console does not do" names.
TEST(UnconnectedHooks, EveryHookLeftUnconnectedIsNamedInTheReadme) {
    // Filled but not examined here; the test above reports what is wrong with the list itself.
    std::vector<std::string> problems;
    const std::map<std::string, Entry> listed = read_list(problems);
    std::ifstream in(source_dir / "README.md");
    std::stringstream readme;
    readme << in.rdbuf();
    const std::string text = readme.str();
    const size_t from = text.find("## What the console does not do");
    // Must stop the test: with from at npos, the substr below would throw.
    ASSERT_NE(from, std::string::npos) << "the README has no \"What the console does not do\"";
    // The section ends at the next second-level heading; "###" headings stay inside it. If none
    // follows, find gives npos and substr stops at the end of the text.
    const std::string section = text.substr(from, text.find("\n## ", from + 1) - from);
    // The backticks belong to the search, so a name that is merely part of a longer one does not
    // count.
    for (const auto& [name, entry] : listed)
        EXPECT_NE(section.find("`" + name + "`"), std::string::npos)
            << name << " (line " << entry.line << ") stays unconnected but the README does not say why";
}

// The owner check itself: a built folder may not keep an unconnected hook, a future one may.
TEST(UnconnectedHooks, ABuiltFolderCannotOwnAnUnconnectedHook) {
    // These cases read the real source tree: core/engine must have its CMakeLists.txt and
    // console/windows must exist, while console/not_yet_a_folder must not.
    EXPECT_NE(owner_problem("x", "core/engine"), "");
    EXPECT_EQ(owner_problem("x", "core/engine:queues"), "");
    EXPECT_EQ(owner_problem("x", "console/windows:dialogs"), "");
    EXPECT_EQ(owner_problem("x", "console/not_yet_a_folder"), "");
    EXPECT_NE(owner_problem("x", "console/not_yet_a_folder:area"), "");   // a part of a folder not yet there
}

}  // namespace
