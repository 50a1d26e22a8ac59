// SPDX-License-Identifier: Apache-2.0
#include "output.h"

#include "diagnostics.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <system_error>

namespace cmdpaths_gen {

namespace fs = std::filesystem;

namespace {

// Staging files and backups are named ".cmdpaths-gen-<pid>.<target>.new.<random>"
// and ".cmdpaths-gen-<pid>.<target>.old.<random>". Only the run that holds
// the folder's lock writes them, so the holder finds those of earlier runs
// by their form: a pid tells nothing (a zombie's still answers kill(0)).
constexpr std::string_view staging_prefix = ".cmdpaths-gen-";
constexpr std::size_t random_letters = 12;
// Held, locked, by the run that writes into the folder, and removed by it
// before it ends.
constexpr const char *lock_name = ".cmdpaths-gen.lock";

volatile sig_atomic_t stop_signal = 0;

void on_stop_signal(int signo) { stop_signal = signo; }

std::string random_suffix()
{
    static std::mt19937_64 rng{std::random_device{}()};
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s(random_letters, ' ');
    for (auto &c : s)
        c = letters[rng() % (sizeof letters - 1)];
    return s;
}

std::string staging_name(const std::string &target, std::string_view kind)
{
    return std::string(staging_prefix) + std::to_string(::getpid()) + "." + target + "." +
           std::string(kind) + random_suffix();
}

// Whether `name` is a staging file or backup of one of `outputs`.
bool is_staging(std::string_view name, const std::set<std::string, std::less<>> &outputs)
{
    if (!name.starts_with(staging_prefix))
        return false;
    name.remove_prefix(staging_prefix.size());
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '.')
        return false;
    // What follows is "<target>.new.<random>" or "<target>.old.<random>".
    name.remove_prefix(static_cast<std::size_t>(end - name.data()) + 1);
    constexpr std::size_t after_target = 5 + random_letters;
    if (name.size() <= after_target)
        return false;
    const auto kind = name.substr(name.size() - after_target, 5);
    const auto letters = name.substr(name.size() - random_letters);
    const bool alphanumeric = std::all_of(letters.begin(), letters.end(),
                                          [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    return (kind == ".new." || kind == ".old.") && alphanumeric &&
           outputs.contains(name.substr(0, name.size() - after_target));
}

// Removes the staging files and backups of `outputs` in `dir`; called
// under the folder's lock, when every one of them is a leftover.
void remove_stale(const fs::path &dir, const std::set<std::string, std::less<>> &outputs)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code type_ec;
        const auto type = it->symlink_status(type_ec).type();
        if (is_staging(name, outputs) && (type == fs::file_type::regular || type == fs::file_type::symlink))
            ::unlink(it->path().c_str());
    }
}

// What stands at `path`, for a message: "a folder", "a FIFO", ...
std::string what_is_at(const fs::path &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return "nothing";
    switch (st.st_mode & S_IFMT) {
    case S_IFDIR: return "a folder";
    case S_IFLNK: return "a symbolic link";
    case S_IFIFO: return "a FIFO";
    case S_IFSOCK: return "a socket";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    default: return "a file";
    }
}

// The 64-bit FNV-1a hash of `text`, as 16 hexadecimal digits.
std::string content_hash(std::string_view text)
{
    std::uint64_t h = 14695981039346656037u;
    for (const char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211u;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(h));
    return digits;
}

constexpr std::string_view set_symbol = "cmdpaths_set_";

// The lines that tie a file to the closing file of its run, `closing`.
std::string member_trailer(const std::string &hash, std::string_view closing)
{
    const std::string symbol = std::string(set_symbol) + hash;
    return "\n// Links only beside the " + std::string(closing) +
           " written with this file, which defines the symbol:\n"
           "// files of two runs mixed in one folder do not link. The reference is\n"
           "// data relative to its own place, which the linker resolves: no relocation\n"
           "// for the loader and no code, on every target (a function would cost a\n"
           "// descriptor and its relocations where the ABI has them).\n"
           "asm(\".pushsection .rodata.cmdpaths_set, \\\"aR\\\"\\n\"\n"
           "    \".balign 4\\n\"\n"
           "    \".hidden " + symbol + "\\n\"\n"
           "    \".long " + symbol + " - .\\n\"\n"
           "    \".popsection\");\n";
}

// Whatever stands at `path` and cannot be read counts as different. Read a
// block at a time, so that the old file is never held whole.
bool same_content(const fs::path &path, std::string_view content, std::string_view trailer)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                static_cast<std::uintmax_t>(st.st_size) == content.size() + trailer.size();
    char block[64 * 1024];
    for (const std::string_view part : {content, trailer})
        for (std::size_t got = 0; same && got < part.size();) {
            const ssize_t n = ::read(fd, block, std::min(sizeof block, part.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            same = n > 0 && part.substr(got, static_cast<std::size_t>(n)) ==
                                std::string_view(block, static_cast<std::size_t>(n));
            got += same ? static_cast<std::size_t>(n) : 0;
        }
    ::close(fd);
    return same;
}

bool write_all(int fd, std::string_view text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `content` and `trailer` to a new file at a fresh staging name and
// syncs it, so that what is renamed into place later is on the disk; returns
// the name, or an empty path with errno set.
fs::path write_new(const fs::path &dir, const std::string &target, std::string_view content,
                   std::string_view trailer)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temp = dir / staging_name(target, "new.");
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {};
        const bool written = write_all(fd, content) && write_all(fd, trailer) && ::fsync(fd) == 0;
        const int err = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(temp.c_str());
            errno = written ? errno : err;
            return {};
        }
        return temp;
    }
    errno = EEXIST;
    return {};
}

