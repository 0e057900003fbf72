// Online free ride in the city: packing settings, the mission, its screen.
#include "scenes/CityOnline.h"

#include <cstdint>
#include <string>
#include <vector>

#include "city/daynight/Sun.h"
#include "core/scenes/SceneLoader.h"
#include "core/scenes/SceneTransaction.h"
#include "core/text/ChatSanitizer.h"
#include "localization/LocalizableEntity.h"
#include "online/Matchmaker.h"
#include "online/car/NetworkTransform.h"
#include "online/car/NetworkUtility.h"
#include "online/modes/OnlineFreeRide.h"
#include "online/modes/OnlineFreeRideUI.h"
#include "platform/bitpack/PackingSettings.h"
#include "platform/engine/GameObject.h"
#include "platform/net/NetworkView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"
#include "scenes/CityLayers.h"
#include "scenes/SceneUi.h"
#include "ui/GUIGroup.h"

namespace drivetown {
// A named namespace: the unity build puts this file beside the other city builders.
namespace city_online {

using scene_ui::AddButton;
using scene_ui::AddText;
using scene_ui::Fill;
using scene_ui::Place;

// One above the mission panel's order of 3, so the online screen draws over it.
constexpr int kScreenOrder = 4;
// Rows are 38 apart and start at 380, so the eighth sits at 380 - 7 * 38 = 114, clear of the
// message field that ends at 60. A ninth would still fit at 76, a tenth would run into the field.
constexpr int kChatRows = 8;
// Scene views of the mission and of its screen (ids from scene data, 1..999).
constexpr std::int32_t kMissionViewId = 21;
// View ids must differ from one another and be the same for every player, since they pair up the
// objects across the network.
constexpr std::int32_t kScreenViewId = 22;
// The sun's view: the master's turn of the day, shown by every player.
constexpr std::int32_t kSunViewId = 30;
// The same size as the avatar box in a chat row, so the picture is shown there pixel for pixel at
// the reference size.
constexpr int kAvatarPixels = 32;
constexpr int kCityScene = 1;

dt::Text* Localized(dt::Text* text, const char* id) {
    text->gameObject()->AddComponent<Lexicor::TextLocalizableEntity>()->ID = id;
    return text;
}

// The blank label is there only to make AddButton create its "Label" child, which is then
// localized. Find is not checked, so that name must match.
dt::Button* LocalizedButton(dt::GameObject* object, const char* id, float size = 22.0f) {
    dt::Button* button = AddButton(object, " ", size);
    Localized(object->transform()->Find("Label")->gameObject()->GetComponent<dt::Text>(), id);
    return button;
}

// The text child fills the whole field, and the limit counts characters. No placeholder is set
// here; the server field adds its own.
dt::InputField* AddField(dt::GameObject* object, int limit) {
    object->AddComponent<dt::Image>()->color = scene_ui::kLight;
    auto* input = object->AddComponent<dt::InputField>();
    input->SetTextComponent(AddText(Fill("Text", object->transform()), "", 24.0f, scene_ui::kInk, false));
    input->SetCharacterLimit(limit);
    return input;
}

// Every player's avatar until pictures come from a service: a head and
// shoulders, light on a dark round.
dt::Sprite AvatarPlaceholder() {
    // The buffer starts at zero, so each pixel the loop skips stays fully transparent.
    std::vector<std::uint8_t> rgba(kAvatarPixels * kAvatarPixels * 4, 0);
    // The middle lies between pixels, at 15.5, which keeps the round symmetric. The corner pixel
    // has 15.5 squared twice, 480.5, above the limit of 240.25, and is skipped.
    const float c = (kAvatarPixels - 1) * 0.5f;
    for (int y = 0; y < kAvatarPixels; ++y)
        for (int x = 0; x < kAvatarPixels; ++x) {
            const float dx = static_cast<float>(x) - c, dy = static_cast<float>(y) - c;
            if (dx * dx + dy * dy > c * c) continue;
            // The head is a circle of radius 6 centred 5 rows before the middle; the shoulders are
            // the half of a radius 11 circle that lies before row offset 13. Pixel (15, 10) gives
            // 0.25 + 0.25 and is head; pixel (15, 20) gives 0.25 + 72.25, under 121, and is
            // shoulder. Row 17 between them stays dark.
            const float hy = dy + 5.0f, sy = dy - 13.0f;
            const bool figure = dx * dx + hy * hy < 36.0f || (sy < 0.0f && dx * dx + sy * sy < 121.0f);
            // Four bytes a pixel, row after row: pixel (15, 10) starts at (10 * 32 + 15) * 4 =
            // 1340.
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * kAvatarPixels + x) * 4)];
            p[0] = figure ? 220 : 70;
            p[1] = figure ? 225 : 80;
            p[2] = figure ? 235 : 100;
            p[3] = 255;
        }
    return dt::Sprite::FromTexture("online_avatar_placeholder",
                                   dt::UiTexture::Create(kAvatarPixels, kAvatarPixels, std::move(rgba)));
}

