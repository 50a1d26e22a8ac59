// SPDX-License-Identifier: Apache-2.0
// Writes the hostile shapes of shapes.h into a folder, for measuring the
// tool over them (bench/) and for the reader's fuzz corpus:
//   reader_write_shapes DIR [--small]
// --small writes each shape a few kilobytes large, as fuzz/reader/corpus holds them.
#include "shapes.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: reader_write_shapes DIR [--small]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool small = argc > 2 && std::strcmp(argv[2], "--small") == 0;
    auto write = [&](const std::string &name, const std::string &bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    };
    write("small.so", elf_writer::catalogue_file(shapes::small()));
    write("null_names.so", shapes::null_names(small ? 500 : 2000000));
    write("shared_tables.so", small ? shapes::shared_tables(20, 30) : shapes::shared_tables(1000, 1600));
    write("aliased_sections.so", small ? shapes::aliased_sections(8, 2048) : shapes::aliased_sections(1800, 571 * 1024));
    write("relr_over_padding.so", small ? shapes::relr_over_padding(1024, 100) : shapes::relr_over_padding(1 << 20, 90000));
    write("relr_over_tables.so", shapes::relr_over_tables(small ? 20 : 1000));
    write("zero_run_shared.so", small ? shapes::zero_run(30, 20, 60) : shapes::zero_run(9999, 800, 40000));
    write("zero_run.so", small ? shapes::zero_run(1, 200, 100) : shapes::zero_run(1, 100000, 40000));
    write("far_relocations.so", shapes::far_relocations(small ? 40 : 300000));
    return 0;
}
