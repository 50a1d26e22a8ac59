// SPDX-License-Identifier: Apache-2.0
#include "html_text.h"

#include "arguments.h"
#include "json_writer.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace cmdpaths_tool {

namespace fs = std::filesystem;

// Turns table bytes into page text and puts finished pages on disk. Text for markup passes through
// display_text() first, which makes it valid UTF-8, and then through html_escape(); JSON meant for
// a script takes script_safe_json() instead. Both writers build their output in a staging folder
// beside the target, so that the last step is a rename within the same parent folder. A folder is
// checked for its mark before anything is staged, and failures reach the caller as UsageError.
std::string display_text(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
            ++i;
        } else if (std::size_t n = c >= 0x80 ? utf8_sequence(bytes.substr(i)) : 0; n > 0) {
            out += bytes.substr(i, n);
            i += n;
        } else {
            // Room for four characters and the terminating null: byte 0x1b becomes \x1b. Moving on
            // by a single byte lets a valid sequence that starts right after a stray byte still
            // pass.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
            ++i;
        }
    }
    return out;
}

std::string html_escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Going byte by byte is enough, because the five characters are ASCII and never occur inside a
    // longer UTF-8 sequence. A single pass also keeps the & of a reference just written from being
    // escaped again: a<b becomes a&lt;b.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string script_safe_json(std::string_view json)
{
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json[i] == '<') {
            out += "\\u003c";
        } else if (json.substr(i, 3) == "\xe2\x80\xa8" || json.substr(i, 3) == "\xe2\x80\xa9") {
            // The two separators differ in their third byte alone. Adding 2 here, plus the loop's
            // own step, passes over the whole sequence. Near the end of the text substr() returns
            // fewer bytes, which match neither separator, so json[i + 2] is in range here.
            out += json[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += json[i];
        }
    }
    return out;
}

std::string page_start(std::string_view title, std::string_view head, bool inline_style)
{
    // Scripts and styles from the page's own folder only; no fonts, frames
    // or connections at all.
    const std::string policy = std::string("default-src 'none'; img-src 'self'; script-src 'self'; style-src ") +
                               (inline_style ? "'unsafe-inline'" : "'self'");
    // The title is escaped here but head goes in as it stands, so the caller must pass finished
    // HTML. With inline_style the policy does not list 'self' for styles, and a browser then
    // refuses a linked style sheet.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"generator\" content=\"cmdpaths " CMDPATHS_VERSION "\">\n"
           "<title>" + html_escape(title) + "</title>\n" + std::string(head) + "</head>\n<body>\n";
}

CommonEnds common_ends(std::string_view a, std::string_view b)
{
    auto continuation = [](std::string_view s, std::size_t i) {
        return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
    };
    const std::size_t shorter = std::min(a.size(), b.size());
    CommonEnds ends;
    while (ends.prefix < shorter && a[ends.prefix] == b[ends.prefix])
        ++ends.prefix;
    // The first difference may lie inside a character. C3 A9 against C3 A8 gives a prefix of 1,
    // but index 1 is a continuation byte, so the prefix drops to 0 and the whole character counts
    // as different.
    while (ends.prefix > 0 && (continuation(a, ends.prefix) || continuation(b, ends.prefix)))
        --ends.prefix;
    // The bound keeps the two ends from overlapping in the shorter text: for "aa" and "aaa" the
    // prefix takes 2, which leaves 0 for the suffix.
    while (ends.suffix < shorter - ends.prefix &&
           a[a.size() - 1 - ends.suffix] == b[b.size() - 1 - ends.suffix])
        ++ends.suffix;
    // Testing a is enough, since the suffix bytes are the same in both texts. C3 A9 against C2 A9
    // shares the byte A9, which is a continuation, so the suffix drops from 1 to 0.
    while (ends.suffix > 0 && continuation(a, a.size() - ends.suffix))
        --ends.suffix;
    return ends;
}

