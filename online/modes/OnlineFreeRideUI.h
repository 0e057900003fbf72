#pragma once
// The free-ride screen: the chat, the players label and the nickname dialog.
//
// Chat: "Chat"(text, sender's actor number) goes to everyone via the server
// through the screen's scene view; the sender sees its own message when it
// comes back. A received call is dropped when its sender is unknown, names
// another actor than the one who sent it, is hard-rejected (missing, over
// 1024 characters, mostly noise) or cleans to nothing; then flood control per
// sender (unscaled time): at most 5 accepted in any 10 s, at least 0.8 s
// apart, no repeat of the same text within 5 s; each refusal is a violation,
// and three violations each within 10 s of the previous mute the sender for
// 60 s on this client. The list keeps the last 50 messages; the rows show the
// newest ones in order; the unread badge counts to 100 and reads "99+" from
// there. Nicknames and texts are shown through ChatSanitizer with rich text off;
// a row's avatar comes from the scene's NetworkUtility (else the panel's
// placeholder).
//
// Limits: main thread only; the chat lives with the screen and is not shared.
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "missions/OnlineMissionUI.h"
#include "online/PlayerHolder.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/net/NetworkView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "ui/GUIGroup.h"

namespace drivetown {

class ChatMessageHolder : public dt::Component {
public:
    dt::Ref<dt::Image> avatar;
    dt::Ref<dt::Text> name;
    dt::Ref<dt::Text> message;
    void OnCreate() override;
};

struct SenderChatState {
    std::deque<double> messageTimes;
    std::string lastMessage;
    double lastMessageTime = -std::numeric_limits<double>::infinity();
    double lastAcceptedTime = -std::numeric_limits<double>::infinity();
    double lastViolationTime = -std::numeric_limits<double>::infinity();
    double mutedUntil = 0.0;
    int violations = 0;
};

struct ChatMessage {
    std::string nickname;  // the sender's, as it was when the message came
    std::int32_t actor = 0;
    std::string text;
};

class OnlineFreeRideUI : public OnlineMissionUI {
public:
    static constexpr std::size_t MAX_MESSAGES = 50;
    static constexpr int MAX_NEW_MESSAGES = 100;
    static constexpr double FLOOD_WINDOW = 10.0;
    static constexpr std::size_t FLOOD_MESSAGES = 5;
    static constexpr double MIN_INTERVAL = 0.8;
    static constexpr double REPEAT_WINDOW = 5.0;
    static constexpr int MUTE_VIOLATIONS = 3;
    static constexpr double MUTE_SECONDS = 60.0;
    static constexpr float SEND_COOLDOWN = 1.0f;

    dt::Ref<GUIGroup> chatUI, newMessagesUI, emptyChatUI;
    dt::Ref<dt::Text> newMessagesText;
    dt::Ref<dt::Button> chatButton;
    dt::Ref<dt::InputField> messageField;
    std::vector<dt::Ref<ChatMessageHolder>> chatHolder;
    std::deque<ChatMessage> chatMessages;
    std::map<std::int32_t, SenderChatState> senderChatStates;
    int newMessages = 0;
    // The clock of flood control (unscaled seconds); tests give their own.
    std::function<double()> clock;

    void OnCreate() override;
    void OnDisable() override;
    void OnStartMission() override;

    void SendChatMessage();
    void ShowChat();
    void HideChat();
    void Chat(const std::string& message, std::int32_t playerId, const dt::NetMessageInfo& info);
    bool CanAcceptMessage(std::int32_t senderId, const std::string& message);
    void RegisterViolation(SenderChatState& state, double now);
    void UpdateChat();
    void UpdateNewMessagesUI();
    // Forgets the messages and the flood-control states.
    void ClearChat();

    dt::NetworkView* view() const { return view_.get(); }

private:
    double Now() const;
    // The room's player of that actor number; nullptr once gone.
    const dt::NetPlayer* Sender(std::int32_t actor) const;
    dt::Routine EnableSendLater();

    dt::Ref<dt::NetworkView> view_;
    dt::RoutineHandle sendCooldown_;
};

// The label of how many players the room holds: "{0} / {1}", or "-" while
// not in a room. Rewritten only when what it shows changes.
class NetworkPlayersText : public dt::Component {
public:
    dt::Ref<dt::Text> label;
    void OnCreate() override;
    void OnFrame() override;

private:
    bool shownConnected_ = false;
    int shownCount_ = std::numeric_limits<int>::min();
    int shownMax_ = std::numeric_limits<int>::min();
};

// The nickname dialog, the online settings: shows the stored nickname and
// server; confirming stores the nickname's text (sanitized) and the server
// and starts the attached mission. The server is "host" or "host:port"
// (letters, digits, dots and dashes; port 1..65535), kept under SERVER_KEY
// and used from then on; an empty field forgets it (the next start goes back
// to the default). A server field holding anything else is refused with one
// log line and the invalid note shown: nothing is stored and the dialog
// stays open.
class EnterNicknameDialog : public dt::Component {
public:
    static constexpr int NICKNAME_LIMIT = 24;
    static constexpr int SERVER_LIMIT = 260;
    static constexpr const char* SERVER_KEY = "online_server";
    dt::Ref<MissionUI> ui;
    dt::Ref<dt::InputField> nicknameField;
    dt::Ref<dt::InputField> serverField;
    // Shows the address in use while the server field is empty.
    dt::Ref<dt::Text> serverPlaceholder;
    dt::Ref<dt::GameObject> serverInvalid;
    dt::Ref<GUIGroup> selfUI;

    static bool IsServerAddress(std::string_view text);

    void OnEnable() override;
    void Show();
    void EnterNickname();
    void Cancel();
};

}  // namespace drivetown
