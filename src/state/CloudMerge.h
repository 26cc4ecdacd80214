#pragma once

#include "services/BackendRows.h"
#include "state/CloudSnapshot.h"

#include <optional>

namespace sorvane::cloudmerge {

// The backend's rows with the device's own changes on top.
//
// `base` is what the listener's reference says the backend held (CloudMirror): the device's
// changes are what differs between it and `local`. The merge goes by id: a record the device
// added is added, one it removed is removed, one it changed replaces the backend's (a playlist
// field by field, its songs by id again) and outlives its removal there, and everything else
// is the backend's. The
// liked-songs playlists of both sides are one playlist, whatever their ids. Without a base
// (or a column of it) every local record and value counts as the device's change (a profile
// field left empty here excepted) and nothing as removed, so neither side loses a record.
//
// A record the backend holds in a form this version cannot decode (a foreign element with
// the same id) is still there: the device's copy is kept, not taken for removed.
//
// The streak: the listening days counted on the device continue the backend's run when they
// follow it (or overlap it), so a play made during an outage adds to the backend's streak
// rather than restarting it.
//
// Columns the backend holds in a form this version cannot read keep the device's values.

// The profile fields, the streak and the last listening day.
UserRow mergeUsers(const std::optional<UserRow> &base, const CloudSnapshot &local, const UserRow &remote);

// The four lists; a column the row lacks (missing or unreadable) stays absent, so the caller
// keeps its own list.
LibraryRow mergeLibrary(const std::optional<LibraryRow> &base, const CloudSnapshot &local, const LibraryRow &remote);

} // namespace sorvane::cloudmerge