namespace {

std::string system_error(int error) { return std::strerror(error); }

// The folder that holds `path`, "." for a plain name.
std::string parent_of(const std::string &path)
{
    // A plain name has an empty parent, and without the "." the staging name would start at the
    // root folder.
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// Writes `content` into the new file `path`, readable as the umask allows.
void write_new_file(const std::string &path, std::string_view content, const std::string &what)
{
    // O_EXCL makes an existing name an error, so two files of the same name in a folder's list
    // fail instead of the later one overwriting the earlier.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw UsageError{what + ": cannot create " + path + ": " + system_error(errno)};
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk rather than
            // retried without end. The error is saved before close(), which may change errno.
            int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            throw UsageError{what + ": cannot write " + path + ": " + system_error(error)};
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so the content counts as written once
    // this succeeds.
    if (::close(fd) != 0)
        throw UsageError{what + ": cannot write " + path + ": " + system_error(errno)};
}

// A new, empty name beside `path` for a temporary file or folder; made as a
// folder (mkdtemp), which a file then replaces when wanted.
std::string staging_name(const std::string &path, const std::string &what)
{
    // For "out/site" this gives "out/.site.cmdpaths-XXXXXX". mkdtemp() replaces the six X in the
    // string's own buffer, so name then holds the folder that was really made.
    std::string name = parent_of(path) + "/." + fs::path(path).filename().string() + ".cmdpaths-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr)
        throw UsageError{what + ": cannot create a folder in " + parent_of(path) + ": " + system_error(errno)};
    return name;
}

} // namespace

std::string without_trailing_slashes(std::string path)
{
    // The size test keeps "/" itself. Removing the slashes matters to staging_name(): for "site/"
    // the parent would be "site" and the file name empty, which would put the staging folder
    // inside the folder to be replaced.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void write_file_whole(const std::string &path, std::string_view content, std::string_view what_view)
{
    const std::string what(what_view);
    if (path.empty())
        throw UsageError{what + ": the file name is empty"};
    struct stat st {};
    // A failing stat() is let through, as the target need not exist yet. stat() follows links, so
    // a link to a folder is refused too.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        throw UsageError{what + ": is a folder"};
    const std::string folder = staging_name(path, what);
    const std::string temporary = folder + "/" + fs::path(path).filename().string();
    try {
        write_new_file(temporary, content, what);
        if (std::rename(temporary.c_str(), path.c_str()) != 0)
            throw UsageError{what + ": cannot put the file in place: " + system_error(errno)};
    } catch (...) {
        // Taking an error code keeps a failed removal from throwing in place of the error that is
        // being passed on.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        throw;
    }
    ::rmdir(folder.c_str());
}

void check_replaceable_folder(const std::string &folder_given, std::string_view what_view)
{
    const std::string what(what_view);
    const std::string folder = without_trailing_slashes(folder_given);
    if (folder.empty())
        throw UsageError{what + ": the folder name is empty"};
    struct stat st {};
    // lstat() does not follow a link, so a link to a folder is refused as not a folder. A missing
    // name is accepted, because the folder will then be new.
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return;
        throw UsageError{what + ": " + system_error(errno)};
    }
    if (!S_ISDIR(st.st_mode))
        throw UsageError{what + ": is not a folder"};
    std::error_code error;
    const bool empty = fs::is_empty(folder, error);
    if (error)
        throw UsageError{what + ": cannot read the folder: " + error.message()};
    // An error while looking for the mark makes exists() return false, so a non-empty folder is
    // then refused as well.
    if (!empty && !fs::exists(fs::path(folder) / folder_mark, error))
        throw UsageError{what + ": holds files that 'cmdpaths html' did not write (no " +
                         std::string(folder_mark) + "); give a new or an empty folder"};
}

void write_folder_whole(const std::string &folder_given, const std::vector<FolderFile> &files,
                        std::string_view what_view)
{
    const std::string what(what_view);
    const std::string folder = without_trailing_slashes(folder_given);
    check_replaceable_folder(folder, what);
    const std::string staging = staging_name(folder, what);
    std::error_code ignored;
    try {
        // mkdtemp makes the folder private; the site is as readable as the umask allows.
        mode_t mask = ::umask(0);
        ::umask(mask);
        // With a umask of 022 the mode becomes 0755, in place of the 0700 that mkdtemp() gives.
        if (::chmod(staging.c_str(), 0777 & ~mask) != 0)
            throw UsageError{what + ": cannot set the folder's mode: " + system_error(errno)};
        for (const auto &[name, content] : files)
            write_new_file(staging + "/" + name, content, what);
        write_new_file(staging + "/" + std::string(folder_mark),
                       "This folder was written by 'cmdpaths html', which replaces it whole.\n", what);
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0) {
            if (std::rename(staging.c_str(), folder.c_str()) != 0)
                throw UsageError{what + ": cannot put the folder in place: " + system_error(errno)};
            return;
        }
        // One step where the file system can swap the two; else the old
        // folder moves aside first.
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0) {
            // The new empty folder reserves a name: rename() may replace an empty folder with
            // another folder, so the old one can move onto it.
            const std::string aside = staging_name(folder, what);
            if (std::rename(folder.c_str(), aside.c_str()) != 0) {
                ::rmdir(aside.c_str());
                throw UsageError{what + ": cannot replace the folder: " + system_error(errno)};
            }
            if (std::rename(staging.c_str(), folder.c_str()) != 0) {
                // Saved before the attempt to move the old folder back, which can change errno.
                // The handler below then removes the staging folder.
                int error = errno;
                std::rename(aside.c_str(), folder.c_str());
                throw UsageError{what + ": cannot replace the folder: " + system_error(error)};
            }
            fs::remove_all(aside, ignored);
            return;
        }
    } catch (...) {
        fs::remove_all(staging, ignored);
        throw;
    }
    // `staging` now holds the old folder.
    fs::remove_all(staging, ignored);
}

} // namespace cmdpaths_tool
