/*
 * Reads a thread's nice value from Linux's /proc by going through the process's tasks and
 * comparing names; the waiting function polls that lookup. 99 can stand for no thread because nice
 * values end at 19.
 */
#include "media/src/tests/thread_nice.h"

#include <QThread>
#include <dirent.h>
#include <fstream>
#include <sstream>

int nice_of_thread(const std::string& name) {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 99;
    int nice = 99;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::string comm;
        std::getline(std::ifstream(task + "/comm"), comm);
        // The kernel keeps 15 characters of a thread's name, so a longer one given here never
        // matches.
        if (comm != name) continue;
        std::string stat;
        std::getline(std::ifstream(task + "/stat"), stat);
        // Field 19 is the nice value; the fields after the command's closing bracket start at 3.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 19 && fields >> field; ++i) {
            if (i == 19) nice = std::stoi(field);
        }
    }
    closedir(tasks);
    return nice;
}

int wait_for_nice(const std::string& name, int expected) {
    int nice = 99;
    for (int i = 0; i < 1000 && (nice = nice_of_thread(name)) != expected; ++i) QThread::msleep(2);
    return nice;
}

