// SPDX-License-Identifier: Apache-2.0
#include "document.h"

#include "diagnostics.h"

#include <yaml-cpp/anchor.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <istream>
#include <streambuf>

namespace cmdpaths_gen {
namespace {

// An input stream over the text in place.
class ViewBuffer : public std::streambuf {
public:
    explicit ViewBuffer(std::string_view text)
    {
        char *p = const_cast<char *>(text.data()); // only ever read
        setg(p, p, p + text.size());
    }
};

struct Stop {
    ReadError error;
};

// Builds the tree of the first document from the parser's events. Every
// node weighs 1 plus the bytes of its text; a collection weighs 1 plus its
// items. An alias adds the weight of the node it names, and the weight that
// aliases add together is capped.
// The message of definitions that nest deeper than the reader follows.
std::string too_deep()
{
    return "the definitions nest deeper than " + std::to_string(max_depth) + " levels here; they need six";
}

class Builder : public YAML::EventHandler {
public:
    Builder(Document &doc, std::string_view text)
        : doc_(doc), text_(text), allowed_(text.size() + alias_allowance)
    {
    }

    void OnDocumentStart(const YAML::Mark &) override { ++doc_.documents; }
    void OnDocumentEnd() override {}

    void OnNull(const YAML::Mark &mark, YAML::anchor_t anchor) override
    {
        // The parser takes a ',' outside brackets for an empty document and
        // never moves past it.
        if (mark.pos >= 0 && static_cast<std::size_t>(mark.pos) < text_.size() && text_[mark.pos] == ',')
            stop(mark, "YAML syntax: a ',' outside a list or mapping in brackets");
        if (building(mark))
            leaf(make(Node::Type::null, mark), 1, anchor);
    }

    void OnScalar(const YAML::Mark &mark, const std::string &tag, YAML::anchor_t anchor,
                  const std::string &value) override
    {
        if (!building(mark))
            return;
        refuse_tag(mark, tag);
        Node *n = make(Node::Type::scalar, mark);
        n->plain = tag == "?";
        char *text = doc_.arena.take<char>(value.size());
        std::copy(value.begin(), value.end(), text);
        n->set_scalar(text, value.size());
        leaf(n, 1 + value.size(), anchor);
    }

    void OnAlias(const YAML::Mark &mark, YAML::anchor_t anchor) override
    {
        if (!building(mark))
            return;
        if (anchor >= anchors_.size() || !anchors_[anchor].node)
            stop(mark, "an alias names no anchor");
        const Anchored &a = anchors_[anchor];
        if (a.weight == 0)
            stop(mark, "an alias inside the node that its anchor names would repeat that node without end");
        added_ += a.weight;
        if (added_ > allowed_)
            stop(mark, "the aliases up to here repeat " + std::to_string(added_) +
                           " nodes and text bytes; aliases may add at most " + std::to_string(allowed_) +
                           " to this file (its size plus " + std::to_string(alias_allowance) + ")");
        attach(a.node, a.weight);
    }

    void OnSequenceStart(const YAML::Mark &mark, const std::string &tag, YAML::anchor_t anchor,
                         YAML::EmitterStyle::value) override
    {
        if (building(mark))
            refuse_tag(mark, tag);
        open(Node::Type::sequence, mark, anchor);
    }
    void OnSequenceEnd() override { close(); }

    void OnMapStart(const YAML::Mark &mark, const std::string &tag, YAML::anchor_t anchor,
                    YAML::EmitterStyle::value) override
    {
        if (building(mark))
            refuse_tag(mark, tag);
        open(Node::Type::map, mark, anchor);
    }
    void OnMapEnd() override { close(); }

private:
    struct Anchored {
        const Node *node = nullptr;
        std::size_t weight = 0; // 0 while the node is still open
    };
    struct Open {
        Node *node;
        std::size_t weight;
        YAML::anchor_t anchor;
        std::size_t first; // its first item in items_
    };

    // Only the first document becomes a tree; of the second, its place.
    bool building(const YAML::Mark &mark)
    {
        if (doc_.documents == 2 && doc_.second_line == 0) {
            doc_.second_line = mark.line + 1;
            doc_.second_column = mark.column + 1;
        }
        return doc_.documents == 1;
    }

    [[noreturn]] static void stop(const YAML::Mark &mark, std::string text)
    {
        throw Stop{{mark.line + 1, mark.column + 1, std::move(text)}};
    }

