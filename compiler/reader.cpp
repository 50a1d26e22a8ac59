#include "reader.h"
#include "suggest.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace cmdpaths_gen {
namespace {

namespace fs = std::filesystem;

const char *shape(const YAML::Node &n)
{
    switch (n.Type()) {
    case YAML::NodeType::Map: return "a mapping";
    case YAML::NodeType::Sequence: return "a list";
    case YAML::NodeType::Scalar: return "a text";
    default: return "nothing";
    }
}

std::string join(const std::vector<std::string_view> &words)
{
    std::string s;
    for (auto w : words) {
        if (!s.empty())
            s += ", ";
        s += w;
    }
    return s;
}

// Why `name` cannot be a component name, or nothing when it can.
std::optional<std::string> name_problem(std::string_view name)
{
    if (name.size() < 2 || name.size() > 22)
        return "it has " + std::to_string(name.size()) + " characters";
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name[0]))
        return std::string("it does not begin with a letter");
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_')
            return "it holds the character " + in_quotes(std::string_view(&c, 1));
    return std::nullopt;
}

constexpr std::string_view name_rule =
    "a name is 2 to 22 letters, digits and '_', beginning with a letter";

// The names that the registry's rows give, refused ones included; nothing
// when a row or the list could not be read, since a file may then belong
// to a row whose name is unknown.
using RowNames = std::optional<std::set<std::string, std::less<>>>;

// The numbers of the rows whose kind was refused: whether such a row should
// have a definitions file is unknown, so its file is not checked.
using UnknownKinds = std::set<int>;

struct Field {
    YAML::Node key, value;
};
struct Fields : std::map<std::string, Field, std::less<>> {
    // Known keys that are missing but that an unknown key of the mapping
    // was taken for a slip of: the slip is the one message about them.
    std::set<std::string, std::less<>> guessed;

    bool given_or_guessed(std::string_view key) const { return count(key) || guessed.count(key); }
};

// "; did you mean "x"?" when `word` is a plausible slip of one of `known`.
std::string did_you_mean(std::string_view word, const std::vector<std::string_view> &known,
                         std::string_view *guess = nullptr)
{
    const auto c = closest(word, known);
    if (!c)
        return "";
    if (guess)
        *guess = *c;
    return "; did you mean " + in_quotes(*c) + "?";
}

// Reads one definitions file and reports against its places.
class FileReader {
public:
    FileReader(std::string file, Diagnostics &diags) : file_(std::move(file)), diags_(diags) {}

    const std::string &file() const { return file_; }

    Position at(const YAML::Node &n) const
    {
        const auto m = n.Mark();
        return {file_, m.line + 1, m.column + 1};
    }
    void error(const YAML::Node &n, std::string text) { diags_.error(at(n), std::move(text)); }

    // The one document of the file, or nothing after reporting why not.
    std::optional<YAML::Node> load(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        if (in)
            content << in.rdbuf();
        if (!in || in.bad()) {
            std::error_code ec;
            diags_.error({file_, 0, 0}, fs::exists(path, ec) ? "cannot read the file" : "the file does not exist");
            return std::nullopt;
        }
        std::vector<YAML::Node> docs;
        try {
            docs = YAML::LoadAll(diags_.sources().keep(file_, std::move(content).str()));
        } catch (const YAML::Exception &e) {
            diags_.error({file_, e.mark.line + 1, e.mark.column + 1}, "YAML syntax: " + e.msg);
            return std::nullopt;
        }
        if (docs.empty() || docs[0].IsNull()) {
            diags_.error({file_, 1, 1}, "the file holds no definitions");
            return std::nullopt;
        }
        if (docs.size() > 1) {
            error(docs[1], "a second YAML document; a definitions file holds one");
            return std::nullopt;
        }
        return docs[0];
    }

