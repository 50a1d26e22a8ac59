/* SPDX-License-Identifier: Apache-2.0 */
// Writing the generated sources all or nothing.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cmdpaths_gen {

// Stages sources in an output folder one by one, so that no more than one
// is held in memory, and puts them all in place at once.
//
// Each new content goes to a staging file that is created exclusively, under
// a name no other run uses, in the output folder; commit() renames them over
// their targets, each old file kept as a backup link until the last rename,
// and a failed rename puts the old files back. A file whose content is
// already there is left untouched, so that only changed units rebuild. The
// staging files and backups of `outputs` that a killed run left are removed
// by the next run into the same folder that commits; nothing else there is
// touched. Whatever is not committed is removed again, the output folder too
// if this run created it.
class Staging {
public:
    // `outputs`: the names of every file that this run makes.
    Staging(std::filesystem::path dir, const std::vector<std::string> &outputs);
    ~Staging();
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;

    // Stages `content` as the file `name` (a plain file name). True on
    // success; false with `error` saying why, naming the file and the
    // system's reason.
    bool stage(const std::string &name, std::string_view content, std::string &error);

    // Puts every staged file in place, then removes what ended runs left.
    // True on success; on failure nothing is changed and `error` says why
    // (and, should putting back fail as well, that it did).
    bool commit(std::string &error);

    // Removes every staged file.
    void discard();

private:
    struct Pending {
        std::filesystem::path temp, target, backup;
        bool had_old = false;
    };
    bool open_folder(std::string &error);
    bool clean_up(std::size_t undo);

    std::filesystem::path dir_;
    std::set<std::string, std::less<>> outputs_;
    bool opened_ = false, created_ = false;
    std::vector<Pending> pending_;
};

} // namespace cmdpaths_gen
