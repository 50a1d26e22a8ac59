// SPDX-License-Identifier: Apache-2.0
#include "shortest_tails.h"

#include <functional>
#include <unordered_map>

namespace cmdpaths::check {
namespace {

// A trie of the '/'-separated components of the earlier paths: node 0 is
// the root, and the node of a prefix(Q, d) stands d + 1 steps below it.
// Each step hashes one component, so a path costs its own bytes.
class PrefixTrie {
public:
    // The child of `node` through `component`, or 0.
    uint32_t find(uint32_t node, std::string_view component) const
    {
        const auto it = children_.find({node, component});
        return it == children_.end() ? 0 : it->second;
    }
    uint32_t add(uint32_t node, std::string_view component)
    {
        return children_.try_emplace({node, component}, static_cast<uint32_t>(children_.size() + 1)).first->second;
    }

private:
    struct Step {
        uint32_t node;
        std::string_view component;
        bool operator==(const Step &) const = default;
    };
    struct Hash {
        std::size_t operator()(const Step &s) const
        {
            return std::hash<std::string_view>{}(s.component) * 31 + s.node;
        }
    };
    std::unordered_map<Step, uint32_t, Hash> children_;
};

// The component of `path` that begins at `at`, up to its next '/' or its end.
std::string_view component_at(std::string_view path, std::size_t at)
{
    const auto slash = path.find('/', at);
    return path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
}

} // namespace

uint64_t shortest_tails_bytes(std::span<const std::string_view> paths)
{
    PrefixTrie trie; // the paths are kept alive by the caller
    uint64_t total = 0;
    for (const std::string_view path : paths) {
        // Down the trie as far as the earlier paths reach; from depth 1 on,
        // a node reached is a prefix that an earlier path shares.
        std::size_t tail = path.size();
        uint32_t node = 0;
        std::size_t at = 0;
        for (int depth = 0;; ++depth) {
            const std::string_view component = component_at(path, at);
            node = trie.find(node, component);
            if (node == 0)
                break;
            at += component.size();
            if (depth >= 1)
                tail = path.size() - at;
            if (at == path.size())
                break;
            ++at; // the '/'
        }
        total += tail + 1;
        // Only prefixes of depth 1 or more count, so a path without a '/'
        // adds nothing.
        if (path.find('/') == std::string_view::npos)
            continue;
        node = 0;
        for (std::size_t pos = 0;;) {
            const std::string_view component = component_at(path, pos);
            node = trie.add(node, component);
            pos += component.size();
            if (pos == path.size())
                break;
            ++pos;
        }
    }
    return total;
}

} // namespace cmdpaths::check