    // The keys of a mapping, each one of `known` and given once.
    std::optional<Fields> fields(const YAML::Node &map, std::string_view what,
                                 const std::vector<std::string_view> &known)
    {
        if (!map.IsMap()) {
            error(map, std::string(what) + " must be a mapping with the keys " + join(known) +
                           "; found " + shape(map));
            return std::nullopt;
        }
        Fields found;
        // A slip is guessed only among the known keys that the mapping lacks.
        std::vector<std::string_view> missing(known);
        for (auto it = map.begin(); it != map.end(); ++it)
            if (it->first.IsScalar())
                std::erase(missing, it->first.Scalar());
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (!it->first.IsScalar()) {
                error(it->first, "a key must be a plain name; found " + std::string(shape(it->first)));
                continue;
            }
            const std::string &k = it->first.Scalar();
            if (std::find(known.begin(), known.end(), k) == known.end()) {
                std::string_view guess;
                const std::string hint = did_you_mean(k, missing, &guess);
                error(it->first, "unknown key " + in_quotes(k) + " in " + std::string(what) +
                                     "; expected " + join(known) + hint);
                if (!hint.empty()) {
                    found.guessed.emplace(guess);
                    std::erase(missing, guess);
                }
                continue;
            }
            if (auto prev = found.find(k); prev != found.end()) {
                error(it->first, "key " + in_quotes(k) + " given twice in " + std::string(what) +
                                     "; first at line " +
                                     std::to_string(at(prev->second.key).line));
                continue;
            }
            found.emplace(k, Field{it->first, it->second});
        }
        return found;
    }

    // A required key of a mapping read with fields(); a missing one is an
    // error unless an unknown key was already reported as its slip.
    const YAML::Node *need(const Fields &f, const YAML::Node &map, std::string_view key,
                           std::string_view why)
    {
        if (auto it = f.find(key); it != f.end())
            return &it->second.value;
        if (!f.guessed.count(key))
            error(map, std::string(why));
        return nullptr;
    }

    // A whole number written in decimal or 0x hexadecimal, within [lo, hi].
    std::optional<int64_t> number(const YAML::Node &n, std::string_view what, int64_t lo, int64_t hi)
    {
        if (!n.IsScalar() || n.Tag() != "?") {
            error(n, std::string(what) + " must be a number; found " +
                         (n.IsScalar() ? "the quoted text " + in_quotes(n.Scalar()) : shape(n)));
            return std::nullopt;
        }
        const std::string &s = n.Scalar();
        std::string_view digits = s;
        const bool negative = !digits.empty() && digits[0] == '-';
        if (negative)
            digits.remove_prefix(1);
        int base = 10;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
            base = 16;
            digits.remove_prefix(2);
        }
        uint64_t magnitude = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
        const bool leading_zero = base == 10 && digits.size() > 1 && digits[0] == '0';
        if (leading_zero && end == digits.data() + digits.size()) {
            const auto first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
            const std::string plain = std::string(negative && digits[first] != '0' ? "-" : "") +
                                      std::string(digits.substr(first));
            error(n, std::string(what) + " " + s + " has a leading zero, and leading zeros are refused; write " +
                         plain);
            return std::nullopt;
        }
        if (digits.empty() || end != digits.data() + digits.size() ||
            (ec != std::errc() && ec != std::errc::result_out_of_range) || leading_zero) {
            error(n, std::string(what) + " must be a number (decimal, or hexadecimal with 0x); found " +
                         in_quotes(s));
            return std::nullopt;
        }
        const bool fits = ec == std::errc() && magnitude <= uint64_t{1} << 62;
        const int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        if (!fits || v < lo || v > hi) {
            error(n, std::string(what) + " " + s + " is out of range; it must be from " +
                         std::to_string(lo) + " to " + std::to_string(hi));
            return std::nullopt;
        }
        return v;
    }

    std::optional<std::string> text(const YAML::Node &n, std::string_view what)
    {
        if (!n.IsScalar()) {
            error(n, std::string(what) + " must be a text; found " + shape(n));
            return std::nullopt;
        }
        return n.Scalar();
    }

    template <typename Fn> void each(const YAML::Node &n, std::string_view what, Fn &&fn)
    {
        if (!n.IsSequence()) {
            error(n, std::string(what) + " must be a list; found " + shape(n));
            return;
        }
        for (const auto &item : n)
            fn(item);
    }

