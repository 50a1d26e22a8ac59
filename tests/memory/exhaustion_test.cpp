// SPDX-License-Identifier: Apache-2.0
// Memory that runs out at the 1st, 2nd, 3rd ... allocation of a sequence of
// calls, in a fresh process each time: first-use sizing, every path getter,
// the dump in all five modes, and record collection over several commands
// (a foreign head, a 256-entry command, a repeated head id, a command of 257
// entries that is refused). From the failing allocation on every allocation
// fails; each call must then give either its complete result or its
// documented failure outcome, and must fail exactly when an allocation of
// its own failed. With memory back the same calls, into a new list, give
// the complete results, and no block is lost once the lists are released.
#include "cmd_paths.h"
#include "command_list.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// What one call gave: its result, what it stored through its pointer
// arguments, what it printed, and the command list afterwards.
struct Outcome {
    std::string result, stored, printed, list;
    std::string text() const {
        return "result [" + result + "] stored [" + stored + "] printed [" + printed +
               "] list [" + list + "]";
    }
};

std::string text_or_null(const char *p) { return p ? std::string("\"") + p + "\"" : "null"; }

// The records in use, one text each.
std::vector<std::string> records_text(const std::vector<cmd_sr_cmd> &list) {
    std::vector<std::string> texts;
    for (const cmd_sr_cmd &r : list) {
        if (r.head_attr == 0) break;
        std::string s = "{" + std::to_string(r.head_attr) + " n" + std::to_string(r.attr_count) + " k" +
             std::to_string(r.key_ref) + " m" + std::to_string(r.mode) + " u" +
             std::to_string(r.user_data[0]) + "," + std::to_string(r.user_data[1]);
        for (int k = 0; k < CMD_SR_MAX_ATTRS; ++k) {
            const cmd_sr_attr &a = r.attrs[k];
            if (!a.path && !a.attr_id && !a.value && !a.mark) continue;
            s += " [" + std::to_string(k) + " " + std::to_string(a.attr_id) + "=" +
                 std::to_string(a.value) + " " + std::to_string(a.mark) + " " +
                 text_or_null(a.path) + "]";
        }
        texts.push_back(s + "}");
    }
    return texts;
}

constexpr char no_end[] = "cmd_path_get: tables have no end\n";

// How a call fails, by what failed: the sizing (the first allocation of
// the process) or a later allocation. `ref` is the complete outcome.
enum class Kind { sizing, bounds, xml, cli, from_entry, dump, record };

Outcome failure(Kind kind, const Outcome &ref, bool sizing_failed) {
    switch (kind) {
    case Kind::sizing: return {"0", "", "", ""};
    case Kind::bounds: return {"0", "(null:bad-tables)", no_end, ""};
    case Kind::xml: return sizing_failed ? Outcome{"null", "untouched", no_end, ""}
                                         : Outcome{"null", ref.stored, "", ""};
    case Kind::cli:
        return sizing_failed ? Outcome{"\"component does not support xml\"", "untouched", no_end, ""}
                             : Outcome{"null", ref.stored, "", ""};
    case Kind::from_entry: return {"null", "", "", ""};
    case Kind::dump: return {"", "", sizing_failed ? std::string(no_end) + "no table" : "", ""};
    case Kind::record: return {"-1", "out 0", sizing_failed ? no_end : "", ""};
    }
    return {};
}

struct Step {
    std::string name;
    Kind kind;
    std::function<Outcome(std::vector<cmd_sr_cmd> &)> call;
};

template <class Call>
std::string printed_by(Call &&call) {
    cmdpaths_test::StdoutCapture capture;
    call();
    return capture.text();
}

Step xml(uint32_t kind, int32_t cid, uint32_t attr) {
    return {"cmd_xmlpath_get kind " + std::to_string(kind) + " of " + std::to_string(attr),
            Kind::xml, [=](std::vector<cmd_sr_cmd> &) {
                uint32_t key = 99;
                const char *p = nullptr;
                Outcome o;
                o.printed = printed_by([&] {
                    p = kind == 0   ? cmd_yesPath_get(cid, attr, &key)
                        : kind == 1 ? cmd_noPath_get(cid, attr, &key)
                                    : cmd_xmlpath_get(cid, attr, &key, kind);
                });
                o.result = text_or_null(p);
                o.stored = key == 99 ? "untouched" : std::to_string(key);
                return o;
            }};
}

