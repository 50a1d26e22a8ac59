#include "output.h"

#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace cmdpaths_gen {

namespace fs = std::filesystem;

namespace {

bool same_content(const fs::path &path, const std::string &content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && old == content;
}

} // namespace

bool write_outputs(const fs::path &dir, const std::vector<OutputFile> &files, std::string &error)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = dir.string() + ": cannot create the folder: " + ec.message();
        return false;
    }
    struct Pending {
        fs::path temp, target;
    };
    std::vector<Pending> pending;
    const auto discard = [&] {
        for (const auto &p : pending)
            fs::remove(p.temp, ec);
    };
    for (const auto &f : files) {
        const fs::path target = dir / f.name;
        if (same_content(target, f.content))
            continue;
        const fs::path temp = dir / ("." + f.name + ".tmp" + std::to_string(::getpid()));
        pending.push_back({temp, target});
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << f.content;
        out.close();
        if (!out) {
            error = temp.string() + ": cannot write the file";
            discard();
            return false;
        }
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        fs::rename(pending[i].temp, pending[i].target, ec);
        if (ec) {
            error = pending[i].target.string() + ": cannot replace the file: " + ec.message();
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(i));
            discard();
            return false;
        }
    }
    return true;
}

} // namespace cmdpaths_gen
