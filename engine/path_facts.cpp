// The two ways of answering what the plan of a batch asks about its paths: the file system now, and
// listings read once.
#include "path_facts.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace kalvisto {

namespace {

// The names of one folder, read in one pass. Answers only where names compare byte for byte: a file system
// that folds letter case or normalises names would hold a name that no listed one equals. Only the names'
// hashes are kept, in one flat table: the look asks of a name only whether it is surely not there, and a name
// that merely shares its hash with a listed one costs one lookup more, never a wrong answer.
class ByteListing {
public:
    // Whether the folder was read: false where it could not be, or where its names do not compare byte for
    // byte, which the lookups of the names one by one then answer.
    bool read(const std::string& folder, const FolderFacts& facts)
    {
        if (facts.matching != NameMatching::Bytes)
            return false;
        // A folder's size grows with its names, some twenty to fifty bytes each.
        std::size_t slots = 16;
        while (slots < facts.size / 24 && slots < (std::size_t { 1 } << 26))
            slots *= 2;
        hashes_.assign(slots, 0);
        count_ = 0;
        if (!visitFolderNames(folder, [this](std::string_view name) { add(hashOf(name)); })) {
            hashes_.clear();
            return false;
        }
        return true;
    }

    [[nodiscard]] bool holds(std::string_view name) const
    {
        const std::uint64_t hash = hashOf(name);
        const std::size_t mask = hashes_.size() - 1;
        for (std::size_t slot = hash & mask; hashes_[slot] != 0; slot = (slot + 1) & mask) {
            if (hashes_[slot] == hash)
                return true;
        }
        return false;
    }

private:
    // Never 0, which marks an empty slot.
    static std::uint64_t hashOf(std::string_view name)
    {
        const std::uint64_t hash = std::hash<std::string_view> {}(name);
        return hash == 0 ? 1 : hash;
    }

    void add(std::uint64_t hash)
    {
        if ((count_ + 1) * 2 > hashes_.size()) {
            // At most half full, so that a lookup of a name not there ends at an empty slot soon.
            std::vector<std::uint64_t> old(hashes_.size() * 2, 0);
            old.swap(hashes_);
            count_ = 0;
            for (const std::uint64_t kept : old) {
                if (kept != 0)
                    add(kept);
            }
        }
        const std::size_t mask = hashes_.size() - 1;
        std::size_t slot = hash & mask;
        for (; hashes_[slot] != 0; slot = (slot + 1) & mask) {
            if (hashes_[slot] == hash)
                return;
        }
        hashes_[slot] = hash;
        ++count_;
    }

    std::vector<std::uint64_t> hashes_; // open addressing, 0 for an empty slot
    std::size_t count_ = 0;
};

} // namespace

// A folder of the batch: its facts, and its names once enough paths were looked up in it.
class LiveFacts::Folder {
public:
    Folder(std::string_view path, std::uint64_t lookupsToCome)
        : facts(folderFacts(path))
        , lookupsToCome_(lookupsToCome)
    {
    }

    FolderFacts facts;

    // A lookup of a missing name searches the folder each time; past the point where that costs more than
    // reading the whole folder once (a few hundred lookups for a small folder, a twentieth of its names for
    // a large one), the folder is read: at once where the lookups to come are known to pass it.
    bool mayHold(std::string_view path, std::string_view name)
    {
        const std::uint64_t worthReading = std::max<std::uint64_t>(kFewLookups, facts.size / 512);
        if (state_ == State::NotRead && (++lookups_ > worthReading || lookupsToCome_ > worthReading))
            state_ = listing_.read(std::string(path), facts) ? State::Read : State::Unreadable;
        // A path ending in a separator names the folder itself, which no listed name stands for.
        return state_ != State::Read || name.empty() || listing_.holds(name);
    }

private:
    static constexpr std::uint64_t kFewLookups = 256;
    enum class State { NotRead, Read, Unreadable } state_ = State::NotRead;
    std::uint64_t lookups_ = 0;
    std::uint64_t lookupsToCome_;
    ByteListing listing_;
};

LiveFacts::LiveFacts() = default;