private:
    std::string file_;
    Diagnostics &diags_;
};

// ---- registry.yaml -----------------------------------------------------

std::optional<Kind> kind_of(std::string_view s)
{
    if (s == "absent") return Kind::absent;
    if (s == "empty") return Kind::empty;
    if (s == "empty-bare") return Kind::empty_bare;
    if (s == "unit") return Kind::unit;
    return std::nullopt;
}

const char *kind_name(Kind k)
{
    switch (k) {
    case Kind::absent: return "absent";
    case Kind::empty: return "empty";
    case Kind::empty_bare: return "empty-bare";
    case Kind::unit: return "unit";
    }
    return "";
}

bool valid_name(const Component &c) { return !c.name.empty() && !name_problem(c.name); }

void read_rows(FileReader &r, const YAML::Node &rows, Registry &reg, RowNames &written,
               UnknownKinds &unknown_kinds)
{
    std::map<std::string, std::pair<int, int>, std::less<>> by_name; // number, line
    if (rows.IsSequence())
        written.emplace();
    r.each(rows, "components", [&](const YAML::Node &row) {
        Component c;
        c.number = static_cast<int>(reg.components.size()) + 1;
        c.where = r.at(row);
        if (c.number == max_components + 1)
            r.error(row, "more than " + std::to_string(max_components) +
                             " components; the registry holds at most " +
                             std::to_string(max_components));
        if (!row.IsSequence() || row.size() != 3) {
            r.error(row, std::string("a component row is [number, name, kind]; found ") +
                             (row.IsSequence() ? "a list of " + std::to_string(row.size()) + " items"
                                               : shape(row)));
            reg.components.push_back(std::move(c));
            written.reset();
            return;
        }
        if (auto n = r.number(row[0], "the component number", 1, max_components + 1);
            n && *n != c.number)
            r.error(row[0], "component number " + std::to_string(*n) + " is out of order; this is row " +
                                std::to_string(c.number) + " and rows are numbered from 1 without gaps");
        c.name_where = r.at(row[1]);
        if (auto name = r.text(row[1], "the component name")) {
            if (written)
                written->insert(*name);
            if (auto why = name_problem(*name)) {
                r.error(row[1], "component name " + in_quotes(*name) + " is not valid: " + *why + "; " +
                                    std::string(name_rule));
            } else if (*name == "registry") {
                r.error(row[1], "\"registry\" cannot name a component: its files would be "
                                "registry.yaml and registry.cpp");
            } else if (auto prev = by_name.find(*name); prev != by_name.end()) {
                r.error(row[1], "component name " + in_quotes(*name) + " is given twice; component " +
                                    std::to_string(prev->second.first) + " (line " +
                                    std::to_string(prev->second.second) + ") has it already");
            } else {
                c.name = *name;
            }
        } else {
            written.reset();
        }
        if (auto k = r.text(row[2], "the component kind")) {
            if (auto kind = kind_of(*k)) {
                c.kind = *kind;
            } else {
                r.error(row[2], "unknown component kind " + in_quotes(*k) +
                                    "; expected absent, empty, empty-bare or unit" +
                                    did_you_mean(*k, {"absent", "empty", "empty-bare", "unit"}));
                unknown_kinds.insert(c.number);
            }
        } else {
            unknown_kinds.insert(c.number);
        }
        if (!c.name.empty())
            by_name.emplace(c.name, std::pair(c.number, c.where.line));
        reg.components.push_back(std::move(c));
    });
}