// A second link to `target` at a fresh backup name; returns the name, or an
// empty path with errno set (ENOENT: there is no old file).
fs::path link_backup(const fs::path &dir, const std::string &name, const fs::path &target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path backup = dir / staging_name(name, "old.");
        if (::link(target.c_str(), backup.c_str()) == 0)
            return backup;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

} // namespace

void catch_stop_signals()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a wait for the lock ends at the signal
    for (const int signo : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signo, &action, nullptr);
}

int stop_requested() { return stop_signal; }

Staging::Staging(fs::path dir, const std::vector<std::string> &outputs, std::string closing)
    : dir_(std::move(dir)), outputs_(outputs.begin(), outputs.end()), closing_(std::move(closing))
{
}

Staging::~Staging() { discard(); }

bool Staging::open_folder(std::string &error)
{
    if (opened_)
        return true;
    std::error_code ec;
    const auto status = fs::symlink_status(dir_, ec);
    const bool existed = fs::exists(status);
    if (fs::is_symlink(status) && !fs::exists(fs::status(dir_, ec))) {
        error = dir_.string() + ": is a symbolic link to " + in_quotes(fs::read_symlink(dir_, ec).string()) +
                ", which does not exist; make that folder or remove the link; nothing written";
        return false;
    }
    fs::create_directories(dir_, ec);
    if (ec) {
        error = dir_.string() + ": cannot create the folder: " + ec.message();
        if (existed && !fs::is_directory(dir_, ec))
            error += " (" + what_is_at(dir_) + " stands there; remove it or name another folder)";
        error += "; nothing written";
        return false;
    }
    created_ = !existed;
    opened_ = true;
    if (!lock(error)) {
        discard();
        return false;
    }
    return true;
}

bool Staging::lock(std::string &error)
{
    const fs::path path = dir_ / lock_name;
    bool told = false;
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            // A folder this run cannot write into: no other run can change
            // it through this run, whose sources must then already be there.
            dir_fd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            return true;
        }
        if (fd < 0) {
            error = path.string() + ": cannot create the lock file: " + std::strerror(errno) + "; nothing written";
            return false;
        }
        bool held = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!held && errno == EWOULDBLOCK) {
            if (!told) {
                char holder[24] = {};
                const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
                const std::string pid(holder, n > 0 ? std::strcspn(holder, "\n") : 0);
                std::fprintf(stderr, "cmdpaths-gen: %s: another run%s is writing into the folder; waiting for it\n",
                             dir_.string().c_str(), pid.empty() ? "" : (" (process " + pid + ")").c_str());
                told = true;
            }
            while (!(held = ::flock(fd, LOCK_EX) == 0) && errno == EINTR && !stop_signal) {
            }
        }
        if (!held) {
            error = stop_signal ? dir_.string() + ": stopped while waiting for the folder; nothing written"
                                : path.string() + ": cannot lock the file: " + std::strerror(errno) +
                                      "; nothing written";
            ::close(fd);
            return false;
        }
        // The holder removes the file before it lets go: a lock on a file
        // no longer at the name locks nothing.
        struct stat locked, named;
        if (::fstat(fd, &locked) == 0 && ::lstat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            const std::string pid = std::to_string(::getpid()) + "\n";
            if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
                // Only the message to a waiting run lacks the pid.
            }
            lock_fd_ = fd;
            dir_fd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            return true;
        }
        ::close(fd);
    }
}

