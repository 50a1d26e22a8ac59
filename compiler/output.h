// Writing the generated sources all or nothing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cmdpaths_gen {

struct OutputFile {
    std::string name; // a plain file name, checked to stay inside the output folder
    std::string content;
};

// Writes every file into `dir` (created if missing). A file whose content
// is already there is left untouched, so that only changed units rebuild.
// The new contents go to temporary files first and are renamed into place
// only when all of them are written, each old file kept as a backup link
// until the last rename; a failed rename puts the old files back. On
// failure nothing is changed and `error` says why (and, should putting back
// fail as well, that it did).
bool write_outputs(const std::filesystem::path &dir, const std::vector<OutputFile> &files,
                   std::string &error);

} // namespace cmdpaths_gen
