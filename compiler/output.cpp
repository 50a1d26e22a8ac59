#include "output.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace cmdpaths_gen {

namespace fs = std::filesystem;

namespace {

// Whatever stands at `path` and cannot be read counts as different.
bool same_content(const fs::path &path, const std::string &content)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream old;
    old << in.rdbuf(); // a read error stops the copy short instead of throwing
    return in && old.str() == content;
}

// A file to replace: its new content waits in `temp`; `backup` is a second
// link to the old file while the replacement may still be undone.
struct Pending {
    fs::path temp, target, backup;
    bool had_old = false;
};

// Removes the temporary files and backup links, after putting back the old
// files of the first `undo` of `pending` (removing those that had none).
// False when a file could not be put back.
bool clean_up(const std::vector<Pending> &pending, std::size_t undo)
{
    bool restored = true;
    std::error_code ec;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const Pending &p = pending[i];
        if (i < undo) {
            if (p.had_old)
                fs::rename(p.backup, p.target, ec);
            else
                fs::remove(p.target, ec);
            restored = restored && !ec;
        }
        fs::remove(p.temp, ec);
        fs::remove(p.backup, ec);
    }
    return restored;
}

} // namespace

bool write_outputs(const fs::path &dir, const std::vector<OutputFile> &files, std::string &error)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = dir.string() + ": cannot create the folder: " + ec.message() + "; nothing written";
        return false;
    }
    const std::string pid = std::to_string(::getpid());
    std::vector<Pending> pending;
    for (const auto &f : files) {
        const fs::path target = dir / f.name;
        if (same_content(target, f.content))
            continue;
        pending.push_back({dir / ("." + f.name + ".tmp" + pid), target, dir / ("." + f.name + ".old" + pid)});
        std::ofstream out(pending.back().temp, std::ios::binary | std::ios::trunc);
        out << f.content;
        out.close();
        if (!out) {
            error = pending.back().temp.string() + ": cannot write the file; nothing written";
            clean_up(pending, 0);
            return false;
        }
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        Pending &p = pending[i];
        fs::remove(p.backup, ec);
        fs::create_hard_link(p.target, p.backup, ec);
        p.had_old = !ec;
        if (ec == std::errc::no_such_file_or_directory)
            ec.clear();
        if (!ec)
            fs::rename(p.temp, p.target, ec);
        if (ec) {
            error = p.target.string() + ": cannot replace the file: " + ec.message() +
                    (clean_up(pending, i) ? "; nothing written"
                                          : "; the files replaced before it could not all be put back");
            return false;
        }
    }
    clean_up(pending, 0);
    return true;
}

} // namespace cmdpaths_gen