// The scene's avatars and the shared sun, online only.
void BuildNetworkParts() {
    dt::GameObject::Create("Network utility")->AddComponent<NetworkUtility>()->imagePlaceholder =
        AvatarPlaceholder();
    // The sun is searched for, not created, so it has to be in the scene before this runs. Without
    // one, neither the view nor the sharing component is added.
    if (Sun* sun = dt::GameObject::FindFirst<Sun>(true)) {
        sun->gameObject()->AddComponent<dt::NetworkView>(kSunViewId);
        sun->gameObject()->AddComponent<NetworkSun>();
    }
}

void BuildPacking() {
    // One range serves every packed float: 200 / 0.01 gives 20000 steps, which 15 bits can number.
    // Values beyond 100 either way do not fit, and small ones such as quaternion parts also keep
    // only two decimals.
    auto* settings = dt::GameObject::Create("Packing settings")->AddComponent<dt::PackingSettings>();
    // Quaternion parts, body speeds up to 100 m/s and wheel heights, at a centimetre.
    settings->floatQuantizers = {{-100.0f, 100.0f, 0.01f}};
}

// Builds the playing view, the chat window and the nickname dialog under one canvas, handing each
// piece to the screen component as it is made. The buttons are wired after that, and the parts are
// switched off at the end.
OnlineFreeRideUI* BuildScreen() {
    dt::Canvas* canvas = scene_ui::CreateCanvas("Online free ride screen", kScreenOrder);
    dt::GameObject* root = canvas->gameObject();
    root->AddComponent<dt::NetworkView>(kScreenViewId);
    auto* screen = root->AddComponent<OnlineFreeRideUI>();
    dt::Transform* r = root->transform();

    // While playing: the players label and the chat button.
    dt::GameObject* game = Fill("Online game", r);
    screen->gameUI = game->AddComponent<GUIGroup>();
    dt::Transform* g = game->transform();
    dt::GameObject* players = Place("Players label", g, 1160.0f, 400.0f, 100.0f, 40.0f);
    players->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    // The dash stands until the component on the panel writes to this label.
    players->AddComponent<NetworkPlayersText>()->label =
        AddText(Fill("Text", players->transform()), "-", 24.0f, scene_ui::kLight, true);

    // The chat button and its unread badge.
    dt::GameObject* open = Place("Open chat", g, 20.0f, 440.0f, 120.0f, 50.0f);
    dt::Button* openButton = LocalizedButton(open, "online_chat_open");
    // The badge hangs over the button's upper right corner: it reaches 144 on a button 120 wide,
    // and 64 on one 50 high.
    dt::GameObject* badge = Place("New messages", open->transform(), 100.0f, 34.0f, 44.0f, 30.0f);
    badge->AddComponent<dt::Image>()->color = dt::Vec4(0.85f, 0.2f, 0.2f, 1.0f);
    screen->newMessagesUI = badge->AddComponent<GUIGroup>();
    screen->newMessagesText = AddText(Fill("Count", badge->transform()), "0", 18.0f, scene_ui::kLight, true);

    // The chat window.
    dt::GameObject* chat = Place("Chat", r, 160.0f, 180.0f, 520.0f, 420.0f);
    chat->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    screen->chatUI = chat->AddComponent<GUIGroup>();
    dt::Transform* c = chat->transform();
    // This line crosses the fifth and sixth chat rows (228 to 264 and 190 to 226), so it should
    // show only while no messages do.
    dt::GameObject* empty = Place("Chat empty", c, 10.0f, 200.0f, 500.0f, 40.0f);
    screen->emptyChatUI = empty->AddComponent<GUIGroup>();
    Localized(AddText(Fill("Text", empty->transform()), "", 22.0f, scene_ui::kLight, true),
              "online_chat_empty");
    for (int i = 0; i < kChatRows; ++i) {
        dt::GameObject* row =
            Place("Chat row " + std::to_string(i), c, 10.0f, 380.0f - i * 38.0f, 500.0f, 36.0f);
        auto* holder = row->AddComponent<ChatMessageHolder>();
        holder->avatar =
            Place("Avatar", row->transform(), 0.0f, 2.0f, 32.0f, 32.0f)->AddComponent<dt::Image>();
        holder->name = AddText(Place("Name", row->transform(), 38.0f, 0.0f, 120.0f, 36.0f), "", 20.0f,
                               dt::Vec4(1.0f, 0.85f, 0.3f, 1.0f));
        holder->message = AddText(Place("Message", row->transform(), 164.0f, 0.0f, 336.0f, 36.0f), "", 20.0f);
        // Holders are added from the top row down, so index 0 is the highest row.
        screen->chatHolder.emplace_back(holder);
    }
    // The limit is the sanitizer's own constant, so the field and the sanitizer cannot disagree
    // about the longest message.
    screen->messageField = AddField(Place("Chat message field", c, 10.0f, 10.0f, 330.0f, 50.0f),
                                    static_cast<int>(ChatSanitizer::MESSAGE_MAX_LENGTH));
    // The screen keeps the send button, and no listener is added to it here, unlike the open and
    // close buttons.
    screen->chatButton =
        LocalizedButton(Place("Send chat", c, 350.0f, 10.0f, 80.0f, 50.0f), "online_chat_send");
    dt::Button* close =
        LocalizedButton(Place("Close chat", c, 440.0f, 10.0f, 70.0f, 50.0f), "online_chat_close");

    // The nickname dialog with the online settings, centred.
    dt::GameObject* dialog = Place("Nickname dialog", r, 390.0f, 220.0f, 500.0f, 300.0f);
    dialog->AddComponent<dt::Image>()->color = scene_ui::kPanel;
    auto* dialogGroup = dialog->AddComponent<GUIGroup>();
    // The same group is held by the screen and, as selfUI, by the dialog component, so either can
    // show or hide the dialog.
    screen->nicknameUI = dialogGroup;
    dt::Transform* d = dialog->transform();
    Localized(AddText(Place("Title", d, 10.0f, 240.0f, 480.0f, 44.0f), "", 28.0f, scene_ui::kLight, true),
              "online_nickname_title");
    auto* nickname = dialog->AddComponent<EnterNicknameDialog>();
    nickname->ui = screen;
    nickname->selfUI = dialogGroup;
    nickname->nicknameField = AddField(Place("Nickname field", d, 50.0f, 180.0f, 400.0f, 50.0f),
                                       EnterNicknameDialog::NICKNAME_LIMIT);
    Localized(AddText(Place("Server label", d, 50.0f, 120.0f, 110.0f, 50.0f), "", 22.0f, scene_ui::kLight),
              "online_server_label");
    dt::InputField* server =
        AddField(Place("Server field", d, 160.0f, 120.0f, 290.0f, 50.0f), EnterNicknameDialog::SERVER_LIMIT);
    dt::Text* serverHint =
        AddText(Fill("Hint", server->transform()), "", 20.0f, dt::Vec4(0.45f, 0.45f, 0.5f, 1.0f));
    // The hint covers the whole field; left as a ray target it could take the taps meant for the
    // input beneath it.
    serverHint->raycastTarget = false;
    server->SetPlaceholder(serverHint);
    nickname->serverField = server;
    nickname->serverPlaceholder = serverHint;
    dt::GameObject* invalid = Place("Server invalid", d, 10.0f, 76.0f, 480.0f, 36.0f);
    Localized(AddText(invalid, "", 20.0f, dt::Vec4(1.0f, 0.55f, 0.45f, 1.0f), true), "online_server_invalid");
    // A plain object without a group, so it is shown and hidden through SetActive.
    invalid->SetActive(false);
    nickname->serverInvalid = invalid;
    dt::Button* confirm = LocalizedButton(Place("Nickname confirm", d, 150.0f, 12.0f, 200.0f, 56.0f),
                                          "online_nickname_confirm", 24.0f);

    // The listeners hold references and test them on each click, so they do nothing once the
    // screen or the dialog is gone.
    const dt::Ref<OnlineFreeRideUI> ref(screen);
    openButton->onClick.AddListener([ref] {
        if (OnlineFreeRideUI* s = ref.get()) s->ShowChat();
    });
    close->onClick.AddListener([ref] {
        if (OnlineFreeRideUI* s = ref.get()) s->HideChat();
    });
    const dt::Ref<EnterNicknameDialog> dialogRef(nickname);
    confirm->onClick.AddListener([dialogRef] {
        if (EnterNicknameDialog* n = dialogRef.get()) n->EnterNickname();
    });
    // Each part starts hidden, online as well as offline. This comes after the wiring, so the
    // references above were taken while the objects were still active.
    chat->SetActive(false);
    badge->SetActive(false);
    dialog->SetActive(false);
    game->SetActive(false);
    // Offline the screen stays out of the way (and out of the taps).
    if (!SceneTransaction::Instance().Get<bool>(SceneTransaction::ONLINE_TAG, false)) root->SetActive(false);
    return screen;
}