// Every unit row has its file, and every definitions file its unit row.
void match_files(const fs::path &dir, const Registry &reg, const RowNames &written,
                 const UnknownKinds &unknown_kinds, Diagnostics &diags)
{
    for (const auto &c : reg.components) {
        if (!valid_name(c) || unknown_kinds.count(c.number))
            continue;
        const bool present = fs::is_regular_file(dir / (c.name + ".yaml"));
        if (c.kind == Kind::unit && !present)
            diags.error(c.name_where, "unit " + in_quotes(c.name) + " has no definitions file " + c.name +
                                          ".yaml; add it, or mark the component empty");
        else if (c.kind != Kind::unit && present)
            diags.error(c.name_where, c.name + ".yaml exists but component " + in_quotes(c.name) +
                                          " is marked " + kind_name(c.kind) +
                                          "; mark it unit, or remove the file");
    }
    if (!written)
        return;
    std::vector<std::string> strays;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(dir, ec)) {
        const auto &p = e.path();
        if (p.extension() == ".yaml" && p.stem() != "registry" && !written->count(p.stem().string()))
            strays.push_back(p.filename().string());
    }
    std::sort(strays.begin(), strays.end());
    for (const auto &f : strays)
        diags.error({(dir / f).string(), 1, 1},
                    "no component " + in_quotes(fs::path(f).stem().string()) +
                        " in registry.yaml; a definitions file is named after a unit of the registry");
}

// ---- <unit>.yaml -------------------------------------------------------

const std::vector<std::string_view> entry_keys = {"attr", "foreign", "type", "flags", "cli",
                                                  "yes",  "no",      "ro",   "enum",  "allow"};

class UnitReader {
public:
    UnitReader(FileReader &r) : r_(r) {}

    void command(const YAML::Node &n, Unit &unit)
    {
        auto f = r_.fields(n, "a command", {"cid", "entries"});
        if (!f)
            return;
        Command cmd;
        cmd.where = r_.at(n);
        if (auto cid = r_.need(*f, n, "cid", "a command needs its command id (cid)"))
            if (auto v = r_.number(*cid, "the command id", INT32_MIN, INT32_MAX))
                cmd.cid = static_cast<int32_t>(*v);
        if (auto items = r_.need(*f, n, "entries", "a command needs its entries")) {
            if (items->IsSequence() && items->size() == 0)
                r_.error(*items, "a command needs at least one entry or ref");
            foreign_.clear();
            r_.each(*items, "entries", [&](const YAML::Node &item) { this->item(item, cmd); });
        }
        unit.commands.push_back(std::move(cmd));
    }

private:
    void item(const YAML::Node &n, Command &cmd)
    {
        if (!n.IsMap()) {
            r_.error(n, std::string("an item of entries must be a mapping (an entry, a ref or an "
                                    "again); found ") +
                            shape(n));
            return;
        }
        const bool is_ref = static_cast<bool>(n["ref"]);
        const bool is_again = static_cast<bool>(n["again"]);
        if (is_ref && is_again) {
            r_.error(n, "an item is a ref or an again, not both");
        } else if (is_ref) {
            auto f = r_.fields(n, "a ref item (it carries nothing else)", {"ref"});
            if (!f)
                return;
            const auto &v = f->at("ref").value;
            if (auto num = r_.number(v, "the reference number", INT32_MIN, -1))
                cmd.items.push_back(Ref{r_.at(v), static_cast<int32_t>(*num)});
        } else if (is_again) {
            auto f = r_.fields(n, "an again item (it carries nothing else)", {"again"});
            if (!f)
                return;
            const auto &v = f->at("again").value;
            if (auto num = r_.number(v, "the attribute number", 1, max_attribute_number)) {
                if (!foreign_.count(static_cast<uint32_t>(*num)))
                    r_.error(v, "again " + std::to_string(*num) +
                                    " names no foreign attribute that has an entry earlier in this "
                                    "command; give it an entry first (foreign: " +
                                    std::to_string(*num) + ")");
                else
                    cmd.items.push_back(Again{r_.at(v), static_cast<uint32_t>(*num)});
            }
        } else if (!slip_of_ref_or_again(n)) {
            entry(n, cmd);
        }
    }

