// cmdpaths-read LIBRARY: loads one built libcmdpaths.so, checks its tables
// with the independent checker and writes the catalogue's image (see
// catalogue_image.h) to standard output, for `cmdpaths diff`.
//
// It runs as a process of its own that is not linked against libcmdpaths,
// so the library it loads is the only one there: every reference of the
// library to its own exported tables (the descriptors' info_table words)
// binds to its own objects, not to those of another copy. dlmopen and
// RTLD_DEEPBIND would do the same in one process, but the sanitizers'
// runtime refuses both.
//
// Exit status: 0 with the image on standard output; 2 with one line on
// standard error saying why the library cannot be read.
#include "catalogue_check.h"
#include "catalogue_image.h"
#include "path_expander.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

namespace check = cmdpaths::check;
using namespace cmdpaths_tool;

int refuse(const std::string &message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
}

int read_library(std::string path)
{
    // A name without '/' would be searched for on the library path.
    if (path.find('/') == std::string::npos)
        path = "./" + path;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        return refuse(std::string("cannot load the library: ") + (why ? why : "unknown error"));
    }
    auto symbol = [&](const char *name) { return dlsym(handle, name); };
    const char *missing = nullptr;
    for (const char *name : {"comp_info_table_def", "component_idx_2_name", "last_component_idx",
                             "cmd_path_complete"})
        if (!missing && !symbol(name))
            missing = name;
    if (missing)
        return refuse(std::string("the library exports no ") + missing +
                      ": not a libcmdpaths library");

    check::CatalogueView view{
        static_cast<const comp_info_def *>(symbol("comp_info_table_def")),
        static_cast<const char *const *>(symbol("component_idx_2_name")),
        *static_cast<const int32_t *>(symbol("last_component_idx")),
        [&](std::string_view unit) {
            std::string name = std::string(unit) + "_command_info_table";
            return static_cast<const cmd_info_item *>(symbol(name.c_str()));
        }};
    check::Report report = check::check_catalogue(view);
    if (std::size_t broken = report.count(check::Severity::invariant)) {
        for (const check::Finding &f : report.findings)
            if (f.severity == check::Severity::invariant)
                return refuse("the tables break " + std::to_string(broken) +
                              (broken == 1 ? " invariant: " : " invariants, the first: ") +
                              check::format_finding(f, view));
    }

    PathExpander expander(reinterpret_cast<PathCompletion>(symbol("cmd_path_complete")));
    std::string bytes = write_image(image_of(
        view, [&](const comp_info_def &d, int32_t k, int kind) { return expander.expand(d, k, kind); }));
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        return refuse("cannot write the catalogue's image");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return refuse("usage: cmdpaths-read LIBRARY");
    return read_library(argv[1]);
}