// Starts free ride on the first frame when the run asked for it (--online).
class FreeRideAutostart : public dt::Component {
public:
    dt::Ref<OnlineFreeRide> mission;
    void OnStart() override {
        // The mission is resolved on the first frame, not when the scene is built. A mission that
        // is gone or already running is left alone, so free ride is not started twice.
        OnlineFreeRide* m = mission.get();
        if (!m || m->Started()) return;
        // The stored nickname stands: no dialog.
        if (auto* screen = dt::ComponentCast<OnlineMissionUI>(m->ui.get()))
            MissionUI::SetVisible(screen->nicknameUI, false);
        // Runs even when the mission's ui is of another kind; the cast above only decides whether
        // there is a dialog to hide.
        m->StartMission();
    }
};

void BuildMission(const CityLayout& city, OnlineFreeRideUI& screen) {
    dt::GameObject* object = dt::GameObject::Create("Online free ride");
    object->AddComponent<dt::NetworkView>(kMissionViewId);
    // Spawn points along the player's street, two lanes, ten metres apart.
    const dt::Quat yaw = dt::QuatFromEuler(dt::Vec3(0.0f, city.spawn.yawDegrees, 0.0f));
    // Forward and right are turned by the spawn's yaw, so the whole grid follows the street
    // whatever its direction.
    const dt::Vec3 forward = yaw * dt::Vec3(0.0f, 0.0f, 1.0f);
    const dt::Vec3 right = yaw * dt::Vec3(1.0f, 0.0f, 0.0f);
    std::vector<dt::Ref<dt::GameObject>> points;
    for (int i = 0; i < kFreeRideSpawnPoints; ++i) {
        dt::GameObject* p =
            dt::GameObject::Create("Free ride spawn " + std::to_string(i), object->transform());
        // The integer division puts two points in each row: 0 and 1 are 10 ahead, 2 and 3 are 20
        // ahead. Point 5 is 30 ahead on the right, at +1.8. Counting from 1 leaves the player's
        // own spawn spot free.
        const float along = 10.0f * static_cast<float>(i / 2 + 1);
        const float side = i % 2 == 0 ? -1.8f : 1.8f;
        // Raised by 0.3 so that the point lies above the spawn height.
        p->transform()->SetPosition(city.spawn.position + forward * along + right * side +
                                    dt::Vec3(0.0f, 0.3f, 0.0f));
        p->transform()->SetRotation(yaw);
        p->SetLayer(city_layers::kPickups);
        points.emplace_back(p);
    }
    auto* mission = object->AddComponent<OnlineFreeRide>();
    // The id is the matchmaker's own map name, taken from its constant so the two stay equal.
    mission->missionID = std::string(Matchmaker::FREE_RIDE_MAP);
    mission->showAlways = true;
    mission->startTimerAtStart = false;
    mission->spawn = points;
    mission->spawnTriggerMask = city_layers::Mask(city_layers::kCar);
    mission->ui = &screen;
    // The link goes both ways: the mission holds the screen, and the screen is told of the mission
    // once its fields are filled.
    screen.AttachMission(mission);
    if (SceneTransaction::Instance().Get<bool>(kOnlineStartTag, false))
        object->AddComponent<FreeRideAutostart>()->mission = mission;
    // Offline the mission and its spawn triggers stay out of the city.
    if (!SceneTransaction::Instance().Get<bool>(SceneTransaction::ONLINE_TAG, false))
        object->SetActive(false);
}

}  // namespace city_online

// Packing, screen and mission are built for every city load, and the last two switch themselves
// off when offline. The avatars and the shared sun are added only online. The screen comes first
// because the mission needs it.
void BuildCityOnline(const CityLayout& city) {
    city_online::BuildPacking();
    if (SceneTransaction::Instance().Get<bool>(SceneTransaction::ONLINE_TAG, false))
        city_online::BuildNetworkParts();
    OnlineFreeRideUI* screen = city_online::BuildScreen();
    city_online::BuildMission(city, *screen);
}

void StartOnlineFreeRide() {
    // The tag has to be set before the load, because the city reads it while it is being built;
    // set later, the screen and the mission would stay switched off. The separate start tag is not
    // touched here, so this call does not ask for the autostart.
    SceneTransaction::Instance().Put(SceneTransaction::ONLINE_TAG, true);
    QX::SceneLoader::LoadScene(city_online::kCityScene, true, true, dt::LoadMode::Single);
}

}  // namespace drivetown