Step cli(int32_t cid, uint32_t attr) {
    return {"cmd_path_get of " + std::to_string(attr), Kind::cli, [=](std::vector<cmd_sr_cmd> &) {
                uint8_t key = 7;
                const char *p = nullptr;
                Outcome o;
                o.printed = printed_by([&] { p = cmd_path_get(cid, attr, &key); });
                o.result = text_or_null(p);
                o.stored = key == 7 ? "untouched" : std::to_string(key);
                return o;
            }};
}

Step from_entry(int32_t comp_idx, int32_t entry_idx) {
    return {"cmd_path_get_from_entry " + std::to_string(entry_idx), Kind::from_entry,
            [=](std::vector<cmd_sr_cmd> &) {
                const char *p = nullptr;
                Outcome o;
                o.printed = printed_by([&] { p = cmd_path_get_from_entry(comp_idx, entry_idx); });
                o.result = text_or_null(p);
                return o;
            }};
}

Step dump(int32_t comp_num, int32_t mode) {
    return {"cmd_path_show mode " + std::to_string(mode), Kind::dump,
            [=](std::vector<cmd_sr_cmd> &) {
                Outcome o;
                o.printed = printed_by([&] { cmd_path_show(comp_num, mode); });
                return o;
            }};
}

Step record(uint32_t attr, uint32_t value) {
    return {"cmd_sr_add_attr of " + std::to_string(attr), Kind::record,
            [=](std::vector<cmd_sr_cmd> &list) {
                const std::vector<std::string> before = records_text(list);
                const uint32_t user[2] = {value, ~value};
                int32_t out = 12345, r = 0;
                Outcome o;
                o.printed = printed_by([&] { r = cmd_sr_add_attr(list.data(), attr, value, user, &out); });
                o.result = std::to_string(r);
                o.stored = "out " + std::to_string(out);
                // The records that changed: none after a refusal.
                const std::vector<std::string> after = records_text(list);
                for (size_t i = 0; i < after.size(); ++i)
                    if (i >= before.size() || after[i] != before[i]) o.list += after[i];
                if (after.size() < before.size()) o.list += "(records lost)";
                return o;
            }};
}

std::vector<Step> sequence() {
    return {
        {"cmd_paths_table_sizing", Kind::sizing,
         [](std::vector<cmd_sr_cmd> &) { return Outcome{std::to_string(cmd_paths_table_sizing()), "", "", ""}; }},
        {"cmd_paths_check_bounds", Kind::bounds,
         [](std::vector<cmd_sr_cmd> &) {
             const char *err = nullptr;
             int32_t r = 0;
             Outcome o;
             o.printed = printed_by([&] { r = cmd_paths_check_bounds(0, 9, &err); });
             o.result = std::to_string(r);
             o.stored = err ? err : "";
             return o;
         }},
        xml(0, 2, 0x110183ec), xml(1, 2, 0x110183ec), xml(2, 4, 0x15018005),
        xml(3, 4, 0x15010004), xml(0, 4, 0x15010004), cli(2, 0x110183ec), cli(8, 0x15010008),
        from_entry(0, 4), from_entry(0, 10),
        dump(1, 0), dump(1, 1), dump(1, 2), dump(1, 3), dump(1, 4),
        record(0x110183ec, 1),  // opens record 0 (one key)
        record(0x110183f0, 2),  // a foreign head: record 1
        record(0x15010004, 3),  // the show command: record 2
        record(0x1501000a, 4),  // the same head id: joins record 2
        record(0x11010001, 5),  // joins record 0
        record(0x11020001, 6),  // 256 entries: record 3
        record(0x11030001, 7),  // 257 entries: refused
        record(0x11010006, 8),  // after the refusal: record 4
        cli(4, 0x15018005),     // the buffer still serves the getters
    };
}

std::vector<Outcome> run(const std::vector<Step> &steps, std::vector<cmd_sr_cmd> &list) {
    std::vector<Outcome> outcomes;
    for (const Step &s : steps) outcomes.push_back(s.call(list));
    return outcomes;
}

// Allocations failed so far when every one from number `first` on fails.
int failures(int first) { return std::max(0, cmdpaths_test::allocations_seen() - first); }

