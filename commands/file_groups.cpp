// The rules by which names make files of one type or of one picture.
#include "file_groups.h"

#include "engine/file_system.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace kalvisto {

namespace {

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(std::string_view name)
{
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

} // namespace

std::vector<std::size_t> positionsWithExtensionOf(const std::vector<std::string>& names, std::size_t at)
{
    std::vector<std::size_t> positions;
    if (at >= names.size())
        return positions;
    const std::string_view wanted = extensionOf(names[at]);
    for (std::size_t position = 0; position < names.size(); ++position) {
        if (sameIgnoringCase(extensionOf(names[position]), wanted))
            positions.push_back(position);
    }
    return positions;
}

NumberingPlan planNumbering(
    const std::vector<std::string>& source, const std::vector<std::string>* folderNames)
{
    NumberingPlan plan;
    plan.entries.reserve(source.size());
    plan.sourcePositions.reserve(source.size());
    plan.files.reserve(source.size());
    if (folderNames == nullptr) {
        for (std::size_t position = 0; position < source.size(); ++position) {
            plan.entries.push_back(source[position]);
            plan.sourcePositions.push_back(position);
            plan.files.push_back({ position, source[position], false });
        }
        return plan;
    }

    // The folder's names by their folded stem: a companion of an entry, or a sidecar of one of the group's
    // files (whose stem is that file's whole name), is found by one lookup.
    const std::vector<std::string>& folder = *folderNames;
    std::unordered_map<std::string, std::vector<std::size_t>> byStem;
    byStem.reserve(folder.size());
    for (std::size_t at = 0; at < folder.size(); ++at) {
        const std::string& name = folder[at];
        if (name.ends_with(kTemporarySuffix))
            continue;
        byStem[folded(stemOf(name))].push_back(at);
    }
    const auto withStem = [&byStem](const std::string& key) -> const std::vector<std::size_t>* {
        const auto found = byStem.find(key);
        return found == byStem.end() ? nullptr : &found->second;
    };

    // The names numbered so far: the entries' own and those brought as companions.
    std::unordered_set<std::string_view> entriesSoFar;
    std::unordered_set<std::string_view> brought;
    std::vector<std::size_t> group;
    for (std::size_t position = 0; position < source.size(); ++position) {
        const std::string& entryName = source[position];
        if (brought.contains(entryName))
            continue;
        const std::size_t entry = plan.entries.size();
        plan.entries.push_back(entryName);
        plan.sourcePositions.push_back(position);
        plan.files.push_back({ entry, entryName, false });
        entriesSoFar.insert(entryName);

        const std::string entryKey = folded(entryName);
        const auto takes = [&](std::size_t at) {
            const std::string_view name = folder[at];
            return name != entryName && !entriesSoFar.contains(name) && !brought.contains(name);
        };
        group.clear();
        // Same stem, another extension; then the sidecars of the entry and of those companions.
        if (const auto* sameStem = withStem(folded(stemOf(entryName)))) {
            for (const std::size_t at : *sameStem) {
                if (takes(at) && folded(folder[at]) != entryKey)
                    group.push_back(at);
            }
        }
        const std::size_t sameStemCount = group.size();
        for (std::size_t member = 0; member <= sameStemCount; ++member) {
            const std::string key = member == sameStemCount ? entryKey : folded(folder[group[member]]);
            if (const auto* sidecars = withStem(key)) {
                for (const std::size_t at : *sidecars) {
                    if (takes(at))
                        group.push_back(at);
                }
            }
        }
        std::sort(group.begin(), group.end());
        group.erase(std::unique(group.begin(), group.end()), group.end());
        for (const std::size_t at : group) {
            brought.insert(folder[at]);
            plan.files.push_back({ entry, folder[at], true });
        }
    }
    return plan;
}

void appendCompanionName(std::string& out, const NamePattern& pattern, std::uint64_t number,
    std::string_view entryName, std::string_view companionName)
{
    const std::size_t start = out.size();
    appendNumberedNameKeepingOld(out, pattern, number, entryName);
    // The extension of the new name lies in what follows the number: a dot of Debut is no extension.
    const std::size_t afterNumber = start + pattern.Debut.size() + numberText(number, pattern.NbChi).size();
    const std::size_t dot = out.rfind('.');
    if (dot != std::string::npos && dot >= afterNumber) {
        const std::size_t separator = out.rfind(kSeparator);
        if (separator == std::string::npos || separator < dot)
            out.resize(dot);
    }
    out.append(companionName.substr(std::min(stemOf(entryName).size(), companionName.size())));
}

} // namespace kalvisto