LiveFacts::LiveFacts(std::uint64_t entries)
    : lookupsToCome_(2 * entries)
{
}

LiveFacts::~LiveFacts() = default;

// Entries of a batch mostly share one folder, so the last one answers without a lookup.
LiveFacts::Folder& LiveFacts::of(std::string_view folder)
{
    if (last_.second != nullptr && folder == last_.first)
        return *last_.second;
    auto found = folders_.find(std::string(folder));
    if (found == folders_.end())
        found = folders_.emplace(std::string(folder), std::make_unique<Folder>(folder, lookupsToCome_)).first;
    last_ = { found->first, found->second.get() };
    return *found->second;
}

const FolderFacts& LiveFacts::folder(std::string_view path)
{
    return of(path).facts;
}

bool LiveFacts::mayHold(std::string_view folder, std::string_view path)
{
    return of(folder).mayHold(folder, nameOf(path));
}

// A folder read whole: its facts, and each of its names, as its comparison of names sees them, with the
// place of its file in the listing.
class ListedFacts::Listed {
public:
    Listed(std::string_view path, std::uint64_t ordinal)
        : facts(folderFacts(path))
        , ordinal_(ordinal)
    {
        // A file system that does not tell how it compares names (exFAT and FAT through FUSE fold letter
        // case without a word) is listed folded, and a name found only in other letters is asked of the
        // file system itself, as the click will ask it.
        ignoresCase_ = facts.matching != NameMatching::Bytes;
        asksOtherLetters_ = facts.matching == NameMatching::Unknown;
        if (facts.state != FolderFacts::State::Folder || !listing_.read(std::string(path)))
            return;
        read_ = true;
        path_ = path;
        if (!build() && asksOtherLetters_) {
            // Two names that differ only in letter case: this folder compares them byte for byte.
            ignoresCase_ = asksOtherLetters_ = false;
            (void)build();
        }
    }

    FolderFacts facts;

    [[nodiscard]] FileStatus status(std::string_view name) const
    {
        FileStatus status;
        if (!read_)
            return status;
        if (name.empty()) {
            // The folder itself.
            status.exists = status.known = status.folder = true;
            status.identity = { ordinal_, ~std::uint64_t { 0 } };
            status.links = 1;
            return status;
        }
        const std::string_view asked = name;
        if (ignoresCase_) {
            scratch_.resize(name.size());
            for (std::size_t at = 0; at < name.size(); ++at)
                scratch_[at] = foldedCharacter(name[at]);
            name = scratch_;
        }
        const std::size_t hash = std::hash<std::string_view> {}(name);
        if (const std::size_t bit = filterBitOf(hash);
            (filter_[bit / 64] & (std::uint64_t { 1 } << (bit % 64))) == 0)
            return status;
        std::size_t at = hash & mask_;
        while (slots_[at] != 0 && !holdsAt(slots_[at], hash, name))
            at = (at + 1) & mask_;
        if (slots_[at] == 0)
            return status;
        const std::size_t index = (slots_[at] & 0xFFFFFFFFU) - 1;
        if (asksOtherLetters_ && listing_.name(index) != asked
            && !statusOf(path_ + '/' + std::string(asked)).exists)
            return status;
        status.exists = status.known = true;
        status.folder = listing_.entry(index).folder;
        status.identity = { ordinal_, index };
        status.links = 1;
        return status;
    }

private:
    // The table of the listing's names and its filter; false where two names are one as compared here.
    bool build()
    {
        const std::size_t count = listing_.size();
        bool distinct = true;
        if (ignoresCase_) {
            for (std::size_t index = 0; index < count; ++index) {
                const FolderListing::Entry& entry = listing_.entry(index);
                folded_.resize(std::max(folded_.size(), entry.start + entry.length));
                for (std::size_t at = 0; at < entry.length; ++at)
                    folded_[entry.start + at] = foldedCharacter(listing_.name(index)[at]);
            }
        }
        std::size_t slots = 16;
        while (slots < 2 * count)
            slots *= 2;
        slots_.assign(slots, 0);
        mask_ = slots - 1;
        filter_.assign(slots * 8 / 64, 0);
        filterMask_ = slots * 8 - 1;
        for (std::size_t index = 0; index < count; ++index) {
            const std::string_view name = nameAt(index);
            const std::size_t hash = std::hash<std::string_view> {}(name);
            const std::size_t bit = filterBitOf(hash);
            filter_[bit / 64] |= std::uint64_t { 1 } << (bit % 64);
            // The first of two names that the folder takes for one stands for both.
            std::size_t at = hash & mask_;
            while (slots_[at] != 0 && !holdsAt(slots_[at], hash, name))
                at = (at + 1) & mask_;
            if (slots_[at] == 0)
                slots_[at] = (static_cast<std::uint64_t>(tagOf(hash)) << 32) | (index + 1);
            else
                distinct = false;
        }
        return distinct;
    }

