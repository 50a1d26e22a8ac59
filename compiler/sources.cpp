// SPDX-License-Identifier: Apache-2.0
#include "sources.h"

namespace cmdpaths_gen {

// Stores texts by file name and cuts single lines out of them on demand. The first lookup in a
// text scans it once for line starts and later lookups reuse them, so replacing the content must
// also clear the starts.
const std::string &Sources::keep(const std::string &file, std::string text)
{
    Text &t = texts_[file];
    t.content = std::move(text);
    t.starts.clear();
    return t.content;
}

std::optional<std::string_view> Sources::line(const std::string &file, int n) const
{
    const auto it = texts_.find(file);
    if (it == texts_.end() || n < 1)
        return std::nullopt;
    const Text &t = it->second;
    if (t.starts.empty()) {
        t.starts.push_back(0);
        for (std::size_t i = 0; i < t.content.size(); ++i)
            if (t.content[i] == '\n')
                t.starts.push_back(i + 1);
    }
    const auto k = static_cast<std::size_t>(n - 1);
    // A text that ends with its line break has no line after it.
    if (k >= t.starts.size() || (k + 1 == t.starts.size() && t.starts[k] == t.content.size() && k > 0))
        return std::nullopt;
    const std::size_t begin = t.starts[k];
    std::size_t end = k + 1 < t.starts.size() ? t.starts[k + 1] - 1 : t.content.size();
    if (end > begin && t.content[end - 1] == '\r')
        --end;
    return std::string_view(t.content).substr(begin, end - begin);
}

} // namespace cmdpaths_gen
