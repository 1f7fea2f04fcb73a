/*
 * Loads the VST3 bundle and the LV2 library into one process and runs one named case from a table
 * against the pair. It also holds helpers the cases use: editors of either format, bare instances
 * made and released, the host's own display with its error handler, and a list of the process's X
 * connections. runCopiesCase() loads both copies and finds the case. Unless the case asks for no
 * host X, it opens the host display, then runs the case and returns the checks' report.
 */
#include "PluginCopies.h"

#include "Check.h"

#include <cstddef>
#include <cstdlib>
#include <dirent.h>
#include <iostream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace vst3caller
{
std::unique_ptr<OpenEditor> Plugins::makeEditor (Format format)
{
    if (format == Format::vst3)
        return std::make_unique<Vst3Editor> (vst3);
    return std::make_unique<Lv2Editor> (lv2);
}

std::unique_ptr<OpenEditor> Plugins::open (Format format, const std::string& what)
{
    auto editor = makeEditor (format);
    // The editor is returned whether or not it showed; only the check records a failure.
    testhost::check (editor->show(), what + " opens and shows");
    return editor;
}

const char* nameOf (Format format)
{
    return format == Format::vst3 ? "the VST3's" : "the LV2's";
}

bool makeAndRelease (Plugins& plugins, Format format)
{
    // A temporary that is built, asked and destroyed within this statement, so the result says
    // only whether it was made.
    if (format == Format::vst3)
        return RawInstance (plugins.vst3).isValid();
    return lv2caller::RawLv2Instance (*plugins.lv2.descriptor, plugins.lv2.uridMap, plugins.lv2.ports,
                                      plugins.lv2.bundle.c_str(), 48000.0, 512)
        .isValid();
}

bool openHostDisplay (bool onSeveralThreads)
{
    // As any host that uses X on more than one thread must, before anything else.
    if (onSeveralThreads)
        XInitThreads();
    // Kept in HostHandlers so the host handler can tell its own display's errors from other
    // displays'.
    HostHandlers::hostDisplay = XOpenDisplay (nullptr);
    if (HostHandlers::hostDisplay == nullptr)
    {
        std::cout << "FAIL: no X display" << std::endl;
        return false;
    }
    // Installed before any plug-in loads, so a handler installed later gets this one back as the
    // one it replaced.
    XSetErrorHandler (HostHandlers::host);
    return true;
}

std::set<ino_t> xConnections()
{
    std::set<ino_t> found;
    // Lists every open descriptor; without /proc the set comes back empty.
    DIR* fds = opendir ("/proc/self/fd");
    if (fds == nullptr)
        return found;
    while (const auto* entry = readdir (fds))
    {
        // "." and ".." give atoi 0 and are skipped by the first test below, as is the listing's
        // own descriptor; unnamed peers are skipped by the length test.
        const int fd = std::atoi (entry->d_name);
        struct stat info;
        sockaddr_un peer{};
        socklen_t length = sizeof (peer);
        if (entry->d_name[0] == '.' || fd == dirfd (fds) || fstat (fd, &info) != 0 || !S_ISSOCK (info.st_mode)
            || getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) != 0
            || peer.sun_family != AF_UNIX || length <= offsetof (sockaddr_un, sun_path))
            continue;
        // Abstract or in the file system, the server's socket is named /tmp/.X11-unix/X<display>.
        const std::string path (peer.sun_path, length - offsetof (sockaddr_un, sun_path));
        // Keyed by the socket's inode, so one connection reached through two descriptors counts
        // once.
        if (path.find ("/.X11-unix/X") != std::string::npos)
            found.insert (info.st_ino);
    }
    closedir (fds);
    return found;
}

std::string copiesCaseNames (const CopiesCases& cases)
{
    std::string names;
    for (const auto& c : cases)
        names += std::string (names.empty() ? "" : " | ") + c.name;
    return names;
}

int runCopiesCase (const CopiesCases& cases, const std::string& name, const std::string& vst3Bundle,
                   const std::string& lv2Library)
{
    PluginModule vst3 (vst3Bundle);
    Lv2Library lv2 (lv2Library);
    testhost::check (vst3.isLoaded() && lv2.descriptor != nullptr,
                     "the VST3 and the LV2 load in one process " + vst3.getError());
    if (!vst3.isLoaded() || lv2.descriptor == nullptr)
        return 1;

    const CopiesCase* found = nullptr;
    // No break: with duplicate names the last one wins.
    for (const auto& c : cases)
        if (name == c.name)
            found = &c;
    // An unknown name still opens the display first, so with no display the result is 1, not 2.
    if ((found == nullptr || found->hostX != HostX::none)
        && !openHostDisplay (found != nullptr && found->hostX == HostX::severalThreads))
        return 1;
    if (found == nullptr)
    {
        std::cout << "FAIL: no case " << name << " (" << copiesCaseNames (cases) << ")" << std::endl;
        return 2;
    }
    Plugins plugins{vst3, lv2};
    found->run (plugins);
    return testhost::reportChecks();
}
} // namespace vst3caller
