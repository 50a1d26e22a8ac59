// SPDX-License-Identifier: Apache-2.0
#include "output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>
#include <set>
#include <system_error>

namespace cmdpaths_gen {

namespace fs = std::filesystem;

namespace {

// Staging files and backups are named ".cmdpaths-gen-<pid>.<target>.new.<random>"
// and ".cmdpaths-gen-<pid>.<target>.old.<random>",
// so that a later run can tell those of a run that has ended.
constexpr std::string_view staging_prefix = ".cmdpaths-gen-";
constexpr std::size_t random_letters = 12;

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

// The process that left `name`, when it is a staging file or backup of one
// of `outputs`; 0 for any other name, which is none of this tool's.
pid_t owner_of(std::string_view name, const std::set<std::string, std::less<>> &outputs)
{
    if (!name.starts_with(staging_prefix))
        return 0;
    name.remove_prefix(staging_prefix.size());
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '.')
        return 0;
    // What follows is "<target>.new.<random>" or "<target>.old.<random>".
    name.remove_prefix(static_cast<std::size_t>(end - name.data()) + 1);
    constexpr std::size_t after_target = 5 + random_letters;
    if (name.size() <= after_target)
        return 0;
    const auto kind = name.substr(name.size() - after_target, 5);
    const auto letters = name.substr(name.size() - random_letters);
    const bool alphanumeric = std::all_of(letters.begin(), letters.end(),
                                          [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    if ((kind != ".new." && kind != ".old.") || !alphanumeric ||
        !outputs.contains(name.substr(0, name.size() - after_target)))
        return 0;
    return pid;
}

bool has_ended(pid_t pid)
{
    return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

// Removes the staging files and backups of `outputs` that runs which have
// ended left in `dir`.
void remove_stale(const fs::path &dir, const std::set<std::string, std::less<>> &outputs)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t pid = owner_of(name, outputs);
        std::error_code type_ec;
        const auto type = it->symlink_status(type_ec).type();
        if (pid > 0 && has_ended(pid) && (type == fs::file_type::regular || type == fs::file_type::symlink))
            ::unlink(it->path().c_str());
    }
}

// Whatever stands at `path` and cannot be read counts as different. Read a
// block at a time, so that the old file is never held whole.
bool same_content(const fs::path &path, std::string_view content)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                static_cast<std::uintmax_t>(st.st_size) == content.size();
    char block[64 * 1024];
    for (std::size_t got = 0; same && got < content.size();) {
        const ssize_t n = ::read(fd, block, std::min(sizeof block, content.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        same = n > 0 && content.substr(got, static_cast<std::size_t>(n)) ==
                            std::string_view(block, static_cast<std::size_t>(n));
        got += same ? static_cast<std::size_t>(n) : 0;
    }
    ::close(fd);
    return same;
}

// Writes `content` to a new file at a fresh staging name; returns the name,
// or an empty path with errno set.
fs::path write_new(const fs::path &dir, const std::string &target, std::string_view content)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temp = dir / staging_name(target, "new.");
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {};
        for (std::size_t done = 0; done < content.size();) {
            const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int err = n < 0 ? errno : EIO;
                ::close(fd);
                ::unlink(temp.c_str());
                errno = err;
                return {};
            }
            done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            errno = err;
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

Staging::Staging(fs::path dir, const std::vector<std::string> &outputs)
    : dir_(std::move(dir)), outputs_(outputs.begin(), outputs.end())
{
}

Staging::~Staging() { discard(); }

bool Staging::open_folder(std::string &error)
{
    if (opened_)
        return true;
    std::error_code ec;
    const bool existed = fs::exists(fs::symlink_status(dir_, ec));
    fs::create_directories(dir_, ec);
    if (ec) {
        error = dir_.string() + ": cannot create the folder: " + ec.message() + "; nothing written";
        return false;
    }
    created_ = !existed;
    opened_ = true;
    return true;
}

bool Staging::stage(const std::string &name, std::string_view content, std::string &error)
{
    if (!open_folder(error))
        return false;
    const fs::path target = dir_ / name;
    if (same_content(target, content))
        return true;
    const fs::path temp = write_new(dir_, name, content);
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
    std::error_code ec;
    for (std::size_t i = 0; i < pending_.size(); ++i) {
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
            error = p.target.string() + ": cannot replace the file: " + ec.message();
            error += clean_up(i) ? "; nothing written" : "; the files replaced before it could not all be put back";
            discard();
            return false;
        }
        p.temp.clear();
    }
    clean_up(0);
    created_ = false;
    // Only a run that has written clears what runs that ended left behind.
    if (opened_)
        remove_stale(dir_, outputs_);
    return true;
}

void Staging::discard()
{
    clean_up(0);
    if (created_) {
        std::error_code ec;
        fs::remove(dir_, ec); // only when empty
        created_ = false;
        opened_ = false;
    }
}

} // namespace cmdpaths_gen