    static char foldedCharacter(char character)
    {
        return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
    }
    static std::uint32_t tagOf(std::size_t hash)
    {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
    }
    // The bit of filter_ that a name of this hash sets, mixed from the whole hash rather than the slot's
    // bits.
    [[nodiscard]] std::size_t filterBitOf(std::size_t hash) const
    {
        return static_cast<std::size_t>(static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15U >> 32)
            & filterMask_;
    }

    [[nodiscard]] std::string_view nameAt(std::size_t index) const
    {
        if (!ignoresCase_)
            return listing_.name(index);
        const FolderListing::Entry& entry = listing_.entry(index);
        return std::string_view(folded_).substr(entry.start, entry.length);
    }

    // Whether the slot holds name, whose hash is hash: the name itself is read only when the tags agree.
    [[nodiscard]] bool holdsAt(std::uint64_t slot, std::size_t hash, std::string_view name) const
    {
        return static_cast<std::uint32_t>(slot >> 32) == tagOf(hash)
            && nameAt((slot & 0xFFFFFFFFU) - 1) == name;
    }

    std::uint64_t ordinal_;
    bool ignoresCase_ = false;
    bool asksOtherLetters_ = false;
    bool read_ = false;
    std::string path_;
    FolderListing listing_;
    // The listing's names with letter case folded, at the same places, where the folder ignores it.
    std::string folded_;
    // The names by their hash, found by open addressing: each slot holds the upper half of its name's hash
    // and one more than the name's place in the listing, 0 when empty. At least twice as many slots as names,
    // so that a lookup mostly ends at its first slot without reading a name.
    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;
    // One bit per hash, set for the hash of every name: at least sixteen times as many bits as names, few
    // enough bytes to stay in the processor's cache, so that a name the folder does not hold is mostly told
    // by one bit, without a look into the larger table of slots.
    std::vector<std::uint64_t> filter_;
    std::size_t filterMask_ = 0;
    mutable std::string scratch_; // a folded name, reused from lookup to lookup
};

ListedFacts::ListedFacts() = default;
ListedFacts::~ListedFacts() = default;
ListedFacts::ListedFacts(ListedFacts&&) noexcept = default;
ListedFacts& ListedFacts::operator=(ListedFacts&&) noexcept = default;

ListedFacts::Listed& ListedFacts::of(std::string_view folder)
{
    if (last_.second != nullptr && folder == last_.first)
        return *last_.second;
    auto found = folders_.find(std::string(folder));
    if (found == folders_.end())
        found = folders_.emplace(std::string(folder), std::make_unique<Listed>(folder, folders_.size() + 1))
                    .first;
    last_ = { found->first, found->second.get() };
    return *found->second;
}

const FolderFacts& ListedFacts::folder(std::string_view path)
{
    return of(path).facts;
}

bool ListedFacts::mayHold(std::string_view folder, std::string_view path)
{
    return of(folder).status(nameOf(path)).exists;
}

FileStatus ListedFacts::status(const std::string& path)
{
    return of(folderOf(path)).status(nameOf(path));
}

FileStatus ListedFacts::quickStatusIn(std::string_view folder, const std::string& path)
{
    return of(folder).status(nameOf(path));
}

} // namespace kalvisto
