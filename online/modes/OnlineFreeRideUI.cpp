/*
 * Handles the free-ride chat, the room's player count and the dialog that takes nickname and
 * server address. A typed message is cleaned and sent through the server to everyone, the sender
 * included, and enters the chat list only when it arrives back as a "Chat" call. Each arrival is
 * checked against its sender's flood state before it is stored and the rows are redrawn. The
 * dialog stores its settings first and then starts the mission through its panel.
 */
#include "online/modes/OnlineFreeRideUI.h"

#include <algorithm>
#include <cctype>

#include "core/state/GameState.h"
#include "core/text/ChatSanitizer.h"
#include "missions/Mission.h"
#include "online/Matchmaker.h"
#include "online/car/NetworkUtility.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/net/NetClient.h"
#include "platform/prefs/PrefsStore.h"

namespace drivetown {

// --- ChatMessageHolder

void ChatMessageHolder::OnCreate() {
    // With rich text off, markup typed by a player shows as plain characters instead of restyling
    // the row.
    if (dt::Text* n = name.get()) n->richText = false;
    if (dt::Text* m = message.get()) m->richText = false;
}

// --- OnlineFreeRideUI

void OnlineFreeRideUI::OnCreate() {
    OnlineMissionUI::OnCreate();
    view_ = gameObject()->GetComponent<dt::NetworkView>();
    if (dt::InputField* field = messageField.get())
        field->SetCharacterLimit(static_cast<int>(ChatSanitizer::MESSAGE_MAX_LENGTH));
    if (dt::Button* button = chatButton.get()) button->onClick.AddListener([this] { SendChatMessage(); });
    if (dt::NetworkView* v = view_.get())
        v->AddRpc<std::string, std::int32_t>(
            "Chat", this,
            [this](const std::string& message, std::int32_t playerId, const dt::NetMessageInfo& info) {
                Chat(message, playerId, info);
            });
}

void OnlineFreeRideUI::OnDisable() {
    StopAllRoutines();
    // StopAllRoutines also ends a pending EnableSendLater, which would otherwise have been the one
    // to switch the button back on.
    if (dt::Button* button = chatButton.get()) button->interactable = true;
    senderChatStates.clear();
}

void OnlineFreeRideUI::OnStartMission() {
    OnlineMissionUI::OnStartMission();
    HideChat();
    ClearChat();
}

void OnlineFreeRideUI::ClearChat() {
    chatMessages.clear();
    senderChatStates.clear();
    newMessages = 0;
    UpdateChat();
    UpdateNewMessagesUI();
}

double OnlineFreeRideUI::Now() const {
    // Unscaled time keeps the flood windows running while game time is slowed or paused. A clock
    // set from outside replaces it here, but not in the send cooldown, which waits real seconds.
    return clock ? clock() : dt::Time::unscaledTime();
}

dt::Routine OnlineFreeRideUI::EnableSendLater() {
    co_await dt::WaitRealSeconds(SEND_COOLDOWN);
    if (dt::Button* button = chatButton.get()) button->interactable = true;
}

void OnlineFreeRideUI::SendChatMessage() {
    dt::InputField* field = messageField.get();
    dt::NetworkView* v = view_.get();
    if (!field || !v || !v->client() || !v->client()->connected() || !v->client()->inRoom()) return;
    const std::string raw = field->text();
    // A hard-rejected message is cleared from the field, whereas one that is merely empty after
    // cleaning is left there and nothing is sent.
    if (ChatSanitizer::IsHardRejectedMessage(raw)) {
        field->SetText("");
        return;
    }
    const std::string text = ChatSanitizer::SanitizeMessage(raw);
    if (text.empty()) return;
    // Nothing is added to the list locally: the sender's own message comes back through Chat and
    // passes the same checks as everyone else's.
    v->Rpc("Chat", dt::net::RpcTarget::AllViaServer, text, v->client()->localActorNumber());
    field->SetText("");
    if (dt::Button* button = chatButton.get()) {
        button->interactable = false;
        // The earlier cooldown is stopped first, since it would otherwise enable the button before
        // the new one has run its full time.
        StopRoutine(sendCooldown_);
        sendCooldown_ = StartRoutine(EnableSendLater());
    }
}

void OnlineFreeRideUI::Chat(const std::string& message, std::int32_t playerId,
                            const dt::NetMessageInfo& info) {
    // The actor number in the message must agree with the one the network layer reports, so a
    // client cannot post under another player's number.
    if (!info.sender || playerId != info.senderActor) return;
    if (ChatSanitizer::IsHardRejectedMessage(message)) return;
    const std::string text = ChatSanitizer::SanitizeMessage(message);
    // The text is cleaned again on arrival because the sending client may not have done it.
    // CanAcceptMessage comes last as it changes the sender's state; an empty message leaves that
    // state alone.
    if (text.empty() || !CanAcceptMessage(info.senderActor, text)) return;
    const PlayerHolder sender = view_ && view_->client() ? PlayerHolder::With(info.sender, *view_->client())
                                                         : PlayerHolder::With(info.sender);
    chatMessages.push_back({sender.Nickname(), info.senderActor, text});
    while (chatMessages.size() > MAX_MESSAGES) chatMessages.pop_front();
    UpdateChat();
    const bool shown = chatUI && chatUI->IsShown();
    // Only messages from others that arrive while the chat is hidden count as new. The count stops
    // at MAX_NEW_MESSAGES, the value UpdateNewMessagesUI shows as "99+".
    if (!shown && !info.sender->isLocal) newMessages = std::min(newMessages + 1, MAX_NEW_MESSAGES);
    UpdateNewMessagesUI();
}

bool OnlineFreeRideUI::CanAcceptMessage(std::int32_t senderId, const std::string& message) {
    const double now = Now();
    SenderChatState& state = senderChatStates[senderId];
    // Messages sent during a mute are dropped without counting as violations, so they do not
    // prolong it.
    if (now < state.mutedUntil) return false;
    // The first message after a mute has run out wipes the violations and the recorded times, so
    // the sender starts afresh.
    if (state.mutedUntil > 0.0) {
        state.mutedUntil = 0.0;
        state.violations = 0;
        state.messageTimes.clear();
    }
    // messageTimes holds accepted messages only, oldest first, so trimming from the front leaves
    // exactly those within FLOOD_WINDOW.
    while (!state.messageTimes.empty() && now - state.messageTimes.front() > FLOOD_WINDOW)
        state.messageTimes.pop_front();
    const bool tooSoon = now - state.lastAcceptedTime < MIN_INTERVAL;
    const bool repeated = message == state.lastMessage && now - state.lastMessageTime < REPEAT_WINDOW;
    const bool tooMany = state.messageTimes.size() >= FLOOD_MESSAGES;
    // A refused message leaves the last text and the accepted times untouched, so intervals and
    // repeats are measured from the last accepted message.
    if (tooSoon || repeated || tooMany) {
        RegisterViolation(state, now);
        return false;
    }
    state.messageTimes.push_back(now);
    state.lastMessage = message;
    state.lastAcceptedTime = now;
    state.lastMessageTime = now;
    return true;
}

void OnlineFreeRideUI::RegisterViolation(SenderChatState& state, double now) {
    // Violations add up only while each follows the previous one within FLOOD_WINDOW; after a
    // longer gap the count restarts at 1. The window moves along with every violation.
    if (now - state.lastViolationTime > FLOOD_WINDOW) {
        state.lastViolationTime = now;
        state.violations = 1;
        return;
    }
    state.lastViolationTime = now;
    ++state.violations;
    if (state.violations >= MUTE_VIOLATIONS) {
        state.mutedUntil = now + MUTE_SECONDS;
        state.messageTimes.clear();
    }
}

void OnlineFreeRideUI::UpdateChat() {
    SetVisible(emptyChatUI, chatMessages.empty());
    const std::size_t rows = chatHolder.size();
    // The newest messages fill the rows, oldest of them on top. With 12 messages and 5 rows first
    // is 7, so the rows show messages 7 to 11; with 3 messages first is 0 and the last two rows
    // are hidden.
    const std::size_t first = chatMessages.size() > rows ? chatMessages.size() - rows : 0;
    for (std::size_t i = 0; i < rows; ++i) {
        ChatMessageHolder* row = chatHolder[i].get();
        if (!row) continue;
        const std::size_t index = first + i;
        const bool used = index < chatMessages.size();
        row->gameObject()->SetActive(used);
        if (!used) continue;
        const ChatMessage& m = chatMessages[index];
        if (dt::Text* n = row->name.get()) {
            n->richText = false;
            n->SetText(ChatSanitizer::SanitizeNickname(m.nickname));
        }
        if (dt::Text* t = row->message.get()) {
            t->richText = false;
            t->SetText(ChatSanitizer::SanitizeMessage(m.text));
        }
        if (dt::Image* a = row->avatar.get()) {
            if (const NetworkUtility* utility = NetworkUtility::Instance())
                utility->GetAvatar(Sender(m.actor), [a](const dt::Sprite& picture) { a->sprite = picture; });
            else
                a->sprite = avatarPlaceholder;
        }
    }
}

const dt::NetPlayer* OnlineFreeRideUI::Sender(std::int32_t actor) const {
    const dt::NetClient* client = view_ ? view_->client() : nullptr;
    if (!client) return nullptr;
    for (const dt::NetPlayer* player : client->players())
        if (player->actorNumber == actor) return player;
    // Reached when no player in the client's list has this number; UpdateChat hands the null on to
    // GetAvatar.
    return nullptr;
}

void OnlineFreeRideUI::UpdateNewMessagesUI() {
    SetVisible(newMessagesUI, newMessages > 0);
    if (dt::Text* t = newMessagesText.get())
        t->SetText(newMessages >= MAX_NEW_MESSAGES ? std::string("99+") : std::to_string(newMessages));
}

void OnlineFreeRideUI::ShowChat() {
    SetVisible(chatUI, true);
    newMessages = 0;
    UpdateNewMessagesUI();
    if (dt::Button* button = chatButton.get()) button->interactable = true;
}

void OnlineFreeRideUI::HideChat() {
    SetVisible(chatUI, false);
}

// --- NetworkPlayersText

void NetworkPlayersText::OnCreate() {
    if (!label) label = gameObject()->GetComponent<dt::Text>();
}

void NetworkPlayersText::OnFrame() {
    const dt::NetClient& client = dt::NetClient::Shared();
    const dt::NetRoom* room = client.connected() ? client.room() : nullptr;
    const bool connected = room != nullptr;
    const int count = room ? room->playerCount() : 0;
    const int max = room ? room->maxPlayers : 0;
    // Compared every frame so the text is rebuilt only on a change, such as "3 / 8" becoming "4 /
    // 8", or "-" once there is no room.
    if (connected == shownConnected_ && count == shownCount_ && max == shownMax_) return;
    shownConnected_ = connected;
    shownCount_ = count;
    shownMax_ = max;
    if (dt::Text* t = label.get())
        t->SetText(connected ? std::to_string(count) + " / " + std::to_string(max) : std::string("-"));
}

// --- EnterNicknameDialog

bool EnterNicknameDialog::IsServerAddress(std::string_view text) {
    // Splitting at the last colon leaves any earlier colon in the host, where the character check
    // refuses it. Without a colon, substr takes the whole text as the host.
    const std::size_t colon = text.rfind(':');
    const std::string_view host = text.substr(0, colon);
    if (host.empty() || host.size() > 253) return false;
    for (const char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    if (colon == std::string_view::npos) return true;
    const std::string_view port = text.substr(colon + 1);
    // Five digits at most keep value no higher than 99999, so it cannot overflow before the range
    // check. "host:70000" passes here and fails there; "host:" fails here.
    if (port.empty() || port.size() > 5) return false;
    int value = 0;
    for (const char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

void EnterNicknameDialog::OnEnable() {
    if (dt::InputField* field = nicknameField.get()) {
        field->SetCharacterLimit(NICKNAME_LIMIT);
        // Filling the fields without notifying keeps their change listeners from treating stored
        // values as typing.
        field->SetTextWithoutNotify(GameState::Nickname());
    }
    if (dt::InputField* field = serverField.get()) {
        field->SetCharacterLimit(SERVER_LIMIT);
        field->SetTextWithoutNotify(dt::Prefs::GetString(SERVER_KEY, ""));
    }
    if (dt::Text* hint = serverPlaceholder.get()) hint->SetText(Matchmaker::Settings().address);
    if (dt::GameObject* note = serverInvalid.get()) note->SetActive(false);
}

void EnterNicknameDialog::Show() {
    MissionUI::SetVisible(selfUI, true);
}

void EnterNicknameDialog::Cancel() {
    MissionUI::SetVisible(selfUI, false);
}

void EnterNicknameDialog::EnterNickname() {
    if (const dt::InputField* server = serverField.get()) {
        const std::string& address = server->text();
        if (!address.empty() && !IsServerAddress(address)) {
            dt::Log::Warning("Online settings: \"" + address.substr(0, 100) +
                             "\" is not a server address (host or host:port); not stored");
            if (dt::GameObject* note = serverInvalid.get()) note->SetActive(true);
            // Leaves before anything is stored, so the dialog stays open with the note showing and
            // the mission does not start.
            return;
        }
        dt::Prefs::SetString(SERVER_KEY, address);
        // An empty field is stored as empty but leaves the address now in use unchanged.
        if (!address.empty()) Matchmaker::Settings().address = address;
        dt::Prefs::Commit();
    }
    const dt::InputField* field = nicknameField.get();
    GameState::SetNickname(field ? ChatSanitizer::SanitizeNickname(field->text()) : std::string("Player"));
    // Address and nickname are set by this point, so the mission starts with the new values.
    if (MissionUI* panel = ui.get()) panel->OnStartMission();
    MissionUI::SetVisible(selfUI, false);
}

}  // namespace drivetown
