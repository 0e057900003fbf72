/*
 * Drives guided sequences in two forms: a tutorial that activates its stage components in turn,
 * and a controller that walks a plain list of pages. Both draw on a shared canvas, which builds
 * look-alike buttons over its dimming group and passes clicks on to the real controls. Progress
 * travels by notification: a click completes a stage, the stage's onComplete reaches the tutorial,
 * and the tutorial opens the next stage or records itself as viewed. Order matters throughout: a
 * finishing stage cleans the canvas and drops its listeners before it announces completion,
 * because that announcement may already set up the next stage.
 */
#include "ui/Tutorial.h"

#include <algorithm>

#include "localization/LocalizableEntity.h"
#include "platform/engine/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/BackButton.h"
#include "ui/GUIGroup.h"

namespace drivetown {

namespace {

// Keeps a stand-in of a highlighted control in step with the control: shown
// only while it shows, at its place on the screen, with its text. It sits on
// the stand-in's holder, which stays active so it can bring the stand-in back.
class TutorialStandIn : public dt::Component {
public:
    // All four references may go empty while the holder lives, since either object can be
    // destroyed first, so Follow() fetches and tests them on each call.
    dt::Ref<dt::GameObject> original;
    dt::Ref<dt::GameObject> copy;
    dt::Ref<dt::Text> originalText;
    dt::Ref<dt::Text> copyText;

    void OnLateFrame() override { Follow(); }

