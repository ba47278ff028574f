// The reasons a user can act on, counted over a batch, and their lines in the log.
#include "failure_reasons.h"

#include <array>
#include <limits>
#include <utility>

namespace kalvisto {

namespace {

// A field of the mount table, with its octal escapes (\040 for a blank) turned back into bytes.
std::string unescaped(std::string_view field)
{
    // Copies every byte as it is except a backslash followed by three octal digits, which becomes
    // the one byte they spell; a backslash without three such digits after it is kept. For "\040"
    // the digits 0, 4, 0 give 0*64 + 4*8 + 0 = 32.
    std::string out;
    out.reserve(field.size());
    for (std::size_t at = 0; at < field.size(); ++at) {
        const auto octal
            = [&](std::size_t offset) { return field[at + offset] >= '0' && field[at + offset] <= '7'; };
        if (field[at] == '\\' && at + 3 < field.size() && octal(1) && octal(2) && octal(3)) {
            const auto digit = [&](std::size_t offset) { return field[at + offset] - '0'; };
            out.push_back(static_cast<char>(digit(1) * 64 + digit(2) * 8 + digit(3)));
            // Together with the loop's own step this passes over all four bytes of the escape.
            at += 3;
        } else {
            out.push_back(field[at]);
        }
    }
    return out;
}

// Looks for "mtp" anywhere in text in any ASCII letter case, so "fuse.jmtpfs" and "MTP" both
// match; text shorter than three bytes never does.
bool mentionsMtp(std::string_view text)
{
    for (std::size_t at = 0; at + 3 <= text.size(); ++at) {
        const auto lower = [&](std::size_t offset) {
            const char character = text[at + offset];
            return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                        : character;
        };
        if (lower(0) == 'm' && lower(1) == 't' && lower(2) == 'p')
            return true;
    }
    return false;
}

// Whether the mount point holds path: the same folder, or one of its folders.
bool holds(std::string_view mountPoint, std::string_view path)
{
    // The root holds every absolute path; any other mount point holds path only when it ends there
    // or at a separator, so "/media/a" holds "/media/a/x" but not "/media/ab".
    if (mountPoint == "/")
        return !path.empty() && path.front() == '/';
    return path.substr(0, mountPoint.size()) == mountPoint
        && (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// Takes the next blank-separated field off the front of line, passing over runs of blanks. An
// empty result means the line is used up, which the loops below rely on to stop.
std::string_view nextField(std::string_view& line)
{
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

} // namespace

bool onPhoneStorage(std::string_view mountInfo, std::string_view path)
{
    // The desktop's own MTP folders (gvfs) sit under one FUSE mount for every remote place.
    if (path.find("/gvfs/mtp:") != std::string_view::npos
        || path.find("/gvfs/mtp%3A") != std::string_view::npos)
        return true;
    // Each line: id, parent, major:minor, root, mount point, options, optional fields, "-", type, source,
    // super options. The innermost mount holding path is the one that renames.
    std::size_t longest = 0;
    // Stays false when no line holds path, including an empty table.
    bool phone = false;
    while (!mountInfo.empty()) {
        // A last line without a newline is still read.
        const std::size_t end = mountInfo.find('\n');
        std::string_view line = mountInfo.substr(0, end);
        mountInfo.remove_prefix(end == std::string_view::npos ? mountInfo.size() : end + 1);
        // Passes over the id, parent, major:minor and root fields to reach the mount point.
        for (int skip = 0; skip < 4; ++skip)
            (void)nextField(line);
        const std::string mountPoint = unescaped(nextField(line));
        // A shorter mount point than one already met is ignored; an equal one is not, so for the
        // same mount point the later line decides.
        if (mountPoint.empty() || !holds(mountPoint, path) || mountPoint.size() < longest)
            continue;
        std::string_view field;
        // Passes over the options and the optional fields up to "-"; a line without "-" leaves
        // type and source empty, and that mount then counts as no phone.
        do
            field = nextField(line);
        while (!field.empty() && field != "-");
        const std::string_view type = nextField(line);
        const std::string_view source = nextField(line);
        longest = mountPoint.size();
        // Overwritten by each longer holding mount, so only the innermost one decides the answer.
        phone = mentionsMtp(type) || mentionsMtp(source);
    }
    return phone;
}

void FailureTally::count(FailureReason reason, std::string_view path)
{
    // Checked before the count grows, so only the first path of that reason is kept for the phone
    // check in writeTo.
    if (reason == FailureReason::CannotRename && counts_[static_cast<std::size_t>(reason)] == 0)
        cannotRenamePath_ = path;
    ++counts_[static_cast<std::size_t>(reason)];
}

void FailureTally::writeTo(MessageLog& log) const
{
    struct Told {
        FailureReason reason;
        std::string_view why;
    };
    // Only the reasons listed here get a line, in this order; any other count kept by the tally is
    // never written.
    static constexpr Told kTold[] = {
        { FailureReason::ReadOnly, "le support est en lecture seule." },
        { FailureReason::AccessRefused, "l'accès est refusé." },
        { FailureReason::NoSpace, "il ne reste plus de place sur le support." },
        { FailureReason::NameTooLong, "le nom est trop long pour ce système de fichiers." },
        { FailureReason::CannotRename, "ce système de fichiers ne permet pas de renommer." },
    };
    std::string line;
    for (const auto& told : kTold) {
        const std::uint64_t failed = count(told.reason);
        if (failed == 0)
            continue;
        std::string_view why = told.why;
        // The mount table is read only for CannotRename and only when it has failures, since the
        // loop skipped reasons with none.
        const std::string mountInfo
            = told.reason == FailureReason::CannotRename ? mountTable() : std::string();
        if (told.reason == FailureReason::CannotRename && onPhoneStorage(mountInfo, cannotRenamePath_))
            why = "la mémoire du téléphone ne permet pas de renommer depuis l'ordinateur.";
        line.assign("*** ");
        line.append(std::to_string(failed));
        // The singular wording is used only for exactly one failure.
        line.append(failed == 1 ? " renommage a échoué : " : " renommages ont échoué : ");
        line.append(why);
        log.appendLine(line);
    }
}

// Counts only the entries before end, each under its reason, and counts how many distinct causes
// each reason has, naming its first one.
std::vector<std::string> keptNameLines(const BatchPlan& plan, std::uint64_t end)
{
    constexpr std::size_t kReasons = 4;
    struct Count {
        std::uint64_t entries = 0;
        std::uint64_t causes = 0;
        std::uint32_t firstCause = std::numeric_limits<std::uint32_t>::max();
    };
    std::array<Count, kReasons> counts {};
    // Shared by all reasons, so a cause met under one reason is not counted again under another.
    std::vector<bool> seen(plan.causes.size(), false);
    for (const auto& left : plan.left) {
        // Stops at the first entry at or past end, so this relies on plan.left being in ascending
        // index order.
        if (left.index >= end)
            break;
        Count& count = counts[static_cast<std::size_t>(left.reason)];
        ++count.entries;
        if (count.firstCause == std::numeric_limits<std::uint32_t>::max())
            count.firstCause = left.cause;
        if (!seen[left.cause]) {
            seen[left.cause] = true;
            ++count.causes;
        }
    }

    std::vector<std::string> lines;
    for (std::size_t reason = 0; reason < kReasons; ++reason) {
        const Count& count = counts[reason];
        if (count.entries == 0)
            continue;
        std::string line = "*** " + std::to_string(count.entries)
            + (count.entries < 2 ? " fichier garde son nom : " : " fichiers gardent leur nom : ");
        // Safe to index here: a reason with entries always set its firstCause.
        const std::string& cause = plan.causes[count.firstCause];
        const std::string others
            = " et " + std::to_string(count.causes - 1) + (count.causes - 1 < 2 ? " autre" : " autres");
        // One cause is named; further ones are counted after it.
        const auto tell = [&](std::string_view one, std::string_view many, std::string_view named,
                              std::string_view endOne, std::string_view endMany) {
            // With two causes under NameTaken this builds "les nouveaux noms IMG_0005.tif et 1
            // autre sont déjà pris."
            line.append(count.causes < 2 ? one : many).append(named);
            if (count.causes >= 2)
                line.append(others);
            line.append(count.causes < 2 ? endOne : endMany);
        };
        switch (static_cast<StayReason>(reason)) {
        case StayReason::NameTaken:
            // Only the last name of the cause path is shown, not its folder.
            tell("le nouveau nom ", "les nouveaux noms ", nameOf(cause), " est déjà pris.",
                " sont déjà pris.");
            break;
        case StayReason::FolderMissing:
            tell("le dossier ", "les dossiers ", cause, " n'existe pas.", " n'existent pas.");
            break;
        case StayReason::OtherFileSystem:
            tell("le dossier ", "les dossiers ", cause, " est sur un autre système de fichiers.",
                " sont sur un autre système de fichiers.");
            break;
        case StayReason::NameTooLong:
            // This reason names no cause, whatever the plan recorded for it.
            line += count.entries < 2 ? "le nouveau nom est trop long pour le système de fichiers."
                                      : "les nouveaux noms sont trop longs pour le système de fichiers.";
            break;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace kalvisto
