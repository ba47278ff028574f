// Distinct texts, each numbered in the order it was first added: the names of a large folder, the paths of a
// large batch. One buffer holds the texts and one flat table finds them, so that a hundred thousand texts
// cost a few allocations instead of two each, and a lookup reads one slot and one stretch of the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalvisto {

class TextIndex {
public:
    static constexpr std::uint32_t kNoText = std::numeric_limits<std::uint32_t>::max();

    // Room for count texts of bytes bytes in all, so that adding them moves nothing.
    void reserve(std::size_t count, std::size_t bytes);
    // The number of the text added, and whether it is new, numbered size() before the call. At most
    // kNoText - 1 texts.
    std::pair<std::uint32_t, bool> add(std::string_view added);
    // The number of the text wanted, or kNoText when it was never added.
    [[nodiscard]] std::uint32_t find(std::string_view wanted) const;
    [[nodiscard]] std::size_t size() const { return ends_.size(); }
    [[nodiscard]] std::string_view text(std::uint32_t number) const
    {
        const std::size_t start = number == 0 ? 0 : ends_[number - 1];
        return std::string_view(texts_).substr(start, ends_[number] - start);
    }

private:
    // The slot of wanted, whose hash is hash: where it stands, or the empty slot where it would go.
    [[nodiscard]] std::size_t slotOf(std::string_view wanted, std::uint64_t hash) const;
    void grow(std::size_t slots);

    std::string texts_; // the texts one after the other
    std::vector<std::size_t> ends_; // where each text ends in texts_
    // Open addressing, at most half full: each slot holds the top half of its text's hash beside the text's
    // number plus one, 0 when empty, so that most slots that do not hold the text are passed without looking
    // at the text.
    std::vector<std::uint64_t> slots_;
};

} // namespace kalvisto