    void Follow() {
        dt::GameObject* from = original.get();
        dt::GameObject* to = copy.get();
        if (!to) return;
        const bool shows = from && from->activeInHierarchy();
        if (to->activeSelf() != shows) to->SetActive(shows);
        if (!shows) return;
        auto* source = from->GetComponent<dt::RectTransform>();
        auto* target = to->GetComponent<dt::RectTransform>();
        auto* overlay = to->transform()->parent()
                            ? to->transform()->parent()->gameObject()->GetComponent<dt::RectTransform>()
                            : nullptr;
        if (!source || !target || !overlay) return;
        // The overlay's units per screen point, so the stand-in covers the control exactly.
        const dt::UiRect overlayOnScreen = overlay->screenRect();
        const dt::UiRect overlayLocal = overlay->rect();
        const dt::UiRect onScreen = source->screenRect();
        // Both sizes are divisors below, so an overlay without an area on the screen leaves the
        // copy as it was.
        if (overlayOnScreen.width <= 0.0f || overlayOnScreen.height <= 0.0f) return;
        // For example, a control 200 points wide, under an overlay 1920 points wide on the screen
        // and 960 units wide locally, gets 200 * 960 / 1920 = 100 units.
        const dt::Vec2 size(onScreen.width * overlayLocal.width / overlayOnScreen.width,
                            onScreen.height * overlayLocal.height / overlayOnScreen.height);
        // The size delta equals the full size here because ShowTutorialUI() puts both anchors of
        // the copy on the same point.
        if (target->sizeDelta() != size) target->SetSizeDelta(size);
        // The centre is the right point to pass because the copy's pivot is set to its middle.
        target->SetScreenPosition(onScreen.center());
        const dt::Text* text = originalText.get();
        dt::Text* shown = copyText.get();
        if (text && shown && text->text() != shown->text()) shown->SetText(text->text());
    }
};

void ForEachButtonBelow(dt::Transform* root, const auto& visit) {
    if (!root) return;
    for (dt::Button* button : root->gameObject()->GetComponentsInChildren<dt::Button>(true))
        if (!button->gameObject()->isDestroying()) visit(button);
}

}  // namespace

// ---------------------------------------------------------------- clicks

void TutorialClicks::Add(dt::Button* button, dt::Notification<>::Callback callback) {
    if (!button) return;
    // The listener id is kept beside the button because RemoveListener() needs it; this way
    // Clear() takes off just these listeners and leaves others on the same button.
    listening_.push_back({dt::Ref<dt::Button>(button), button->onClick.AddListener(std::move(callback))});
}

// Buttons destroyed in the meantime are skipped. The list ends up empty, so calling this again, as
// Complete() followed by OnDisable() does, changes nothing.
void TutorialClicks::Clear() {
    for (const Listening& l : listening_)
        if (dt::Button* button = l.button.get()) button->onClick.RemoveListener(l.id);
    listening_.clear();
}

// Null when the marker sits on an object without a Button; callers have to check.
dt::Button* TutorialButton::button() const {
    return gameObject()->GetComponent<dt::Button>();
}

// ---------------------------------------------------------------- overlay

dt::Transform* TutorialCanvas::overlayTransform() {
    // Looked up on first use and kept; if the kept transform is gone, the next call asks the group
    // again.
    if (!overlayTransform_)
        if (GUIGroup* group = overlay.get()) overlayTransform_ = group->gameObject()->transform();
    return overlayTransform_.get();
}

void TutorialCanvas::ShowTutorialUI(const std::vector<dt::GameObject*>& elements) {
    dt::Transform* parent = overlayTransform();
    if (!parent) {
        dt::Log::Warning("Tutorial: the tutorial canvas has no overlay; nothing is highlighted");
        return;
    }
    for (dt::GameObject* element : elements) {
        if (!element) continue;
        // Holder and copy are siblings below the overlay. Were the follower on the copy itself,
        // switching the copy off would also stop the late-frame calls that have to switch it on
        // again.
        dt::GameObject* holder = dt::CreateUiObject("Highlight " + element->name(), parent);
        dt::GameObject* copy = dt::CreateUiObject(element->name(), parent);
        auto* rect = copy->GetComponent<dt::RectTransform>();
        rect->SetAnchors(dt::Vec2(0.5f), dt::Vec2(0.5f));
        rect->SetPivot(dt::Vec2(0.5f));
        const dt::Image* look = element->GetComponent<dt::Image>();
        // A control without an Image gets a translucent white plate, so its place is still marked.
        copy->AddComponent<dt::Image>()->color = look ? look->color : dt::Vec4(1.0f, 1.0f, 1.0f, 0.3f);
        auto* standIn = holder->AddComponent<TutorialStandIn>();
        standIn->original = element;
        standIn->copy = copy;
        if (dt::Text* text = element->GetComponentInChildren<dt::Text>(true)) {
            dt::GameObject* label = dt::CreateUiObject("Label", copy->transform());
            auto* labelRect = label->GetComponent<dt::RectTransform>();
            // Anchors from corner to corner with a zero size delta stretch the label over the
            // whole copy, whatever size Follow() gives it.
            labelRect->SetAnchors(dt::Vec2(0.0f), dt::Vec2(1.0f));
            labelRect->SetSizeDelta(dt::Vec2(0.0f));
            auto* shown = label->AddComponent<dt::Text>(text->text());
            shown->fontSize = text->fontSize;
            shown->color = text->color;
            shown->alignment = text->alignment;
            // The label must not catch the pointer, or it would lie between the player and the
            // copy's button.
            shown->raycastTarget = false;
            // The same text id, so the stand-in reads in the player's language as the control does.
            if (const auto* id = text->gameObject()->GetComponent<Lexicor::TextLocalizableEntity>())
                label->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id->ID;
            standIn->originalText = text;
            standIn->copyText = shown;
        }
        auto* button = copy->AddComponent<dt::Button>();
        // The click handler holds a reference instead of the raw pointer, so a click after the
        // control was destroyed does nothing.
        const dt::Ref<dt::GameObject> original(element);
        button->onClick.AddListener([original] {
            if (dt::GameObject* o = original.get())
                if (dt::Button* own = o->GetComponent<dt::Button>()) own->Press();
        });
        // Stages look for this marker below the overlay, and the controller accepts a marked
        // button even while it is hidden.
        if (element->GetComponent<TutorialButton>()) copy->AddComponent<TutorialButton>();
        // Places the copy and sets its visibility at once. Waiting for the late frame would show
        // it unplaced, and TutorialController::ShowStage() checks right after this call whether
        // the button is active.
        standIn->Follow();
    }
    if (GUIGroup* group = overlay.get(); group && !group->IsShown()) group->Show();
}

void TutorialCanvas::ShowTutorialUI(dt::GameObject* element) {
    ShowTutorialUI(std::vector<dt::GameObject*>{element});
}

// Uses the stored transform without looking it up, so nothing is removed until overlayTransform()
// has been called once. Every child of the overlay goes, whoever put it there.
void TutorialCanvas::ClearCanvas() {
    dt::Transform* parent = overlayTransform_.get();
    if (!parent) return;
    // Counting upwards relies on Destroy() leaving the children in the list for now; the
    // isDestroying() checks elsewhere filter them out until they are gone.
    for (int i = 0; i < parent->childCount(); ++i) dt::GameObject::Destroy(parent->GetChild(i)->gameObject());
}

void TutorialCanvas::HideTutorialUI() {
    ClearCanvas();
    if (GUIGroup* group = overlay.get()) group->Hide();
}

// ---------------------------------------------------------------- stages

TutorialBehaviour* TutorialStage::tutorial() const {
    // A stage made under its tutorial after its own creation finds it on first use.
    if (!tutorial_) tutorial_ = gameObject()->GetComponentInParent<TutorialBehaviour>(true);
    // The reference is typed as a plain Component because the header has only forward-declared
    // TutorialBehaviour at that point. Both assignments store a TutorialBehaviour, which is what
    // makes this cast valid.
    return static_cast<TutorialBehaviour*>(tutorial_.get());
}

void TutorialStage::OnCreate() {
    tutorial_ = gameObject()->GetComponentInParent<TutorialBehaviour>(true);
    events.init.Invoke();
}

// Listeners of both notifications run while IsActive() is still false; the flag goes up last.
void TutorialStage::Activate() {
    events.activate.Invoke();
    if (const TutorialBehaviour* t = tutorial(); t && t->logStates)
        dt::Log::Info("Activate stage " + gameObject()->name());
    onActivate.Invoke();
    active_ = true;
}

void TutorialStage::Complete() {
    events.complete.Invoke();
    if (const TutorialBehaviour* t = tutorial(); t && t->logStates)
        dt::Log::Info("Complete stage " + gameObject()->name());
    // Cleared before onComplete, because that notification can activate the next stage before it
    // returns; this stage must already count as finished by then.
    active_ = false;
    onComplete.Invoke();
}

// The base call announces the activation first, then the highlight, popup and click listeners are
// set up. Without a tutorial or canvas the popup part still works.
void TutorialStageGUI::Activate() {
    TutorialStage::Activate();
    TutorialBehaviour* owner = tutorial();
    TutorialCanvas* canvas = owner ? owner->canvas.get() : nullptr;
    if (canvas) {
        if (dt::GameObject* highlight = highlightUI.get()) {
            highlight->SetActive(true);
            canvas->ShowTutorialUI(highlight);
        } else if (GUIGroup* group = canvas->overlay.get()) {
            group->Show();
        }
    }
    if (dt::GameObject* popup = popupUI.get()) popup->SetActive(true);

    dt::GameObject* popup = popupUI.get();
    // Picks the one place searched for completing buttons: the popup or the overlay. If the chosen
    // one is missing, no button completes the stage and Complete() must be called from elsewhere.
    dt::Transform* area = completeButtonInPopup ? (popup ? popup->transform() : nullptr)
                                                : (canvas ? canvas->overlayTransform() : nullptr);
    // A stage activated a second time would otherwise complete through two listeners on one
    // button.
    clicks_.Clear();
    std::vector<dt::Button*> completing;
    if (area)
        for (TutorialButton* marker : area->gameObject()->GetComponentsInChildren<TutorialButton>(true)) {
            dt::Button* button = marker->button();
            if (!button || marker->gameObject()->isDestroying()) continue;
            completing.push_back(button);
            const dt::Ref<TutorialStageGUI> self(this);
            clicks_.Add(button, [self] {
                if (TutorialStageGUI* stage = self.get(); stage && stage->IsActive()) stage->Complete();
            });
        }
    if (disablePopupButtons && canvas)
        ForEachButtonBelow(canvas->overlayTransform(), [&](dt::Button* button) {
            // The way on must stay open: a button that completes the stage keeps working.
            if (std::find(completing.begin(), completing.end(), button) == completing.end())
                button->interactable = false;
        });
}

// All cleanup comes before the base call. That call raises onComplete, which can activate the next
// stage on the same canvas; clearing afterwards would wipe out what that stage has just drawn.
void TutorialStageGUI::Complete() {
    // Stops the stage's buttons first, so a click on one later completes nothing.
    clicks_.Clear();
    const TutorialBehaviour* owner = tutorial();
    if (TutorialCanvas* canvas = owner ? owner->canvas.get() : nullptr) {
        if (hideCanvasOnComplete)
            canvas->HideTutorialUI();
        else
            canvas->ClearCanvas();
    }
    if (dt::GameObject* popup = popupUI.get()) popup->SetActive(false);
    TutorialStage::Complete();
}

void TutorialStageGUI::OnDisable() {
    // A stage switched off halfway leaves no listeners behind on buttons that outlive it.
    clicks_.Clear();
}

// ---------------------------------------------------------------- tutorial

bool TutorialBehaviour::IsViewed() const {
    // A key that was never stored reads as 0, and only exactly 1 counts as seen.
    return dt::Prefs::GetInt(prefsTag, 0) == 1;
}

void TutorialBehaviour::SetViewed(bool viewed) {
    dt::Prefs::SetInt(prefsTag, viewed ? 1 : 0);
}

bool TutorialBehaviour::IsTutorialViewed(const std::string& id) {
    return dt::Prefs::GetInt(id, 0) == 1;
}

TutorialBehaviour* TutorialBehaviour::previous() const {
    // SetPrevious() is the one place that fills this reference, and it accepts only a
    // TutorialBehaviour, so the cast holds.
    return static_cast<TutorialBehaviour*>(previous_.get());
}

void TutorialBehaviour::SetPrevious(TutorialBehaviour* tutorial) {
    previous_ = tutorial;
}

// All conditions must hold. A chained tutorial without a previous one does not start, and one that
// is both chained and dependent needs its predecessor and the other key seen.
bool TutorialBehaviour::NeedToStart() const {
    if (IsViewed()) return false;
    if (hyerarhycal) {
        const TutorialBehaviour* before = previous();
        if (!before || !before->IsViewed()) return false;
    }
    return !depended || IsTutorialViewed(dependedTutorialId);
}

// Null before the start, when the index is -1, for an index past the end, and when the stage at
// that index was destroyed.
TutorialStage* TutorialBehaviour::Current() const {
    if (currentStageIndex_ < 0 || currentStageIndex_ >= StagesCount()) return nullptr;
    return tutorialStages[static_cast<std::size_t>(currentStageIndex_)].get();
}

void TutorialBehaviour::OnCreate() {
    // A canvas assigned beforehand is kept; the scene is searched only if there is none.
    if (!canvas) canvas = dt::GameObject::FindFirst<TutorialCanvas>(true);
    GatherStages();
    events.init.Invoke();
}

void TutorialBehaviour::OnStart() {
    // The conditions are checked here, not in StartTutorial(), so a direct call to StartTutorial()
    // runs the tutorial even if it was already seen.
    if (runOnStart && NeedToStart()) StartTutorial();
}

void TutorialBehaviour::OnDestroy() {
    StopListeningToStage();
}

void TutorialBehaviour::GatherStages() {
    tutorialStages.clear();
    for (TutorialStage* stage : gameObject()->GetComponentsInChildren<TutorialStage>(false))
        tutorialStages.emplace_back(stage);
}

void TutorialBehaviour::StartTutorial() {
    // Again at the start: stages added after the tutorial was created run too.
    GatherStages();
    active_ = true;
    events.activate.Invoke();
    // With no stages nothing would ever report completion, so the tutorial goes straight to
    // CompleteTutorial().
    if (tutorialStages.empty()) {
        CompleteTutorial();
        return;
    }
    GoToStage(0);
}

// Listens to one stage at a time. The listeners are in place before Activate(), so a completion
// raised during activation is heard too.
void TutorialBehaviour::GoToStage(int index) {
    StopListeningToStage();
    currentStageIndex_ = index;
    TutorialStage* stage = Current();
    if (!stage) return;
    listened_ = stage;
    activateListener_ = stage->onActivate.AddListener([] {});
    const dt::Ref<TutorialBehaviour> self(this);
    completeListener_ = stage->onComplete.AddListener([self] {
        if (TutorialBehaviour* t = self.get()) t->OnStageCompleted();
    });
    stage->Activate();
}

// Emptying the reference makes repeated calls harmless, which the callers rely on:
// OnStageCompleted() stops listening and GoToStage() then does so again.
void TutorialBehaviour::StopListeningToStage() {
    if (TutorialStage* stage = listened_.get()) {
        stage->onActivate.RemoveListener(activateListener_);
        stage->onComplete.RemoveListener(completeListener_);
    }
    listened_ = nullptr;
}

void TutorialBehaviour::OnStageCompleted() {
    StopListeningToStage();
    // With three stages, completing index 1 gives 2 < 3 and opens index 2; completing index 2
    // gives 3 < 3, which is false, and ends the tutorial.
    if (currentStageIndex_ + 1 < StagesCount())
        GoToStage(currentStageIndex_ + 1);
    else
        CompleteTutorial();
}

// Kept apart from FinishTutorial() so it can be overridden. TutorialController makes it empty: its
// base start may find no stage components and call this, which would otherwise mark the tutorial
// as seen before its first page.
void TutorialBehaviour::CompleteTutorial() {
    FinishTutorial();
}

// The state is stored before the notification, so a listener that asks whether a dependent
// tutorial may start already sees this one as viewed.
void TutorialBehaviour::FinishTutorial() {
    active_ = false;
    SetViewed(true);
    events.complete.Invoke();
}

void TutorialBehaviour::Skip() {
    if (!active_) return;
    // Fetched before StopListeningToStage(), which empties the reference. Listening has to stop
    // before the stage completes, or its onComplete would open the next stage instead of ending
    // the tutorial.
    TutorialStage* stage = listened_.get();
    StopListeningToStage();
    if (stage && stage->IsActive()) stage->Complete();
    CompleteTutorial();
}

// ---------------------------------------------------------------- pages

void TutorialController::StartTutorial() {
    TutorialBehaviour::StartTutorial();
    active_ = true;
    currentStage = 0;
    // Taken before the first page is shown: with an empty page list ShowStage() completes at once,
    // and RestoreBackKey() gives the key back only if it was recorded as taken.
    BackButton::IsActive = false;
    backKeyTaken_ = true;
    ShowStage(currentStage);
}

// An index outside the list means the pages are over, so running past the last page is the normal
// way to finish.
void TutorialController::ShowStage(int index) {
    if (index < 0 || index >= static_cast<int>(stages.size())) {
        CompletePages();
        return;
    }
    const Stage& stage = stages[static_cast<std::size_t>(index)];
    TutorialCanvas* overlay = canvas.get();
    clicks_.Clear();
    if (overlay) {
        overlay->ClearCanvas();
        if (dt::GameObject* next = stage.nextStageButton.get()) {
            overlay->ShowTutorialUI(next);
            const dt::Ref<TutorialController> self(this);
            ForEachButtonBelow(overlay->overlayTransform(), [&](dt::Button* button) {
                if (!button->gameObject()->activeInHierarchy() &&
                    !button->gameObject()->GetComponent<TutorialButton>())
                    return;
                clicks_.Add(button, [self] {
                    if (TutorialController* c = self.get(); c && c->IsActive()) c->CompleteStage();
                });
            });
        } else if (GUIGroup* group = overlay->overlay.get()) {
            // A page without a next button gets no click listener; it moves on when other code
            // calls CompleteStage().
            group->Show();
        }
    }
    if (dt::GameObject* page = stage.stageUI.get()) page->SetActive(true);
}

// With two pages, completing page 0 shows page 1, and completing page 1 raises currentStage to 2,
// which ShowStage() treats as the end. The range check is there because currentStage is public.
void TutorialController::CompleteStage() {
    if (currentStage >= 0 && currentStage < static_cast<int>(stages.size()))
        if (dt::GameObject* page = stages[static_cast<std::size_t>(currentStage)].stageUI.get())
            page->SetActive(false);
    ++currentStage;
    ShowStage(currentStage);
}

void TutorialController::CompletePages() {
    clicks_.Clear();
    FinishTutorial();
    if (TutorialCanvas* overlay = canvas.get()) overlay->HideTutorialUI();
    RestoreBackKey();
}

// Acts only if this controller took the key, so disabling one that never started does not switch
// on a key that something else turned off.
void TutorialController::RestoreBackKey() {
    if (!backKeyTaken_) return;
    backKeyTaken_ = false;
    BackButton::IsActive = true;
}

void TutorialController::OnDisable() {
    // Interrupted (its object switched off, destroyed, a scene change): the back key must come back.
    clicks_.Clear();
    RestoreBackKey();
}

}  // namespace drivetown
