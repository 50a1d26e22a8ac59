/* SPDX-License-Identifier: Apache-2.0 */
// Writing the generated sources all or nothing.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cmdpaths_gen {

// Stages sources in an output folder one by one, so that no more than one
// is held in memory, and puts them all in place at once.
//
// The first file staged takes the folder's lock (.cmdpaths-gen.lock, locked
// with flock and removed again before the run ends): a second run into the
// same folder says so and waits until the first is done. Each new content
// goes to a staging file that is created exclusively, under a name no other
// run uses, in the output folder, and is synced; commit() renames them over
// their targets in the order staged, each old file kept as a backup link
// until the last rename, syncs the folder, and a failed rename puts the old
// files back. A file whose content is already there is left untouched, so
// that only changed units rebuild.
//
// Every file but the closing one refers to a hidden symbol named after its
// content's hash, which the closing file, staged and renamed last, defines
// for every file of the run: a set mixed from two runs, as a run killed
// between two renames leaves it, does not link, and the next run puts the
// whole set in place. A build may leave members out (a catalogue linked
// without its lookup index), never the closing file.
//
// The staging files and backups of `outputs` that a killed run left are
// removed by the next run into the same folder that commits; nothing else
// there is touched. Whatever is not committed is removed again, the output
// folder too if this run created it.
class Staging {
public:
    // `outputs`: the names of every file that this run makes, `closing`
    // among them.
    Staging(std::filesystem::path dir, const std::vector<std::string> &outputs, std::string closing);
    ~Staging();
    Staging(const Staging &) = delete;
    Staging &operator=(const Staging &) = delete;

    // Stages `content` as the file `name` (a plain file name), a member of
    // the set. True on success; false with `error` saying why, naming the
    // file and the system's reason.
    bool stage(const std::string &name, std::string_view content, std::string &error);
    // Stages the closing file, after every member.
    bool stage_closing(std::string_view content, std::string &error);

    // Puts every staged file in place, then removes what ended runs left.
    // True on success; on failure nothing is changed and `error` says why
    // (and, should putting back fail as well, that it did). SIGINT, SIGTERM
    // and SIGHUP wait until it returns.
    bool commit(std::string &error);

    // Removes every staged file.
    void discard();

private:
    struct Pending {
        std::filesystem::path temp, target, backup;
        bool had_old = false;
    };
    bool open_folder(std::string &error);
    bool lock(std::string &error);
    void unlock();
    bool put(const std::string &name, std::string_view content, std::string_view trailer, std::string &error);
    bool clean_up(std::size_t undo);

    std::filesystem::path dir_;
    std::set<std::string, std::less<>> outputs_;
    std::string closing_;
    bool opened_ = false, created_ = false;
    int lock_fd_ = -1, dir_fd_ = -1;
    std::vector<Pending> pending_;
    std::vector<std::pair<std::string, std::string>> members_; // name, content hash
};

// From now on SIGINT, SIGTERM and SIGHUP only ask the run to stop:
// stop_requested() then gives the signal's number (else 0), and a wait for
// the output folder's lock ends.
void catch_stop_signals();
int stop_requested();

// Defined only by the fault-injection build of the tests, to stop a run
// inside a commit: called before the rename of staged file `step` (from
// 0), after the last rename (`step` the number of files) and after the
// backups are gone (one more).
[[gnu::weak]] void commit_step(std::size_t step);

} // namespace cmdpaths_gen
