// A flat table of texts.
#include "engine/text_index.h"

#include <functional>

namespace kalvisto {

namespace {

std::uint64_t hashOf(std::string_view text)
{
    return std::hash<std::string_view> {}(text);
}

constexpr std::uint64_t kNumberBits = 0xFFFFFFFFULL;

// Keeps the top half of the hash and stores number plus one in the low half, so a slot of 0 always
// means empty: text number 0 is stored with low bits 1.
std::uint64_t slotValue(std::uint64_t hash, std::uint32_t number)
{
    return (hash & ~kNumberBits) | (std::uint64_t { number } + 1);
}

std::uint32_t numberIn(std::uint64_t value)
{
    return static_cast<std::uint32_t>((value & kNumberBits) - 1);
}

} // namespace

// Slots are the smallest power of two from 16 that is at least twice count, so the mask in slotOf
// works and the table stays half full: count 20 gives 16, 32, then 64.
void TextIndex::reserve(std::size_t count, std::size_t bytes)
{
    texts_.reserve(bytes);
    ends_.reserve(count);
    std::size_t slots = 16;
    while (slots < count * 2)
        slots *= 2;
    if (slots > slots_.size())
        grow(slots);
}

std::size_t TextIndex::slotOf(std::string_view wanted, std::uint64_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t high = hash & ~kNumberBits;
    // Linear probing ends because add keeps at least half the slots empty.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t value = slots_[slot];
        if (value == 0)
            return slot;
        if ((value & ~kNumberBits) == high && text(numberIn(value)) == wanted)
            return slot;
    }
}

// Each text is hashed again and placed anew; the numbers stay the same.
void TextIndex::grow(std::size_t slots)
{
    slots_.assign(slots, 0);
    for (std::uint32_t number = 0; number < ends_.size(); ++number) {
        const std::uint64_t hash = hashOf(text(number));
        slots_[slotOf(text(number), hash)] = slotValue(hash, number);
    }
}

std::pair<std::uint32_t, bool> TextIndex::add(std::string_view added)
{
    // Grows before inserting: with 8 texts in 16 slots, a ninth makes 18 > 16, so 32 slots.
    if ((ends_.size() + 1) * 2 > slots_.size())
        grow(slots_.empty() ? 16 : slots_.size() * 2);
    const std::uint64_t hash = hashOf(added);
    const std::size_t slot = slotOf(added, hash);
    if (slots_[slot] != 0)
        return { numberIn(slots_[slot]), false };
    const auto number = static_cast<std::uint32_t>(ends_.size());
    texts_.append(added);
    ends_.push_back(texts_.size());
    slots_[slot] = slotValue(hash, number);
    return { number, true };
}

std::uint32_t TextIndex::find(std::string_view wanted) const
{
    // An empty table has no mask to probe with.
    if (slots_.empty())
        return kNoText;
    const std::uint64_t value = slots_[slotOf(wanted, hashOf(wanted))];
    return value == 0 ? kNoText : numberIn(value);
}

} // namespace kalvisto
