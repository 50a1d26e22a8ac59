/* SPDX-License-Identifier: Apache-2.0 */
// One YAML document read into a plain tree, with the place of every node.
// Reading is bounded: nesting depth, and the work that aliases add, so that
// a small file cannot make the compiler read or write without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cmdpaths_gen {

// Collections nest at most this deep; the definitions use six levels.
inline constexpr int max_depth = 64;
// Aliases may add at most the file's size plus this many nodes and text
// bytes to what the file spells out itself.
inline constexpr std::size_t alias_allowance = 64 * 1024;

// 24 bytes, its text and items held by its document: the tree of the
// densest text ("[a,a,a,...]", a node every two bytes) stays within about
// 20 bytes per byte read.
struct Node {
    enum class Type : std::uint8_t { null, scalar, sequence, map };

    // A scalar's text.
    std::string_view scalar() const { return type == Type::scalar ? std::string_view(text_, size_) : std::string_view(); }
    // A sequence's items, or a mapping's keys and values in turns. Aliased
    // nodes are shared, never copied.
    std::span<const Node *const> items() const
    {
        return type == Type::scalar ? std::span<const Node *const>() : std::span<const Node *const>(items_, size_);
    }
    void set_scalar(const char *text, std::size_t size)
    {
        text_ = text;
        size_ = static_cast<std::uint32_t>(size);
    }
    void set_items(const Node *const *items, std::size_t size)
    {
        items_ = items;
        size_ = static_cast<std::uint32_t>(size);
    }

    bool is_null() const { return type == Type::null; }
    bool is_scalar() const { return type == Type::scalar; }
    bool is_sequence() const { return type == Type::sequence; }
    bool is_map() const { return type == Type::map; }
    std::size_t size() const { return type == Type::map ? items().size() / 2 : items().size(); }
    // The value of the first key spelt `key`, or null.
    const Node *find(std::string_view key) const;

private:
    union {
        const char *text_ = nullptr;
        const Node *const *items_;
    };
    std::uint32_t size_ = 0;

public:
    int line = 0, column = 0; // from 1
    Type type = Type::null;
    bool plain = false; // a scalar written without quotes or tag
};

// Storage that never moves what it holds, for the texts and item lists of
// a document's nodes: chunks of 64 KiB, or one of its own for more.
class Arena {
public:
    // Room for `n` objects of the trivial type T, uninitialised.
    template <typename T> T *take(std::size_t n)
    {
        return static_cast<T *>(take_bytes(n * sizeof(T), alignof(T)));
    }

private:
    void *take_bytes(std::size_t bytes, std::size_t align);
    std::vector<std::unique_ptr<std::max_align_t[]>> chunks_;
    std::size_t used_ = 0, room_ = 0; // in the last chunk, in bytes
};

// A failure to read the text, with its place (line and column from 1).
struct ReadError {
    int line = 0, column = 0;
    std::string text;
};

// The first document of a YAML text.
struct Document {
    Document() = default;
    Document(const Document &) = delete; // the nodes point at one another
    Document &operator=(const Document &) = delete;

    std::deque<Node> nodes; // every node of the tree; the root is nodes.front()
    Arena arena;            // their texts and item lists
    int documents = 0;      // documents in the text
    int second_line = 0, second_column = 0; // where the second one begins

    const Node &root() const { return nodes.front(); }
};

// Reads `text` into the fresh `doc`. On success returns true and fills it (documents == 0 for
// a text without a document); on failure fills `error`: YAML syntax, nesting
// beyond max_depth, an alias that would add too much or that names a node
// it stands in.
bool read_document(std::string_view text, Document &doc, ReadError &error);

// `text` with every byte outside printable ASCII written as \xNN, so that
// messages quoting input stay one clean line.
std::string printable(std::string_view text);

} // namespace cmdpaths_gen