void write_all(int fd, const std::string &s) {
    for (size_t done = 0; done < s.size();) {
        const ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n <= 0) std::_Exit(4);
        done += size_t(n);
    }
}

std::string read_all(int fd) {
    std::string s;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) s.append(chunk, size_t(n));
    return s;
}

constexpr char separator = '\x1e';
constexpr char field_end = '\x1f';
constexpr int no_failure_left = 3;

// Runs `child` in a forked copy of the process, whose lookups start unsized
// and without a shared buffer; returns what it wrote and its exit status.
template <class Child>
std::pair<std::string, int> in_child(Child child) {
    int fds[2];
    if (pipe(fds) != 0) return {"pipe failed", -1};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const int code = child(fds[1]);
        close(fds[1]);
        std::_Exit(code);
    }
    close(fds[1]);
    std::string text = read_all(fds[0]);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

TEST(MemoryExhaustion, EveryAllocationFailingInTurn) {
    const std::vector<Step> steps = sequence();
    // The complete outcomes, from a process where nothing fails.
    auto [ref_text, ref_status] = in_child([&](int fd) {
        std::vector<cmd_sr_cmd> list(CMD_SR_MAX_COMMANDS);
        cmdpaths_test::fail_allocations(0);
        for (const Outcome &o : run(steps, list))
            write_all(fd, o.result + field_end + o.stored + field_end + o.printed + field_end +
                              o.list + separator);
        cmdpaths_test::release_command_list(list);
        return 0;
    });
    ASSERT_EQ(ref_status, 0);
    std::vector<Outcome> ref;
    for (size_t at = 0; at < ref_text.size();) {
        std::string f[4];
        for (std::string &one : f) {
            const size_t end = ref_text.find_first_of(std::string{field_end, separator}, at);
            one = ref_text.substr(at, end - at);
            at = end + 1;
        }
        ref.push_back({f[0], f[1], f[2], f[3]});
    }
    ASSERT_EQ(ref.size(), steps.size());
    // The reference itself: sized, paths found, the 257 entries refused.
    EXPECT_EQ(ref[0].result, "1");
    EXPECT_EQ(ref.back().result, "\"/@/show/lacp/counters/__readonly__/TABLE_counters/tx\"");
    EXPECT_EQ(ref[22].text(), Outcome({"-1", "out 0", "too many attr\n", ""}).text());
    EXPECT_NE(ref[21].list.find("/@/show/row"), std::string::npos);

    int first = 0;
    for (; first < 10000; ++first) {
        auto [messages, status] = in_child([&](int fd) {
            std::vector<cmd_sr_cmd> list(CMD_SR_MAX_COMMANDS), again(CMD_SR_MAX_COMMANDS);
            std::string bad;
            cmdpaths_test::fail_allocations(INT_MAX, first);
            for (size_t i = 0; i < steps.size(); ++i) {
                const int before = failures(first);
                const Outcome o = steps[i].call(list);
                const bool failed_here = failures(first) > before;
                // The complete outcome of this call, split back into fields.
                const Outcome want =
                    failed_here ? failure(steps[i].kind, ref[i], first == 0) : ref[i];
                if (o.text() != want.text())
                    bad += steps[i].name + (failed_here ? " (failed)" : "") + ": gave " + o.text() +
                           "\n  wanted " + want.text() + "\n";
            }
            const bool any = failures(first) > 0;
            cmdpaths_test::fail_allocations(0);
            const std::vector<Outcome> second = run(steps, again);
            for (size_t i = 0; i < steps.size(); ++i)
                if (second[i].text() != ref[i].text())
                    bad += "with memory back, " + steps[i].name + ": gave " + second[i].text() + "\n";
            cmdpaths_test::release_command_list(list);
            cmdpaths_test::release_command_list(again);
#if defined(__SANITIZE_ADDRESS__)
            if (__lsan_do_recoverable_leak_check() != 0) bad += "a block was lost\n";
#endif
            write_all(fd, bad);
            if (!bad.empty()) return 1;
            return any ? 0 : no_failure_left;
        });
        if (status == no_failure_left) break;
        EXPECT_EQ(status, 0) << "memory gone from allocation " << first << ":\n" << messages;
        if (status != 0) break;
    }
    // Sizing, the shared buffer, then slot arrays and path copies.
    EXPECT_GT(first, 512);
    std::printf("memory ran out at each of %d allocations in turn\n", first);
}

} // namespace