    // An item whose one key is no key of an entry but a slip of ref or
    // again: one message, not those of an entry lacking all it needs.
    bool slip_of_ref_or_again(const YAML::Node &n)
    {
        if (n.size() != 1 || !n.begin()->first.IsScalar())
            return false;
        const std::string &k = n.begin()->first.Scalar();
        if (std::find(entry_keys.begin(), entry_keys.end(), k) != entry_keys.end())
            return false;
        std::vector<std::string_view> keys = entry_keys;
        keys.insert(keys.end(), {"ref", "again"});
        const auto c = closest(k, keys);
        if (!c || (*c != "ref" && *c != "again"))
            return false;
        r_.error(n.begin()->first, "unknown key " + in_quotes(k) +
                                       " in an item of entries; expected ref, again or the keys of an "
                                       "entry; did you mean " + in_quotes(*c) + "?");
        return true;
    }

    void entry(const YAML::Node &n, Command &cmd)
    {
        auto f = r_.fields(n, "an entry", entry_keys);
        if (!f)
            return;
        Entry e;
        e.where = r_.at(n);
        bool ok = true;
        const auto attr = f->find("attr"), foreign = f->find("foreign");
        if ((attr == f->end()) == (foreign == f->end())) {
            if (attr != f->end())
                r_.error(foreign->second.key, "an entry has either attr or foreign, not both");
            else if (!f->given_or_guessed("attr") && !f->given_or_guessed("foreign"))
                r_.error(n, "an entry needs exactly one of attr (an own attribute) and foreign (a "
                            "foreign attribute)");
            ok = false;
        } else {
            e.foreign = foreign != f->end();
            const auto &v = (e.foreign ? foreign : attr)->second.value;
            if (auto num = r_.number(v, "the attribute number", 1, max_attribute_number))
                e.number = static_cast<uint32_t>(*num);
            else
                ok = false;
        }
        if (auto type = r_.need(*f, n, "type", "an entry needs its type code (type: 0 to 255)")) {
            if (auto num = r_.number(*type, "the type code", 0, 255)) {
                e.type = static_cast<uint32_t>(*num);
                if (e.foreign && e.type >= 0x80) {
                    r_.error(*type, "a foreign attribute's type code must be below 0x80: the index "
                                    "stores its id as a positive number");
                    ok = false;
                }
            } else {
                ok = false;
            }
        } else {
            ok = false;
        }
        if (auto it = f->find("flags"); it != f->end())
            flags(it->second.value, e);
        for (int k = cli; k <= ro; ++k)
            if (auto it = f->find(path_key[k]); it != f->end())
                e.paths[k] = path(it->second.value, static_cast<PathKind>(k));
        if (!f->given_or_guessed("cli"))
            r_.error(n, "an entry needs its cli path");
        if (!e.paths[cli])
            ok = false;
        if (auto it = f->find("enum"); it != f->end())
            list(it->second.value, e);
        if (auto it = f->find("allow"); it != f->end())
            allow(it->second.value, e);
        if (ok) {
            if (e.foreign)
                foreign_.insert(e.number);
            cmd.items.push_back(std::move(e));
        }
    }

    void flags(const YAML::Node &n, Entry &e)
    {
        std::set<std::string, std::less<>> seen;
        r_.each(n, "flags", [&](const YAML::Node &flag) {
            auto s = r_.text(flag, "a flag");
            if (!s)
                return;
            if (!seen.insert(*s).second) {
                r_.error(flag, "flag " + in_quotes(*s) + " given twice; give it once");
            } else if (*s == "key") {
                e.key = true;
            } else if (*s == "mark") {
                e.mark = true;
            } else if (*s == "mode") {
                e.mode = true;
            } else if (*s == "head") {
                r_.error(flag, "head is not written: the first entry of each command is its head; "
                               "remove it from flags");
            } else {
                r_.error(flag, "unknown flag " + in_quotes(*s) + "; expected key, mark or mode" +
                                   did_you_mean(*s, {"key", "mark", "mode"}));
            }
        });
    }