    // A tag would have a value read as something other than what it spells
    // (a number, base64, a type of the application's): the definitions take
    // none. `mark` is where the node's properties begin, an anchor and a
    // tag in either order; a node without a tag has "?" (plain) or "!".
    void refuse_tag(const YAML::Mark &mark, const std::string &tag)
    {
        // The parser counts no byte order mark.
        std::size_t at = static_cast<std::size_t>(mark.pos) + (text_.starts_with("\xef\xbb\xbf") ? 3 : 0);
        int line = mark.line + 1, column = mark.column + 1;
        const auto advance = [&](std::size_t to) {
            for (; at < to; ++at) {
                ++column;
                if (text_[at] == '\n')
                    ++line, column = 1;
            }
        };
        for (int property = 0; property < 2 && at < text_.size() && text_[at] == '&'; ++property) {
            advance(std::min(text_.find_first_of(" \t\r\n,[]{}", at), text_.size()));
            advance(std::min(text_.find_first_not_of(" \t\r\n", at), text_.size()));
        }
        if (at < text_.size() && text_[at] == '!') {
            std::size_t end = text_.find_first_of(" \t\r\n,[]{}", at);
            if (at + 1 < text_.size() && text_[at + 1] == '<') // verbatim: !<...>
                end = std::min(text_.find('>', at), text_.size() - 1) + 1;
            const auto written = text_.substr(at, end == std::string_view::npos ? end : end - at);
            throw Stop{{line, column, "YAML tag " + in_quotes(written) +
                                          ": the definitions take no tags; write the value without it"}};
        }
        if (tag != "?" && tag != "!")
            stop(mark, "YAML tag " + in_quotes(tag) + ": the definitions take no tags; write the value without it");
    }

    Node *make(Node::Type type, const YAML::Mark &mark)
    {
        Node &n = doc_.nodes.emplace_back();
        n.type = type;
        n.line = mark.line + 1;
        n.column = mark.column + 1;
        return &n;
    }

    void remember(YAML::anchor_t anchor, const Node *n, std::size_t weight)
    {
        if (anchor == YAML::NullAnchor)
            return;
        if (anchor >= anchors_.size())
            anchors_.resize(anchor + 1);
        anchors_[anchor] = {n, weight};
    }

    void attach(const Node *n, std::size_t weight)
    {
        if (!open_.empty()) {
            items_.push_back(n);
            open_.back().weight += weight;
        }
    }

    void leaf(Node *n, std::size_t weight, YAML::anchor_t anchor)
    {
        remember(anchor, n, weight);
        attach(n, weight);
    }

    void open(Node::Type type, const YAML::Mark &mark, YAML::anchor_t anchor)
    {
        if (!building(mark))
            return;
        if (open_.size() == static_cast<std::size_t>(max_depth))
            stop(mark, too_deep());
        Node *n = make(type, mark);
        remember(anchor, n, 0);
        open_.push_back({n, 1, anchor, items_.size()});
    }

    void close()
    {
        if (open_.empty()) // a collection of a later document
            return;
        const Open o = open_.back();
        open_.pop_back();
        // Its items, the last of items_, move to the arena in one piece.
        const std::size_t n = items_.size() - o.first;
        const Node **items = doc_.arena.take<const Node *>(n);
        std::copy(items_.begin() + static_cast<std::ptrdiff_t>(o.first), items_.end(), items);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(o.first), items_.end());
        o.node->set_items(items, n);
        remember(o.anchor, o.node, o.weight);
        attach(o.node, o.weight);
    }

    Document &doc_;
    const std::string_view text_;
    const std::size_t allowed_;
    std::size_t added_ = 0;
    std::vector<Open> open_;
    std::deque<const Node *> items_; // of the open collections, in turn; never moved
    std::vector<Anchored> anchors_;
};

// The place of byte `at` of `text`, counted as the parser counts: lines and
// columns from 1, a byte order mark not counted.
ReadError place_of(std::string_view text, std::size_t at, std::string message)
{
    const std::size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t begin = line_start == std::string_view::npos || at == 0 ? 0 : line_start + 1;
    std::size_t column = at - begin;
    if (begin == 0 && text.starts_with("\xef\xbb\xbf") && column >= 3)
        column -= 3;
    const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(begin), '\n');
    return {static_cast<int>(line) + 1, static_cast<int>(column) + 1, std::move(message)};
}