void Staging::unlock()
{
    if (lock_fd_ >= 0) {
        ::unlink((dir_ / lock_name).c_str());
        ::close(lock_fd_);
        lock_fd_ = -1;
    }
    if (dir_fd_ >= 0) {
        ::close(dir_fd_);
        dir_fd_ = -1;
    }
}

bool Staging::stage(const std::string &name, std::string_view content, std::string &error)
{
    if (!open_folder(error))
        return false;
    const std::string hash = content_hash(content);
    members_.emplace_back(name, hash);
    return put(name, content, member_trailer(hash, closing_), error);
}

bool Staging::stage_closing(std::string_view content, std::string &error)
{
    if (!open_folder(error))
        return false;
    std::string defined = "\n// The files written with this one, by the hash of their content: a file\n"
                          "// whose symbol is not defined here belongs to another run.\n"
                          "extern \"C\" {\n";
    std::set<std::string, std::less<>> seen;
    for (const auto &[file, hash] : members_)
        if (seen.insert(hash).second)
            defined += "[[gnu::visibility(\"hidden\")]] extern const char " + std::string(set_symbol) + hash +
                       " = 0; // " + file + "\n";
    defined += "}\n";
    return put(closing_, content, defined, error);
}

bool Staging::put(const std::string &name, std::string_view content, std::string_view trailer, std::string &error)
{
    const fs::path target = dir_ / name;
    if (same_content(target, content, trailer))
        return true;
    const fs::path temp = write_new(dir_, name, content, trailer);
    if (temp.empty()) {
        error = target.string() + ": cannot write the file: " + std::strerror(errno) + "; nothing written";
        return false;
    }
    pending_.push_back({temp, target, {}});
    return true;
}

bool Staging::clean_up(std::size_t undo)
{
    bool restored = true;
    std::error_code ec;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const Pending &p = pending_[i];
        if (i < undo) {
            if (p.had_old)
                fs::rename(p.backup, p.target, ec);
            else
                fs::remove(p.target, ec);
            restored = restored && !ec;
        }
        if (!p.temp.empty())
            fs::remove(p.temp, ec);
        if (!p.backup.empty())
            fs::remove(p.backup, ec);
    }
    pending_.clear();
    return restored;
}

bool Staging::commit(std::string &error)
{
    // A signal that stops the run is only noted (catch_stop_signals): the
    // run ends after the commit.
    std::error_code ec;
    const std::size_t files = pending_.size();
    for (std::size_t i = 0; i < files; ++i) {
        if (commit_step)
            commit_step(i);
        Pending &p = pending_[i];
        p.backup = link_backup(dir_, p.target.filename().string(), p.target);
        p.had_old = !p.backup.empty();
        ec.clear();
        if (!p.had_old && errno != ENOENT)
            ec.assign(errno, std::generic_category());
        if (!ec)
            fs::rename(p.temp, p.target, ec);
        if (ec) {
            // Putting back destroys p.
            error = p.target.string() + ": cannot replace the file: ";
            if (const std::string there = what_is_at(p.target); there != "a file" && there != "nothing")
                error += there + " stands there; remove it and run again";
            else
                error += ec.message();
            error += clean_up(i) ? "; nothing written" : "; the files replaced before it could not all be put back";
            discard();
            return false;
        }
        p.temp.clear();
    }
    if (commit_step)
        commit_step(files);
    // The renames are on the disk before the backups go.
    if (dir_fd_ >= 0)
        ::fsync(dir_fd_);
    clean_up(0);
    created_ = false;
    // Only a run that holds the folder clears what killed runs left there.
    if (lock_fd_ >= 0)
        remove_stale(dir_, outputs_);
    if (commit_step)
        commit_step(files + 1);
    unlock();
    opened_ = false;
    return true;
}

void Staging::discard()
{
    clean_up(0);
    unlock();
    if (created_) {
        std::error_code ec;
        fs::remove(dir_, ec); // only when empty
        created_ = false;
    }
    opened_ = false;
}

} // namespace cmdpaths_gen
