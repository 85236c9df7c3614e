#pragma once

#include "gui/studio/db_sync_queue.h"
#include "gui/studio/navigator.h"
#include "gui/studio/project_holds.h"
#include "gui/studio/project_lifecycle.h"
#include "gui/studio/recorded_notes.h"
#include "gui/studio/session_controller.h"
#include "gui/studio/source_document.h"

#include <string>
#include <utility>
#include <vector>

namespace tarvelin::test {

/// The collaborators that follow a change to the projects the window has open, wired as the window wires them.
/// Compiles run for real; `sync` stands in for the store's sync. Notes are kept in `seen_notes`.
struct OpenProjects {
    explicit OpenProjects(StoreSync sync)
        : state(GuiSettings{}),
          compiles(state, holds),
          syncs(state, std::move(sync)),
          session(state, [] { return std::nullopt; }),
          navigator(state, document, compiles, session, holds),
          lifecycle(state, navigator, compiles, syncs, document, session, 0) {}

    StudioState state;
    NoProjectHolds holds;
    /// Another program's change is taken at once: the tests write a file and reload it in the same tick.
    SourceDocument document{now_millis, Settling{0, 0}};
    CompileScheduler compiles;
    DbSyncQueue syncs;
    SessionController session;
    Navigator navigator;
    ProjectLifecycle lifecycle;
    std::vector<std::string> seen_notes;
    RecordedNotes notes{seen_notes};
};

} // namespace tarvelin::test