// The parser reads a collection in brackets to its end before it hands
// over its first event, and holds all of it meanwhile: a deep one is found
// here first, by the brackets that open a collection (where a node begins,
// outside quotes, comments and block scalars). Only a collection really
// opened is counted, so that no text of the definitions is refused here
// that the parser would read.
std::optional<ReadError> nests_too_deep(std::string_view text)
{
    int depth = 0;
    bool node_start = true;  // a node may begin at the next character
    int line_indent = 0;     // of the current line
    int block_scalar = -1;   // the indentation a block scalar's lines exceed
    bool line_begins = true; // only spaces so far on this line
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            line_begins = true;
            line_indent = 0;
            if (depth == 0)
                node_start = true;
            continue;
        }
        if (line_begins) {
            if (c == ' ') {
                ++line_indent;
                continue;
            }
            line_begins = false;
            if (block_scalar >= 0 && line_indent > block_scalar) {
                i = std::min(text.find('\n', i), text.size()) - 1;
                continue;
            }
            block_scalar = -1;
        }
        if (c == ' ' || c == '\t' || c == '\r')
            continue;
        if (c == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\n')) {
            i = std::min(text.find('\n', i), text.size()) - 1;
            continue;
        }
        if (node_start && (c == '"' || c == '\'')) {
            // A quoted text: '' stands for ' in single quotes, and \" is
            // escaped in double quotes.
            for (++i; i < text.size(); ++i) {
                if (c == '"' && text[i] == '\\')
                    ++i;
                else if (text[i] == c && !(c == '\'' && i + 1 < text.size() && text[i + 1] == '\'' && ++i))
                    break;
            }
            node_start = false;
            continue;
        }
        if (node_start && (c == '&' || c == '!')) { // an anchor or a tag before the node
            while (i + 1 < text.size() && std::string_view(" \t\r\n,[]{}").find(text[i + 1]) == std::string_view::npos)
                ++i;
            continue;
        }
        if (node_start && depth == 0 && (c == '|' || c == '>')) {
            block_scalar = line_indent;
            i = std::min(text.find('\n', i), text.size()) - 1;
            continue;
        }
        if (node_start && (c == '[' || c == '{')) {
            if (++depth > max_depth)
                return place_of(text, i, too_deep());
            continue;
        }
        if (depth > 0 && (c == ']' || c == '}')) {
            --depth;
            node_start = false;
            continue;
        }
        if (depth > 0 && c == ',') {
            node_start = true;
            continue;
        }
        // The indicators after which a node begins: "- ", ": ", "? " (or
        // ':' right before a bracket or quote, in brackets).
        if ((c == '-' || c == '?' || c == ':') &&
            (i + 1 == text.size() || std::string_view(" \t\r\n").find(text[i + 1]) != std::string_view::npos ||
             (c == ':' && depth > 0))) {
            node_start = true;
            continue;
        }
        node_start = false;
        // A plain text runs to the next indicator; in brackets it ends at
        // one of ",[]{}".
        while (i + 1 < text.size() && text[i + 1] != '\n' &&
               !(depth > 0 && std::string_view(",[]{}").find(text[i + 1]) != std::string_view::npos) &&
               !(text[i + 1] == ':' && (i + 2 == text.size() || std::string_view(" \t\r\n").find(text[i + 2]) != std::string_view::npos)) &&
               !(depth > 0 && text[i + 1] == ':') &&
               !(text[i + 1] == '#' && (text[i] == ' ' || text[i] == '\t')))
            ++i;
    }
    return std::nullopt;
}

} // namespace

const Node *Node::find(std::string_view key) const
{
    if (type != Type::map)
        return nullptr;
    const auto all = items();
    for (std::size_t i = 0; i + 1 < all.size(); i += 2)
        if (all[i]->is_scalar() && all[i]->scalar() == key)
            return all[i + 1];
    return nullptr;
}

void *Arena::take_bytes(std::size_t bytes, std::size_t align)
{
    constexpr std::size_t chunk = 64 * 1024, unit = sizeof(std::max_align_t);
    used_ = (used_ + align - 1) / align * align;
    if (used_ > room_ || bytes > room_ - used_) {
        const std::size_t size = std::max(chunk, (bytes + unit - 1) / unit * unit);
        chunks_.emplace_back(new std::max_align_t[size / unit]);
        used_ = 0;
        room_ = size;
    }
    void *p = reinterpret_cast<std::byte *>(chunks_.back().get()) + used_;
    used_ += bytes;
    return p;
}

bool read_document(std::string_view text, Document &doc, ReadError &error)
{
    // The parser reads a NUL in a plain text as the end of the text.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        error = place_of(text, nul, "a NUL byte; the definitions are text, which holds none");
        return false;
    }
    if (auto deep = nests_too_deep(text)) {
        error = std::move(*deep);
        return false;
    }
    ViewBuffer buffer(text);
    std::istream in(&buffer);
    Builder builder(doc, text);
    try {
        // Two documents tell all that matters; and the parser can be made
        // to report empty documents without end.
        YAML::Parser parser(in);
        while (doc.documents < 2 && parser.HandleNextDocument(builder)) {
        }
    } catch (const Stop &s) {
        error = s.error;
        return false;
    } catch (const YAML::Exception &e) {
        error = {e.mark.line + 1, e.mark.column + 1, "YAML syntax: " + printable(e.msg)};
        return false;
    }
    if (doc.documents > 0 && doc.nodes.empty()) // a document without a node counts as empty
        doc.nodes.emplace_back();
    return true;
}

std::string printable(std::string_view text)
{
    std::string s;
    s.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f) {
            s += ch;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            s += esc;
        }
    }
    return s;
}

} // namespace cmdpaths_gen
