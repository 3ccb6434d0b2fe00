// SPDX-License-Identifier: MIT
#include "PositionFilePolicy.h"

#include "FileFacts.h"

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <sys/stat.h>
#endif

namespace {

/// The folder in words when someone besides the user can change it, for "is in ...".
[[maybe_unused]] std::optional<std::string> sharedFolder(const std::string& folder) {
    const OtherWriters w = otherWritersOf(folder);
    switch (w.who) {
    case OtherWriters::nobody:
        return std::nullopt;
    case OtherWriters::everyone:
        return "a folder that every user can write";
    case OtherWriters::group:
        return "a folder that the group " + w.name + " can write";
    case OtherWriters::owner:
        return "a folder that belongs to " + w.name;
    case OtherWriters::accessList:
        return "a folder whose access list lets other users write";
    case OtherWriters::unknown:
        break;
    }
    return "a folder that could not be checked for other users' access";
}

void makeFolders(const std::string& folder) {
#ifdef _WIN32
    std::error_code ec;
    std::filesystem::create_directories(nativePath(folder), ec);
#else
    // Each folder made here is the user's alone, as configuration folders are meant to be.
    for (std::size_t end = 1; end <= folder.size(); ++end)
        if (end == folder.size() || folder[end] == '/')
            ::mkdir(folder.substr(0, end).c_str(), 0700);
#endif
}

/// Whether the file a link at `path` leads to can be replaced: its folder takes a new file.
bool linkEndCanBeReplaced(const std::string& path) {
    if (lookAt(path).kind != EntryKind::link)
        return true;
    const std::optional<std::string> end = resolvedPath(path);
    return end && canCreateFileIn(folderOf(*end));
}

/// Whether others can change the program's folder, in words as sharedFolder's.
std::optional<std::string> sharedFolderOfProgram(const std::string& folder) {
#ifdef _WIN32
    // A folder made anywhere under a drive's root lets every signed-in user write it, by the
    // root's inherited access list; that is where a portable program is unpacked, and it says
    // nothing against the file. No link is followed there (unsafeToSave), and the file is
    // replaced by a rename, so what others put in the folder never receives the place.
    (void)folder;
    return std::nullopt;
#else
    return sharedFolder(folder);
#endif
}

} // namespace

std::optional<std::string> unsafeToSave(const std::string& path) {
#ifdef _WIN32
    // Links are not followed here at all: whoever can write the folder, or the folder a link
    // leads to, could turn the link onto another file, and Windows tells no owner that would
    // rule them out. The rename then replaces the entry, never the file it names.
    const EntryFacts entry = lookAt(path);
    switch (entry.kind) {
    case EntryKind::none:
        return std::nullopt;
    case EntryKind::link:
        return entry.junction ? "is a junction" : "is a link";
    case EntryKind::file:
        if (!entry.writableByOwner)
            return "is read-only";
        return std::nullopt;
    default:
        return "is no plain file";
    }
#else
    std::string at = path;
    for (int hop = 0;; ++hop) {
        const bool viaLink = hop > 0;
        const EntryFacts entry = lookAt(at);
        const std::string folder = folderOf(at);
        if (entry.kind == EntryKind::none) {
            if (viaLink)
                return "is a link that leads nowhere";
            return std::nullopt; // created anew
        }
        if (entry.kind == EntryKind::link) {
            // A link another user can make or change, or put in place of the user's own, leads
            // wherever they like.
            if (!entry.ownedByUser)
                return viaLink ? "links through another user's link" : "is another user's link";
            if (const auto shared = sharedFolder(folder))
                return (viaLink ? "links through a link in " : "is a link in ") + *shared;
            if (hop == kLinkHopLimit)
                return "is a link that leads nowhere";
            const std::optional<std::string> text = linkText(at);
            if (!text)
                return "is a link that leads nowhere";
            at = joinPath(folder, *text);
            continue;
        }
        if (entry.kind != EntryKind::file)
            return viaLink ? "links to no plain file" : "is no plain file";
        if (!entry.ownedByUser)
            return viaLink ? "links to a file of another user" : "belongs to another user";
        if (!entry.writableByOwner)
            return viaLink ? "links to a read-only file" : "is read-only";
        // A plain file is replaced by a rename, which never writes into what an entry leads to;
        // the file at the end of a link must stay put until then, so no one else may change its
        // folder.
        if (viaLink) {
            if (const auto shared = sharedFolder(folder))
                return "links to a file in " + *shared;
        }
        return std::nullopt;
    }
#endif
}

SaveResult writePositionFile(const std::string& path, float top, float left) {
    return replaceFile(path, formatPositionFile(top, left),
                       [](const std::string& at) -> std::optional<std::string> {
                           if (const auto unsafe = unsafeToSave(at))
                               return "the file " + *unsafe;
                           return std::nullopt;
                       });
}

namespace {

PositionFileChoice choose(const std::string& programDir, const std::string& configDir,
                          bool installed) {
    PositionFileChoice choice;
    choice.besidePath = joinPath(programDir, kPositionFileName);
    if (configDir.empty()) {
        choice.path = choice.besidePath;
        return choice;
    }
    // An unwritable program folder is the normal case for an installed program: nothing to say.
    // One that others can change, or a file there that must not be replaced, is worth a word,
    // since the user may have put it there on purpose.
    if (!installed && canCreateFileIn(programDir)) {
        if (const auto shared = sharedFolderOfProgram(programDir))
            choice.whyNotBeside = "is in " + *shared;
        else if (const auto unsafe = unsafeToSave(choice.besidePath))
            choice.whyNotBeside = *unsafe;
        else if (!linkEndCanBeReplaced(choice.besidePath))
            choice.whyNotBeside = "links to a file in a read-only folder";
        else {
            choice.path = choice.besidePath;
            return choice;
        }
    }

    makeFolders(configDir);
    choice.path = joinPath(configDir, kPositionFileName);
    // A place left beside the program is carried over once, but only from a folder the panel
    // would save in, and only a plain file standing there: in a folder others can change, the
    // file may be anything by the time it is opened.
    if (lookAt(choice.path).kind == EntryKind::none && !sharedFolderOfProgram(programDir)) {
        const SavedPosition old = readPlainPositionFile(choice.besidePath);
        if (old.top && old.left)
            writePositionFile(choice.path, *old.top, *old.left);
    }
    return choice;
}

} // namespace

PositionFileChoice choosePositionFile(const std::string& programDir, const std::string& configDir,
                                      bool installed) {
    PositionFileChoice choice = choose(programDir, configDir, installed);
    // What a save cut off at the last run left beside the file is of no use to anyone.
    removeLeftoverSaves(choice.path);
    return choice;
}
