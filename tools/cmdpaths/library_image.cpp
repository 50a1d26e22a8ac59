#include "library_image.h"

#include "arguments.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

extern char **environ;

namespace cmdpaths_tool {

namespace {

// cmdpaths-read: beside this program in the build tree, in the libexec
// folder (CMDPATHS_READER_DIR, relative to this program's) once installed.
std::string reader_path()
{
    std::string self(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= self.size())
        throw UsageError{"cannot find the program's own directory, where cmdpaths-read lies"};
    self.resize(static_cast<std::size_t>(n));
    std::string dir = self.substr(0, self.rfind('/') + 1);
    std::string beside = dir + "cmdpaths-read";
    if (access(beside.c_str(), X_OK) == 0)
        return beside;
    return dir + CMDPATHS_READER_DIR "/cmdpaths-read";
}

struct Reader {
    pid_t pid = -1;
    int out = -1, err = -1;
};

Reader spawn_reader(const std::string &reader, const LibraryOperand &lib)
{
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw UsageError{quoted(lib.what, lib.path) + ": cannot start its reader: " +
                         std::strerror(errno)};
    if (pipe2(err, O_CLOEXEC) != 0) {
        int e = errno;
        close(out[0]);
        close(out[1]);
        throw UsageError{quoted(lib.what, lib.path) + ": cannot start its reader: " +
                         std::strerror(e)};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::string path(lib.path);
    char *argv[] = {const_cast<char *>(reader.c_str()), path.data(), nullptr};
    Reader r;
    int spawned = posix_spawn(&r.pid, reader.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        throw UsageError{quoted(lib.what, lib.path) + ": cannot run " + reader + ": " +
                         std::strerror(spawned)};
    }
    r.out = out[0];
    r.err = err[0];
    return r;
}

// Drains both pipes of a reader and waits for it; returns its exit status
// (128 + the signal when a signal ended it).
int finish_reader(Reader &r, std::string &out, std::string &err)
{
    pollfd fds[] = {{r.out, POLLIN, 0}, {r.err, POLLIN, 0}};
    std::string *texts[] = {&out, &err};
    int open_fds = 2;
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buf[65536];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                texts[i]->append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    for (pollfd &p : fds)
        if (p.fd >= 0)
            close(p.fd);
    int status = 0;
    while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

std::vector<CatalogueImage> read_library_images(std::span<const LibraryOperand> libraries)
{
    for (const LibraryOperand &lib : libraries) {
        struct stat st;
        if (stat(std::string(lib.path).c_str(), &st) != 0)
            throw UsageError{quoted(lib.what, lib.path) + ": " + std::strerror(errno)};
        if (!S_ISREG(st.st_mode))
            throw UsageError{quoted(lib.what, lib.path) + ": not a file"};
    }
    std::string reader = reader_path();
    std::vector<Reader> readers;
    std::vector<CatalogueImage> images;
    std::string failure;
    try {
        for (const LibraryOperand &lib : libraries)
            readers.push_back(spawn_reader(reader, lib));
    } catch (const UsageError &e) {
        failure = e.message;
    }
    // Every reader started is waited for, also after a failure.
    for (std::size_t i = 0; i < readers.size(); ++i) {
        const LibraryOperand &lib = libraries[i];
        std::string out, err;
        int status = finish_reader(readers[i], out, err);
        if (!failure.empty())
            continue;
        while (!err.empty() && err.back() == '\n')
            err.pop_back();
        if (status == 2 && !err.empty()) {
            failure = quoted(lib.what, lib.path) + ": " + err;
        } else if (status > 128) {
            failure = quoted(lib.what, lib.path) + ": its reader was ended by signal " +
                      std::to_string(status - 128) + " (" + strsignal(status - 128) +
                      ") while reading the tables";
        } else if (status != 0) {
            failure = quoted(lib.what, lib.path) + ": its reader failed with status " +
                      std::to_string(status) + (err.empty() ? "" : ": " + err);
        } else if (auto image = read_image(out)) {
            images.push_back(std::move(*image));
        } else {
            failure = quoted(lib.what, lib.path) + ": its reader sent a malformed image";
        }
    }
    if (!failure.empty())
        throw UsageError{failure};
    return images;
}

} // namespace cmdpaths_tool
