#pragma once
// Commits the installed preferences store at the end of every frame, so that a
// frame's writes reach the file together (a kill loses at most one frame).
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefsStore.h"

namespace dt {

class PrefsFrameCommit final : public EngineSystem {
public:
    PrefsFrameCommit() : EngineSystem(SystemSlot::Prefs) {}
    void OnEndOfFrame() override { Prefs::Commit(); }
};

}  // namespace dt