    std::optional<Path> path(const YAML::Node &n, PathKind k)
    {
        const std::string what = std::string("the ") + path_key[k] + " path";
        auto s = r_.text(n, what);
        if (!s)
            return std::nullopt;
        const char *begin = k == cli ? "'/' or '@'" : "'/'";
        if (s->empty()) {
            r_.error(n, what + " is empty; a path begins with " + begin);
            return std::nullopt;
        }
        if (s->find('\0') != std::string::npos) {
            r_.error(n, what + " holds a NUL character, which would end it early");
            return std::nullopt;
        }
        if ((*s)[0] != '/' && !(k == cli && (*s)[0] == '@')) {
            r_.error(n, what + " must begin with " + begin + "; found " + in_quotes(*s));
            return std::nullopt;
        }
        return Path{std::move(*s), r_.at(n)};
    }

    void list(const YAML::Node &n, Entry &e)
    {
        if (!n.IsMap()) {
            r_.error(n, std::string("enum must be a mapping of value: name pairs; found ") + shape(n));
            return;
        }
        if (n.size() == 0) {
            r_.error(n, "an enumeration needs at least one value: name pair");
            return;
        }
        std::map<int32_t, int> values; // value -> line
        std::map<std::string, int, std::less<>> names;
        for (auto it = n.begin(); it != n.end(); ++it) {
            EnumItem item;
            item.where = r_.at(it->first);
            auto v = r_.number(it->first, "an enumeration value", INT32_MIN, INT32_MAX);
            auto name = r_.text(it->second, "an enumeration name");
            if (v) {
                item.value = static_cast<int32_t>(*v);
                if (auto [prev, fresh] = values.emplace(item.value, item.where.line); !fresh)
                    r_.error(it->first, "value " + std::to_string(item.value) +
                                            " is given twice in this enumeration; first at line " +
                                            std::to_string(prev->second));
            }
            if (name) {
                if (name->empty())
                    r_.error(it->second, "an enumeration name must not be empty");
                else if (name->find('\0') != std::string::npos)
                    r_.error(it->second, "an enumeration name holds a NUL character");
                else if (auto [prev, fresh] = names.emplace(*name, r_.at(it->second).line); !fresh)
                    r_.error(it->second, "name " + in_quotes(*name) +
                                             " is given twice in this enumeration; first at line " +
                                             std::to_string(prev->second));
                item.name = std::move(*name);
            }
            e.list.push_back(std::move(item));
        }
    }

    void allow(const YAML::Node &n, Entry &e)
    {
        r_.each(n, "allow", [&](const YAML::Node &name) {
            auto s = r_.text(name, "a convention name");
            if (!s)
                return;
            auto c = std::find(convention_name.begin(), convention_name.end(), *s);
            if (c == convention_name.end()) {
                r_.error(name, "unknown convention " + in_quotes(*s) +
                                   "; expected cli-at, no-component, ro-shape, yes-ends-ro or "
                                   "cli-ends-ro" +
                                   did_you_mean(*s, {convention_name.begin(), convention_name.end()}));
                return;
            }
            const auto conv = static_cast<Convention>(c - convention_name.begin());
            for (const auto &[prev, where] : e.allow)
                if (prev == conv) {
                    r_.error(name, "convention " + in_quotes(*s) + " is allowed twice; name it once");
                    return;
                }
            e.allow.emplace_back(conv, r_.at(name));
        });
    }

    FileReader &r_;
    std::set<uint32_t> foreign_; // foreign attribute numbers with an entry in this command
};

