#pragma once
// Tutorials: scene-built sequences of stages that guide the player through
// the first steps, each shown once.
//
// TutorialBehaviour runs the active TutorialStages among its descendants one
// after the other and stores 1 under its prefsTag when it completes, so it
// never needs to start again. It may wait for another tutorial (depended:
// the key dependedTutorialId holds 1) or, in a chain (hyerarhycal), for its
// `previous` tutorial to be seen. Skip() ends a running tutorial as completed
// (the player's "skip" button).
//
// TutorialStageGUI dims the screen through the scene's TutorialCanvas, shows
// a stand-in of its highlighted control above the dimming, and shows its
// explanation popup. Every TutorialButton in the popup (completeButtonInPopup)
// or on the overlay completes the stage when clicked; those listeners are
// removed when the stage completes, so a later click on the same button does
// not complete a later stage. disablePopupButtons makes the other overlay
// buttons non-interactive, never one that completes the stage.
//
// A stand-in ("copy") of a highlighted control carries its name, its place and
// size on the screen, its colour and its first text; a click on it presses the
// control's own Button, and a TutorialButton on the control is carried over.
// It shows only while the control shows, and follows it on the screen.
//
// TutorialController is the page tutorial: one page after another, each with
// an optional "next" button, the device's back key off meanwhile. The back key
// comes back when the tutorial completes and also when it is interrupted (its
// object disabled or destroyed, a scene change), so the key is never lost.
//
// Limits: main thread only; a stand-in forwards clicks to a Button only (not
// a toggle or a slider); the active stages are gathered on creation and again
// when the tutorial starts.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Notification.h"
#include "platform/engine/Ref.h"

#include "platform/ui/Button.h"
#include "ui/GUIGroup.h"

namespace drivetown {

class TutorialBehaviour;

// Three notifications scene builders wire to a tutorial or a stage.
struct StageEvents {
    dt::Notification<> init;
    dt::Notification<> activate;
    dt::Notification<> complete;
};

// Click listeners a tutorial put on buttons, removed together.
class TutorialClicks {
public:
    void Add(dt::Button* button, dt::Notification<>::Callback callback);
    void Clear();
    int count() const { return static_cast<int>(listening_.size()); }

private:
    struct Listening {
        dt::Ref<dt::Button> button;
        dt::Notification<>::ListenerId id;
    };
    std::vector<Listening> listening_;
};

// Marker on a button that completes the current stage.
class TutorialButton : public dt::Component {
public:
    dt::Button* button() const;
};

// The dimming overlay the on-screen stages draw on.
class TutorialCanvas : public dt::Component {
public:
    dt::Ref<GUIGroup> overlay;

    void ShowTutorialUI(const std::vector<dt::GameObject*>& elements);
    void ShowTutorialUI(dt::GameObject* element);
    void HideTutorialUI();
    // Destroys every stand-in on the overlay.
    void ClearCanvas();
    dt::Transform* overlayTransform();

private:
    dt::Ref<dt::Transform> overlayTransform_;
};

class TutorialStage : public dt::Component {
public:
    StageEvents events;
    bool stopCar = false;
    bool stopPlayer = false;
    dt::Notification<> onActivate;
    dt::Notification<> onComplete;

    bool IsActive() const { return active_; }
    // The tutorial among its ancestors, found on creation; null without one.
    TutorialBehaviour* tutorial() const;

    void OnCreate() override;
    virtual void Activate();
    virtual void Complete();

private:
    bool active_ = false;
    mutable dt::Ref<dt::Component> tutorial_;
};

class TutorialStageGUI : public TutorialStage {
public:
    dt::Ref<dt::GameObject> highlightUI;
    dt::Ref<dt::GameObject> popupUI;
    bool hideCanvasOnComplete = true;
    bool completeButtonInPopup = false;
    bool disablePopupButtons = false;

    void Activate() override;
    void Complete() override;

    void OnDisable() override;

private:
    TutorialClicks clicks_;
};

class TutorialBehaviour : public dt::Component {
public:
    static constexpr int STAGE_UNDEFINED = -1;

    StageEvents events;
    std::string prefsTag = "tutorial";
    bool logStates = false;
    bool runOnStart = false;
    bool showAlways = false;
    bool depended = false;
    std::string dependedTutorialId;
    bool hyerarhycal = false;
    // The previous tutorial of the chain (kept weakly), or null.
    TutorialBehaviour* previous() const;
    void SetPrevious(TutorialBehaviour* tutorial);
    dt::Ref<TutorialCanvas> canvas;
    std::vector<dt::Ref<TutorialStage>> tutorialStages;

    bool IsActive() const { return active_; }
    bool IsViewed() const;
    void SetViewed(bool viewed);
    static bool IsTutorialViewed(const std::string& id);
    bool NeedToStart() const;
    TutorialStage* Current() const;
    int StagesCount() const { return static_cast<int>(tutorialStages.size()); }
    int currentStageIndex() const { return currentStageIndex_; }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    virtual void StartTutorial();
    virtual void CompleteTutorial();
    // Ends a running tutorial as completed: the current stage is closed
    // without moving on, then the tutorial completes.
    void Skip();

protected:
    void GatherStages();
    void GoToStage(int index);
    void StopListeningToStage();
    // The completion every tutorial shares: not active, stored, notified.
    void FinishTutorial();
    bool active_ = false;
    int currentStageIndex_ = STAGE_UNDEFINED;

private:
    void OnStageCompleted();
    dt::Ref<dt::Component> previous_;
    dt::Ref<TutorialStage> listened_;
    dt::Notification<>::ListenerId activateListener_ = 0;
    dt::Notification<>::ListenerId completeListener_ = 0;
};

class TutorialController : public TutorialBehaviour {
public:
    struct Stage {
        dt::Ref<dt::GameObject> nextStageButton;
        dt::Ref<dt::GameObject> stageUI;
    };
    std::vector<Stage> stages;
    int currentStage = 0;

    void StartTutorial() override;
    void CompleteTutorial() override {}
    void CompleteStage();

    void OnDisable() override;

private:
    void ShowStage(int index);
    void CompletePages();
    void RestoreBackKey();
    bool backKeyTaken_ = false;
    TutorialClicks clicks_;
};

}  // namespace drivetown
