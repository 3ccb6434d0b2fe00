// SPDX-License-Identifier: MIT
#pragma once

// What the file system says about a path: what stands there, whose it is, who else may change a
// folder. Facts only; what to make of them is decided by the callers. Paths are UTF-8.

#include <optional>
#include <string>

#ifdef _WIN32
#include <filesystem>

/// A UTF-8 path as Windows takes it, for its wide-character file calls.
std::filesystem::path nativePath(const std::string& utf8);
#endif

/// What stands at a path, links not followed.
enum class EntryKind { none, file, folder, link, other };

struct EntryFacts {
    EntryKind kind = EntryKind::none;
    bool junction = false;        ///< Windows: the link is a junction, one onto a folder
    bool ownedByUser = false;     ///< owned by the user the program runs as
    bool writableByOwner = false; ///< the owner's write permission
};

/// The entry at `path` itself: a link is described as a link, not as what it leads to.
EntryFacts lookAt(const std::string& path);

/// Who besides the user, and the administrator who can change anything anyway, can create,
/// remove or rename entries in a folder.
struct OtherWriters {
    enum Who {
        nobody,
        everyone,   ///< the folder is writable by all (sticky or not)
        group,      ///< a group with members besides the user can write it; `name` is the group
        owner,      ///< it belongs to another user, who can always change it; `name` is that user
        accessList, ///< an access list may give it to further users or groups
        unknown,    ///< the folder cannot be examined
    };
    Who who = unknown;
    std::string name;
};

/// Who else can change what `folder` holds. A folder writable by its group counts as shared
/// unless that group has no member but the user (a private group, as made for each user).
OtherWriters otherWritersOf(const std::string& folder);

/// Where a link points, as written in it (possibly relative to the link's folder).
std::optional<std::string> linkText(const std::string& path);

/// How many links in a row are followed before the chain counts as leading nowhere.
inline constexpr int kLinkHopLimit = 8;

/// `path` with every link in it resolved, folders included; nothing when something on the way
/// is missing or the links go round.
std::optional<std::string> resolvedPath(const std::string& path);

/// Whether a file can really be created in `folder`: tried, since permission bits say nothing
/// for root, for a read-only mount or on Windows. The trial leaves nothing behind.
bool canCreateFileIn(const std::string& folder);

/// The folder part of `path` ("." when there is none).
std::string folderOf(const std::string& path);

/// `name` in `folder`, with one separator between them whatever `folder` ends with; a relative
/// `name` read from a link is taken from that link's folder, an absolute one stands alone.
std::string joinPath(const std::string& folder, const std::string& name);