// Node access may still throw on input the parser let through.
template <typename Fn> void guarded(const std::string &file, Diagnostics &diags, Fn &&fn)
{
    try {
        fn();
    } catch (const YAML::Exception &e) {
        diags.error({file, e.mark.line + 1, e.mark.column + 1}, "cannot read the definitions: " + e.msg);
    }
}

void read_registry_file(const fs::path &dir, Registry &reg, RowNames &written,
                        UnknownKinds &unknown_kinds, Diagnostics &diags)
{
    FileReader r(reg.file, diags);
    auto root = r.load(dir / "registry.yaml");
    if (!root)
        return;
    auto f = r.fields(*root, "the registry", {"placeholder", "components"});
    if (!f)
        return;
    const auto *placeholder =
        r.need(*f, *root, "placeholder", "the registry needs its placeholder (the name at position 0)");
    if (placeholder) {
        if (auto s = r.text(*placeholder, "the placeholder")) {
            if (auto why = name_problem(*s))
                r.error(*placeholder, "placeholder " + in_quotes(*s) + " is not valid: " + *why + "; " +
                                          std::string(name_rule));
            else
                reg.placeholder = *s;
        }
    }
    if (auto rows = r.need(*f, *root, "components", "the registry needs its components")) {
        read_rows(r, *rows, reg, written, unknown_kinds);
        if (rows->IsSequence() && reg.components.empty())
            r.error(*rows, "the registry lists no component; it needs at least one");
    }
    if (!reg.placeholder.empty())
        for (const auto &c : reg.components)
            if (c.name == reg.placeholder)
                r.error(*placeholder, "placeholder " + in_quotes(reg.placeholder) +
                                          " is also the name of component " +
                                          std::to_string(c.number) + "; it must name no component");
}

void read_unit_file(const fs::path &dir, Unit &unit, Diagnostics &diags)
{
    const Component &c = *unit.component;
    FileReader r((dir / unit.file).string(), diags);
    auto root = r.load(dir / unit.file);
    if (!root)
        return;
    auto f = r.fields(*root, "a unit file", {"unit", "commands"});
    if (!f)
        return;
    if (auto name = r.need(*f, *root, "unit", "a unit file needs its unit name (unit: " + c.name + ")"))
        if (auto s = r.text(*name, "the unit name"); s && *s != c.name)
            r.error(*name, "unit " + in_quotes(*s) + " does not match the file name; " + unit.file +
                               " defines unit " + in_quotes(c.name));
    if (auto commands = r.need(*f, *root, "commands", "a unit file needs its commands")) {
        UnitReader u(r);
        r.each(*commands, "commands", [&](const YAML::Node &n) { u.command(n, unit); });
    }
}

} // namespace

Registry read_registry(const fs::path &dir, Diagnostics &diags)
{
    Registry reg;
    reg.file = (dir / "registry.yaml").string();
    RowNames written;
    UnknownKinds unknown_kinds;
    bool finished = false;
    guarded(reg.file, diags, [&] {
        read_registry_file(dir, reg, written, unknown_kinds, diags);
        finished = true;
    });
    if (!finished)
        written.reset();
    match_files(dir, reg, written, unknown_kinds, diags);
    return reg;
}

std::vector<Unit> read_units(const fs::path &dir, const Registry &registry, Diagnostics &diags)
{
    std::vector<Unit> units;
    for (const auto &c : registry.components) {
        if (c.kind != Kind::unit || !valid_name(c) || !fs::is_regular_file(dir / (c.name + ".yaml")))
            continue;
        Unit unit;
        unit.file = c.name + ".yaml";
        unit.component = &c;
        const auto errors_before = diags.errors();
        guarded((dir / unit.file).string(), diags, [&] { read_unit_file(dir, unit, diags); });
        unit.clean = diags.errors() == errors_before;
        units.push_back(std::move(unit));
    }
    return units;
}

} // namespace cmdpaths_gen
