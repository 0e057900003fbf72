/*
 * Turns messages into bytes and back. A message is one type byte followed by its fields in a fixed
 * order, without names or ids for them; numbers are little-endian, and texts and lists carry their
 * length first. One Fields overload per record serves both directions, since Writer and Reader
 * offer the same operations. Encoding runs it on a Writer that appends to the caller's buffer and
 * takes the bytes back on failure. Decoding checks size and type first, then runs it on a Reader
 * that stops taking bytes at the first error, so field limits are checked on both sides.
 */
#include "platform/net/Protocol.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

// Sections: names; UTF-8; the writer and the reader (one field operation
// each, with the same bounds); the field lists of every message, shared by
// both; encode and decode; property checks.

namespace dt::net {

// --- names
const char* ToString(MsgType type) {
    // There is no default case, so a compiler can warn when a new message type has no name here.
    // The return below serves values outside the enumeration. DecodeAs puts these names at the
    // start of its reasons.
    switch (type) {
        case MsgType::None:
            return "none";
        case MsgType::Hello:
            return "Hello";
        case MsgType::JoinRandom:
            return "JoinRandom";
        case MsgType::CreateRoom:
            return "CreateRoom";
        case MsgType::LeaveRoom:
            return "LeaveRoom";
        case MsgType::CloseRoom:
            return "CloseRoom";
        case MsgType::SetRoomProperties:
            return "SetRoomProperties";
        case MsgType::SetPlayerProperties:
            return "SetPlayerProperties";
        case MsgType::Instantiate:
            return "Instantiate";
        case MsgType::Destroy:
            return "Destroy";
        case MsgType::Rpc:
            return "Rpc";
        case MsgType::Stream:
            return "Stream";
        case MsgType::Welcome:
            return "Welcome";
        case MsgType::Error:
            return "Error";
        case MsgType::Joined:
            return "Joined";
        case MsgType::Left:
            return "Left";
        case MsgType::PlayerJoined:
            return "PlayerJoined";
        case MsgType::PlayerLeft:
            return "PlayerLeft";
        case MsgType::MasterChanged:
            return "MasterChanged";
        case MsgType::RoomPropertiesChanged:
            return "RoomPropertiesChanged";
        case MsgType::PlayerPropertiesChanged:
            return "PlayerPropertiesChanged";
        case MsgType::RoomStateChanged:
            return "RoomStateChanged";
        case MsgType::Created:
            return "Created";
        case MsgType::Destroyed:
            return "Destroyed";
        case MsgType::RpcEvent:
            return "RpcEvent";
        case MsgType::StreamEvent:
            return "StreamEvent";
        case MsgType::GoToServer:
            return "GoToServer";
    }
    return "unknown";
}

const char* ToString(NetError error) {
    switch (error) {
        case NetError::None:
            return "none";
        case NetError::Malformed:
            return "malformed message";
        case NetError::UnknownType:
            return "unknown message type";
        case NetError::ProtocolMismatch:
            return "protocol version mismatch";
        case NetError::NotReady:
            return "not ready";
        case NetError::NotInRoom:
            return "not in a room";
        case NetError::AlreadyInRoom:
            return "already in a room";
        case NetError::NoMatch:
            return "no matching room";
        case NetError::TooManyRooms:
            return "too many rooms";
        case NetError::NotMaster:
            return "not the master client";
        case NetError::NotOwner:
            return "not the owner";
        case NetError::NotAllowed:
            return "not allowed";
        case NetError::LimitExceeded:
            return "limit exceeded";
        case NetError::RateLimited:
            return "rate limited";
        case NetError::UnknownView:
            return "unknown view";
        case NetError::BadLobby:
            return "unknown lobby";
        case NetError::NoServer:
            return "no room server";
    }
    return "unknown error";
}

const char* ToString(KickReason reason) {
    switch (reason) {
        case KickReason::None:
            return "none";
        case KickReason::ProtocolMismatch:
            return "protocol version mismatch";
        case KickReason::Flooding:
            return "flooding";
        case KickReason::HandshakeTimeout:
            return "no handshake";
        case KickReason::ServerShutdown:
            return "server shutting down";
    }
    return "unknown";
}

namespace {

// Type bytes 1 to 11 are requests from a client; 0 is not among them, which is why ValidRequest
// adds it. A new client message must lie in this range, or DecodeClientMessage refuses it as
// unknown before its switch.
bool IsClientType(std::uint8_t t) {
    return t >= 1 && t <= 11;
}
// Server messages have a range of their own, so a message handed to the wrong side's decoder is
// refused by its first byte.
bool IsServerType(std::uint8_t t) {
    return t >= 64 && t <= 78;
}

// One bit per NetType: (1 << 8) - 1 is 255, so all eight types pass, Null included. Change sets
// rely on that, as a null value deletes its key.
constexpr unsigned kAnyValue = (1u << kNetTypeCount) - 1;
// Bits 6, 3, 4 and 7, together 216: the four types that NetStream can send. A text, bit 5, is
// refused in a stream.
constexpr unsigned kStreamValues =
    (1u << static_cast<int>(NetType::ByteArray)) | (1u << static_cast<int>(NetType::Int32)) |
    (1u << static_cast<int>(NetType::Float32)) | (1u << static_cast<int>(NetType::Vec3));
constexpr std::int32_t kMaxInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinInt = std::numeric_limits<std::int32_t>::min();

}  // namespace

// --- UTF-8
int Utf8Length(std::string_view text) {
    // Returns the number of code points, or -1 at the first malformed sequence; an empty text
    // gives 0. The lead byte tells how many continuation bytes follow and supplies the high bits
    // of the code point.
    int chars = 0;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t cp;
        // Lead bytes 80 to BF are continuation bytes out of place, C0 and C1 could only begin
        // overlong forms, and F5 and above would pass U+10FFFF; these end in the -1 branch.
        if (b < 0x80) {
            extra = 0;
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07u;
        } else {
            return -1;
        }
        // i is below n here, so n - i - 1, the bytes left after the lead, cannot wrap. The test
        // must come before the loop indexes those bytes.
        if (n - i - 1 < extra) return -1;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0u) != 0x80u) return -1;
            // Each continuation byte adds six bits. E2 82 AC starts as 2, becomes 0x82, then
            // 0x20AC, and counts as one character of three bytes.
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return -1;
        i += extra + 1;
        ++chars;
    }
    return chars;
}

std::string QuoteForLog(std::string_view text, std::size_t maxChars) {
    // Works byte by byte, so maxChars limits bytes, and a non-ASCII character becomes several
    // escapes. Quotes and backslashes are escaped too, which keeps the end of the quoted text
    // clear: a'b comes out as 'a\x27b'. A newline in the text cannot split a log line.
    std::string out = "'";
    const std::size_t n = std::min(text.size(), maxChars);
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            // An escape is four characters, such as \x0a, and the terminating zero makes five,
            // within the eight of the buffer.
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    if (text.size() > n) out += "...";
    out += '\'';
    return out;
}

namespace {

// --- the writer
class Writer {
public:
    // Appends to the caller's buffer. A failed check clears ok_ but does not stop later writes, so
    // the bytes mean nothing until ok() has been asked at the end; EncodeVariant then removes them
    // if need be. The operations that Fields calls must keep the same names and arguments in
    // Reader.
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

    bool ok() const { return ok_; }
    void Fail() { ok_ = false; }

    void U8(const std::uint8_t& v) { out_.push_back(v); }
    // Low byte first, by shifts, so the result does not depend on the machine's byte order: 0x1234
    // is written as 34 12.
    void U16(const std::uint16_t& v) {
        out_.push_back(static_cast<std::uint8_t>(v));
        out_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Bool(const bool& v) { out_.push_back(v ? 1 : 0); }
    // Negative numbers travel in two's complement: -1 is written as FF FF FF FF.
    void I32(const std::int32_t& v, std::int32_t min, std::int32_t max) {
        if (v < min || v > max) Fail();
        U32(static_cast<std::uint32_t>(v));
    }
    // The bits are sent as they are, so a finite value arrives exactly, down to the sign of zero.
    void F32(const float& v) {
        if (!std::isfinite(v)) Fail();
        U32(std::bit_cast<std::uint32_t>(v));
    }
    void Vec3(const glm::vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    // Component by component with w last, so the wire order does not depend on how glm stores or
    // constructs a quaternion.
    void Quat(const glm::quat& q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    template <class E>
    void Enum(const E& e, bool (*valid)(std::uint8_t)) {
        // The predicate takes the raw byte, so the same one can judge a byte that Reader has just
        // received.
        const auto v = static_cast<std::uint8_t>(e);
        if (!valid(v)) Fail();
        U8(v);
    }
    void Text(const std::string& s, int maxChars, bool allowEmpty = true) {
        const int chars = Utf8Length(s);
        // maxChars counts code points while the length prefix counts bytes: ten characters of
        // three bytes each are 10 against the limit but 30 in the prefix. The last test keeps the
        // byte count within the prefix's 16 bits.
        if (chars < 0 || chars > maxChars || (!allowEmpty && s.empty()) || s.size() > 0xFFFF) {
            Fail();
            return;
        }
        U16(static_cast<std::uint16_t>(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void Bytes(const NetBytes& b) {
        // kMaxByteArray must stay at or below 65535, or the cast to the 16-bit length would cut
        // it.
        if (b.size() > static_cast<std::size_t>(kMaxByteArray)) {
            Fail();
            return;
        }
        U16(static_cast<std::uint16_t>(b.size()));
        out_.insert(out_.end(), b.begin(), b.end());
    }
    void Value(const NetValue& v, unsigned allowed) {
        // The tag is the index of the variant inside NetValue, so the order of that variant's
        // alternatives is part of the wire format. The mask has one bit per tag: for Int32, tag 3,
        // the bit tested is 8.
        const auto tag = static_cast<std::uint8_t>(v.type());
        if (!(allowed & (1u << tag))) {
            Fail();
            return;
        }
        U8(tag);
        // The type decides which alternative is held, so the Get calls below cannot return null.
        switch (v.type()) {
            case NetType::Null:
                break;
            case NetType::Bool:
                Bool(*v.Get<bool>());
                break;
            case NetType::Byte:
                U8(*v.Get<std::uint8_t>());
                break;
            case NetType::Int32:
                I32(*v.Get<std::int32_t>(), kMinInt, kMaxInt);
                break;
            case NetType::Float32:
                F32(*v.Get<float>());
                break;
            case NetType::String:
                Text(*v.Get<std::string>(), kMaxStringChars);
                break;
            case NetType::ByteArray:
                Bytes(*v.Get<NetBytes>());
                break;
            case NetType::Vec3:
                Vec3(*v.Get<glm::vec3>());
                break;
        }
    }
    void Table(const NetProperties& t, int maxKeys) {
        if (t.size() > static_cast<std::size_t>(maxKeys)) {
            Fail();
            return;
        }
        U16(static_cast<std::uint16_t>(t.size()));
        // The map iterates in key order, so the order in which keys were set does not change the
        // bytes. An empty key fails.
        for (const auto& [key, value] : t) {
            Text(key, kMaxKeyChars, false);
            Value(value, kAnyValue);
        }
    }
    void Values(const NetArgs& list, int maxCount, unsigned allowed) {
        if (list.size() > static_cast<std::size_t>(maxCount)) {
            Fail();
            return;
        }
        // Lists use an 8-bit count, where tables use 16 bits, so maxCount must not pass 255 here
        // and in the other list operations. Reader has to use the same widths.
        U8(static_cast<std::uint8_t>(list.size()));
        for (const NetValue& v : list) Value(v, allowed);
    }
    void Texts(const std::vector<std::string>& list, int maxCount, int maxChars) {
        if (list.size() > static_cast<std::size_t>(maxCount)) {
            Fail();
            return;
        }
        U8(static_cast<std::uint8_t>(list.size()));
        for (const std::string& s : list) Text(s, maxChars, false);
    }
    void Ints(const std::vector<std::int32_t>& list, int maxCount, std::int32_t min, std::int32_t max) {
        if (list.size() > static_cast<std::size_t>(maxCount)) {
            Fail();
            return;
        }
        U8(static_cast<std::uint8_t>(list.size()));
        for (std::int32_t v : list) I32(v, min, max);
    }
    template <class T, class F>
    void List(const std::vector<T>& list, int maxCount, F&& each) {
        if (list.size() > static_cast<std::size_t>(maxCount)) {
            Fail();
            return;
        }
        U8(static_cast<std::uint8_t>(list.size()));
        // The cast lets one callback serve both directions: Fields hands in a lambda that takes a
        // non-const reference, which Reader needs to fill the item.
        for (const T& item : list) each(const_cast<T&>(item));
    }

private:
    // Borrowed, so the buffer must outlive the Writer.
    std::vector<std::uint8_t>& out_;
    bool ok_ = true;
};

// --- the reader
class Reader {
public:
    // Takes fields in order from a borrowed span. After the first failure Need refuses each later
    // read, so Fields can run to its end without checks between the fields, and the caller asks
    // ok() once. What was read into a record is not to be used after a failure.
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == bytes_.size(); }
    const std::string& reason() const { return reason_; }
    void Fail(const char* why) {
        // Only the first reason is kept; a later failure must not hide the cause.
        if (ok_) reason_ = why;
        ok_ = false;
    }

    void U8(std::uint8_t& v) {
        if (!Need(1)) return;
        v = bytes_[pos_++];
    }
    void U16(std::uint16_t& v) {
        if (!Need(2)) return;
        v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
    }
    std::uint32_t U32() {
        // A short message gives 0, which may lie outside a caller's range or look like a real
        // number, so callers go by ok_ and not by the value.
        if (!Need(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += 4;
        return v;
    }
    void Bool(bool& v) {
        std::uint8_t b = 0;
        U8(b);
        // Only 0 and 1 are accepted, so a boolean has a single encoding for each value. When the
        // byte is missing, b stays 0 and v becomes false.
        if (b > 1) Fail("boolean other than 0 or 1");
        v = b == 1;
    }
    void I32(std::int32_t& v, std::int32_t min, std::int32_t max) {
        v = static_cast<std::int32_t>(U32());
        if (ok_ && (v < min || v > max)) Fail("integer out of range");
    }
    void F32(float& v) {
        v = std::bit_cast<float>(U32());
        // Any four bytes form some float, so the check comes after the cast. The bytes 00 00 80
        // 7F, for one, are infinity and fail.
        if (ok_ && !std::isfinite(v)) Fail("non-finite float");
    }
    void Vec3(glm::vec3& v) {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Quat(glm::quat& q) {
        F32(q.x);
        F32(q.y);
        F32(q.z);
        F32(q.w);
    }
    template <class E>
    void Enum(E& e, bool (*valid)(std::uint8_t)) {
        std::uint8_t v = 0;
        U8(v);
        // The cast below runs even for a refused byte; that value goes no further, because
        // DecodeAs drops the record of a failed Reader.
        if (ok_ && !valid(v)) Fail("unknown enumeration value");
        e = static_cast<E>(v);
    }
    void Text(std::string& s, int maxChars, bool allowEmpty = true) {
        std::uint16_t n = 0;
        U16(n);
        // The n bytes must be present before the text is looked at. If the length itself could not
        // be read, n is 0 but ok_ is false, so this returns as well.
        if (!Need(n)) return;
        const auto* p = reinterpret_cast<const char*>(bytes_.data() + pos_);
        const int chars = Utf8Length(std::string_view(p, n));
        if (chars < 0) return Fail("text is not UTF-8");
        if (chars > maxChars) return Fail("text too long");
        if (!allowEmpty && n == 0) return Fail("empty name");
        // s gets its own copy only after the checks have passed; until then p just points into the
        // message.
        s.assign(p, n);
        pos_ += n;
    }
    void Bytes(NetBytes& b) {
        std::uint16_t n = 0;
        U16(n);
        // Tested before Need, so that an oversized length is reported as such and not as a short
        // message.
        if (ok_ && n > kMaxByteArray) return Fail("byte array too long");
        if (!Need(n)) return;
        b.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
    }
    void Value(NetValue& v, unsigned allowed) {
        std::uint8_t tag = 0;
        U8(tag);
        if (!ok_) return;
        // The range test must come first, since a shift by a tag of 32 or more is undefined. Tag 9
        // fails it; tag 5, a text, passes it but fails the stream mask, as 216 & 32 is 0.
        if (tag >= kNetTypeCount || !(allowed & (1u << tag))) return Fail("value of a type not allowed here");
        switch (static_cast<NetType>(tag)) {
            case NetType::Null:
                v = NetValue();
                break;
            case NetType::Bool: {
                bool b = false;
                Bool(b);
                v = NetValue(b);
                break;
            }
            case NetType::Byte: {
                std::uint8_t b = 0;
                U8(b);
                v = NetValue(b);
                break;
            }
            case NetType::Int32: {
                std::int32_t i = 0;
                I32(i, kMinInt, kMaxInt);
                v = NetValue(i);
                break;
            }
            case NetType::Float32: {
                float f = 0.0f;
                F32(f);
                v = NetValue(f);
                break;
            }
            case NetType::String: {
                std::string s;
                Text(s, kMaxStringChars);
                v = NetValue(std::move(s));
                break;
            }
            case NetType::ByteArray: {
                NetBytes b;
                Bytes(b);
                v = NetValue(std::move(b));
                break;
            }
            case NetType::Vec3: {
                glm::vec3 x(0.0f);
                Vec3(x);
                v = NetValue(x);
                break;
            }
        }
    }
    void Table(NetProperties& t, int maxKeys) {
        std::uint16_t n = 0;
        U16(n);
        if (ok_ && n > maxKeys) return Fail("too many keys");
        t.clear();
        // The table grows key by key and the loop ends at the first failure, so a high count does
        // not reserve memory up front. A count of 5 in front of only two keys, where the limit
        // allows 5, fails at the third with "message too short".
        for (std::uint16_t i = 0; i < n && ok_; ++i) {
            std::string key;
            Text(key, kMaxKeyChars, false);
            NetValue value;
            Value(value, kAnyValue);
            // emplace keeps the first entry and reports false for a repeated key. The message is
            // then refused, rather than one of the two values being chosen. Writer cannot produce
            // this case, since it iterates a map.
            if (ok_ && !t.emplace(std::move(key), std::move(value)).second) Fail("duplicate key");
        }
    }
    void Values(NetArgs& list, int maxCount, unsigned allowed) {
        std::uint8_t n = 0;
        U8(n);
        if (ok_ && n > maxCount) return Fail("too many values");
        list.clear();
        // The item is added first and filled in place, so after a failure the last one may be
        // incomplete. A count of 0 is valid and gives an empty list.
        for (std::uint8_t i = 0; i < n && ok_; ++i) Value(list.emplace_back(), allowed);
    }
    void Texts(std::vector<std::string>& list, int maxCount, int maxChars) {
        std::uint8_t n = 0;
        U8(n);
        if (ok_ && n > maxCount) return Fail("too many names");
        list.clear();
        for (std::uint8_t i = 0; i < n && ok_; ++i) Text(list.emplace_back(), maxChars, false);
    }
    void Ints(std::vector<std::int32_t>& list, int maxCount, std::int32_t min, std::int32_t max) {
        std::uint8_t n = 0;
        U8(n);
        if (ok_ && n > maxCount) return Fail("too many numbers");
        list.clear();
        for (std::uint8_t i = 0; i < n && ok_; ++i) I32(list.emplace_back(), min, max);
    }
    template <class T, class F>
    void List(std::vector<T>& list, int maxCount, F&& each) {
        std::uint8_t n = 0;
        U8(n);
        if (ok_ && n > maxCount) return Fail("list too long");
        list.clear();
        // The callback reads a whole record through this same Reader, so a failure inside it also
        // ends this loop through ok_.
        for (std::uint8_t i = 0; i < n && ok_; ++i) each(list.emplace_back());
    }

private:
    bool Need(std::size_t n) {
        if (!ok_) return false;
        // pos_ moves only after this test has passed, so it never exceeds the size and the
        // subtraction cannot wrap.
        if (bytes_.size() - pos_ < n) {
            Fail("message too short");
            return false;
        }
        return true;
    }

    // The message without its type byte; the memory must stay alive and unchanged while the Reader
    // is in use.
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
    std::string reason_;
};

bool ValidRpcTarget(std::uint8_t v) {
    // Relies on Master being the last enumerator, with no gaps in the values below it.
    return v <= static_cast<std::uint8_t>(RpcTarget::Master);
}
bool ValidError(std::uint8_t v) {
    // Relies on the codes running from 0 without gaps; a new NetError needs kNetErrorCount raised,
    // or both sides refuse it.
    return v < kNetErrorCount;
}
bool ValidRequest(std::uint8_t v) {
    // 0 is accepted as well, so an Error can be sent without naming a client message.
    return v == 0 || IsClientType(v);
}

// --- the field lists, one per message, shared by the writer and the reader.
// The writer takes the fields as references to const-cast records; it never
// changes them.
template <class IO>
void Fields(IO& io, Lobby& m) {
    // A nested record: its fields go in line, without a tag or length, where JoinRandom and
    // CreateRoom call for it. The order of the calls in each of these lists is the wire format, so
    // moving, adding or removing one changes how a peer reads everything after it.
    io.Text(m.name, kMaxNameChars);
    io.U8(m.type);
}
template <class IO>
void Fields(IO& io, Hello& m) {
    // protocol has to stay the first field and 16 bits wide, because DecodeClientMessage peeks at
    // it before it knows whether the rest has this layout.
    io.U16(m.protocol);
    io.Text(m.appId, kMaxNameChars, false);
    io.Text(m.gameVersion, kMaxNameChars);
}
template <class IO>
void Fields(IO& io, JoinRandom& m) {
    Fields(io, m.lobby);
    io.Table(m.expected, kMaxLobbyKeys);
    io.U8(m.expectedMaxPlayers);
    io.Text(m.nickname, kMaxNameChars);
    io.Table(m.playerProperties, kMaxPlayerKeys);
}
template <class IO>
void Fields(IO& io, CreateRoom& m) {
    Fields(io, m.lobby);
    io.U8(m.maxPlayers);
    io.Bool(m.open);
    io.Bool(m.visible);
    io.Table(m.roomProperties, kMaxRoomKeys);
    io.Texts(m.lobbyKeys, kMaxLobbyKeys, kMaxKeyChars);
    io.Text(m.nickname, kMaxNameChars);
    io.Table(m.playerProperties, kMaxPlayerKeys);
}
template <class IO>
void Fields(IO&, LeaveRoom&) {}
template <class IO>
void Fields(IO&, CloseRoom&) {}
template <class IO>
void Fields(IO& io, SetRoomProperties& m) {
    // A change set may hold null values, which ApplyPropertyChanges takes as deletions; here they
    // pass like other values and count towards kMaxChangeKeys.
    io.Table(m.changes, kMaxChangeKeys);
}
template <class IO>
void Fields(IO& io, SetPlayerProperties& m) {
    // Actor numbers start at 1 on the wire. NetworkView uses 0 for a view without an owner of its
    // own, so 0 is refused here.
    io.I32(m.actor, 1, kMaxActorNumber);
    io.Table(m.changes, kMaxChangeKeys);
}
template <class IO>
void Fields(IO& io, Instantiate& m) {
    io.Text(m.templateName, kMaxNameChars, false);
    io.Vec3(m.position);
    io.Quat(m.rotation);
    // Ids start at 1 because 0 marks a view that is not networked. Whether an id lies in the
    // sender's own range is not decided here.
    io.Ints(m.viewIds, kMaxViewsPerObject, 1, kMaxInt);
}
template <class IO>
void Fields(IO& io, Destroy& m) {
    io.I32(m.viewId, 1, kMaxInt);
}
template <class IO>
void Fields(IO& io, Rpc& m) {
    io.Enum(m.target, ValidRpcTarget);
    io.I32(m.viewId, 1, kMaxInt);
    io.Text(m.name, kMaxNameChars, false);
    // An argument may have any value type. Whether the types suit the handler is checked on
    // arrival, by the wrapper that NetworkView::AddRpc builds.
    io.Values(m.args, kMaxRpcArgs, kAnyValue);
}
template <class IO>
void Fields(IO& io, Stream& m) {
    io.I32(m.viewId, 1, kMaxInt);
    io.Values(m.items, kMaxStreamItems, kStreamValues);
}
template <class IO>
void Fields(IO& io, PlayerInfo& m) {
    io.I32(m.actor, 1, kMaxActorNumber);
    io.Text(m.nickname, kMaxNameChars);
    io.Table(m.properties, kMaxPlayerKeys);
}
template <class IO>
void Fields(IO& io, Welcome& m) {
    io.U16(m.protocol);
}
template <class IO>
void Fields(IO& io, Error& m) {
    io.Enum(m.request, ValidRequest);
    io.Enum(m.code, ValidError);
    // subject has no limit beyond its 32 bits, unlike the actor numbers and view ids in other
    // messages.
    io.I32(m.subject, kMinInt, kMaxInt);
    io.Text(m.text, kMaxStringChars);
}
template <class IO>
void Fields(IO& io, Joined& m) {
    io.Text(m.roomName, kMaxNameChars, false);
    io.I32(m.localActor, 1, kMaxActorNumber);
    io.I32(m.masterActor, 1, kMaxActorNumber);
    io.U8(m.maxPlayers);
    io.Bool(m.open);
    io.Bool(m.visible);
    io.Table(m.roomProperties, kMaxRoomKeys);
    io.Texts(m.lobbyKeys, kMaxLobbyKeys, kMaxKeyChars);
    // The lambda captures io so that each nested record goes through the same Writer or Reader,
    // with its position and its ok state.
    io.List(m.players, kMaxRoomPlayers, [&io](PlayerInfo& p) { Fields(io, p); });
}
template <class IO>
void Fields(IO&, Left&) {}
template <class IO>
void Fields(IO& io, PlayerJoined& m) {
    Fields(io, m.player);
}
template <class IO>
void Fields(IO& io, PlayerLeft& m) {
    io.I32(m.actor, 1, kMaxActorNumber);
}
template <class IO>
void Fields(IO& io, MasterChanged& m) {
    io.I32(m.actor, 1, kMaxActorNumber);
}
template <class IO>
void Fields(IO& io, RoomPropertiesChanged& m) {
    io.I32(m.sender, 1, kMaxActorNumber);
    io.Table(m.changes, kMaxChangeKeys);
}
template <class IO>
void Fields(IO& io, PlayerPropertiesChanged& m) {
    io.I32(m.actor, 1, kMaxActorNumber);
    io.Table(m.changes, kMaxChangeKeys);
}
template <class IO>
void Fields(IO& io, RoomStateChanged& m) {
    io.Bool(m.open);
    io.Bool(m.visible);
}
template <class IO>
void Fields(IO& io, Created& m) {
    // Instantiate's fields follow in the same order and with the same limits, with the owner's
    // actor number in front.
    io.I32(m.owner, 1, kMaxActorNumber);
    io.Text(m.templateName, kMaxNameChars, false);
    io.Vec3(m.position);
    io.Quat(m.rotation);
    io.Ints(m.viewIds, kMaxViewsPerObject, 1, kMaxInt);
}
template <class IO>
void Fields(IO& io, Destroyed& m) {
    io.I32(m.viewId, 1, kMaxInt);
}
template <class IO>
void Fields(IO& io, RpcEvent& m) {
    // The sender takes the place that the target has in Rpc. The other limits are the same, so a
    // name and arguments that pass in an Rpc pass here too.
    io.I32(m.sender, 1, kMaxActorNumber);
    io.I32(m.viewId, 1, kMaxInt);
    io.Text(m.name, kMaxNameChars, false);
    io.Values(m.args, kMaxRpcArgs, kAnyValue);
}
template <class IO>
void Fields(IO& io, GoToServer& m) {
    // Checked only as a non-empty text within the name limit; its form as an address is not looked
    // at here.
    io.Text(m.address, kMaxNameChars, false);
}
template <class IO>
void Fields(IO& io, StreamEvent& m) {
    io.I32(m.sender, 1, kMaxActorNumber);
    io.I32(m.viewId, 1, kMaxInt);
    io.Values(m.items, kMaxStreamItems, kStreamValues);
}

// Every message type needs its own specialization below: one without it takes this default, still
// compiles, and would be tagged as Hello.
template <class T>
constexpr MsgType kTypeOf = MsgType::Hello;
template <>
constexpr MsgType kTypeOf<Hello> = MsgType::Hello;
template <>
constexpr MsgType kTypeOf<JoinRandom> = MsgType::JoinRandom;
template <>
constexpr MsgType kTypeOf<CreateRoom> = MsgType::CreateRoom;
template <>
constexpr MsgType kTypeOf<LeaveRoom> = MsgType::LeaveRoom;
template <>
constexpr MsgType kTypeOf<CloseRoom> = MsgType::CloseRoom;
template <>
constexpr MsgType kTypeOf<SetRoomProperties> = MsgType::SetRoomProperties;
template <>
constexpr MsgType kTypeOf<SetPlayerProperties> = MsgType::SetPlayerProperties;
template <>
constexpr MsgType kTypeOf<Instantiate> = MsgType::Instantiate;
template <>
constexpr MsgType kTypeOf<Destroy> = MsgType::Destroy;
template <>
constexpr MsgType kTypeOf<Rpc> = MsgType::Rpc;
template <>
constexpr MsgType kTypeOf<Stream> = MsgType::Stream;
template <>
constexpr MsgType kTypeOf<Welcome> = MsgType::Welcome;
template <>
constexpr MsgType kTypeOf<Error> = MsgType::Error;
template <>
constexpr MsgType kTypeOf<Joined> = MsgType::Joined;
template <>
constexpr MsgType kTypeOf<Left> = MsgType::Left;
template <>
constexpr MsgType kTypeOf<PlayerJoined> = MsgType::PlayerJoined;
template <>
constexpr MsgType kTypeOf<PlayerLeft> = MsgType::PlayerLeft;
template <>
constexpr MsgType kTypeOf<MasterChanged> = MsgType::MasterChanged;
template <>
constexpr MsgType kTypeOf<RoomPropertiesChanged> = MsgType::RoomPropertiesChanged;
template <>
constexpr MsgType kTypeOf<PlayerPropertiesChanged> = MsgType::PlayerPropertiesChanged;
template <>
constexpr MsgType kTypeOf<RoomStateChanged> = MsgType::RoomStateChanged;
template <>
constexpr MsgType kTypeOf<Created> = MsgType::Created;
template <>
constexpr MsgType kTypeOf<Destroyed> = MsgType::Destroyed;
template <>
constexpr MsgType kTypeOf<RpcEvent> = MsgType::RpcEvent;
template <>
constexpr MsgType kTypeOf<StreamEvent> = MsgType::StreamEvent;
template <>
constexpr MsgType kTypeOf<GoToServer> = MsgType::GoToServer;

// The byte budget of one message of this type, past the size checks of its fields.
template <class T>
constexpr std::size_t kMaxBytesOf = 0;
// The budget includes the type byte, since EncodeVariant and DecodeAs compare whole messages. For
// types left at 0 only the general client or server limit applies.
template <>
constexpr std::size_t kMaxBytesOf<Stream> = kMaxStreamBytes;
// A StreamEvent has one field more than a Stream, the 4-byte sender, so the items of a Stream that
// just fits its budget also fit this one.
template <>
constexpr std::size_t kMaxBytesOf<StreamEvent> = kMaxStreamBytes + 4;

// Appends one message to out and returns true, or leaves the contents of out as they were and
// returns false. The size is known only after writing, so the byte limits are tested at the end.
template <class Variant>
bool EncodeVariant(const Variant& message, std::vector<std::uint8_t>& out, std::size_t maxBytes) {
    // out may already hold other messages, so sizes are counted from here and a failure cuts back
    // to here. With 100 bytes before and a new message of 20, the size tested is 20, not 120.
    const std::size_t start = out.size();
    Writer writer(out);
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            writer.U8(static_cast<std::uint8_t>(kTypeOf<T>));
            Fields(writer, const_cast<T&>(m));
            const std::size_t size = out.size() - start;
            if (size > maxBytes || (kMaxBytesOf<T> != 0 && size > kMaxBytesOf<T>)) writer.Fail();
        },
        message);
    if (!writer.ok()) out.resize(start);
    return writer.ok();
}

// Reads the fields of a T and stores the message only if everything passed; otherwise it sets
// error and reason and leaves result.message alone. bytes is the whole message with its type byte,
// while reader starts after that byte; the whole is needed to count the size as EncodeVariant
// does.
template <class T, class Variant>
void DecodeAs(Reader& reader, std::span<const std::uint8_t> bytes, Decoded<Variant>& result) {
    T m{};
    Fields(reader, m);
    // Left-over bytes are an error, so fields cannot be added unnoticed at the end of a message. A
    // LeaveRoom, which has no fields, must be the type byte alone.
    if (reader.ok() && !reader.atEnd()) reader.Fail("trailing bytes");
    if (reader.ok() && kMaxBytesOf<T> != 0 && bytes.size() > kMaxBytesOf<T>) reader.Fail("message too long");
    if (!reader.ok()) {
        result.error = NetError::Malformed;
        result.reason = std::string(ToString(kTypeOf<T>)) + ": " + reader.reason();
        return;
    }
    result.message = std::move(m);
}

}  // namespace

// Goes through kTypeOf and not the variant's index, so the order of the alternatives in
// ClientMessage has no effect on the wire.
MsgType TypeOf(const ClientMessage& message) {
    return std::visit([](const auto& m) { return kTypeOf<std::decay_t<decltype(m)>>; }, message);
}
MsgType TypeOf(const ServerMessage& message) {
    return std::visit([](const auto& m) { return kTypeOf<std::decay_t<decltype(m)>>; }, message);
}

bool Encode(const ClientMessage& message, std::vector<std::uint8_t>& out) {
    return EncodeVariant(message, out, kMaxClientMessageBytes);
}
bool Encode(const ServerMessage& message, std::vector<std::uint8_t>& out) {
    return EncodeVariant(message, out, kMaxServerMessageBytes);
}

Decoded<ClientMessage> DecodeClientMessage(std::span<const std::uint8_t> bytes) {
    Decoded<ClientMessage> result;
    // Tested first, since bytes[0] below needs at least one byte and an oversized message should
    // not be parsed at all.
    if (bytes.empty() || bytes.size() > kMaxClientMessageBytes) {
        result.error = NetError::Malformed;
        result.reason = bytes.empty() ? "empty message" : "message too long";
        return result;
    }
    const std::uint8_t type = bytes[0];
    // A type outside the client range gives UnknownType, which a caller can tell from a known
    // message with bad fields, reported as Malformed.
    if (!IsClientType(type)) {
        result.error = NetError::UnknownType;
        result.reason = "message type " + std::to_string(type) + " is not a client message";
        return result;
    }
    Reader reader(bytes.subspan(1));
    switch (static_cast<MsgType>(type)) {
        case MsgType::Hello: {
            // The version comes first so that any later layout is told apart.
            std::uint16_t protocol = 0;
            // A second Reader does the peeking, so the real one still stands at the version, which
            // Fields for Hello reads again. With fewer than two bytes the peek fails, and DecodeAs
            // then reports the message as malformed.
            Reader peek(bytes.subspan(1));
            peek.U16(protocol);
            if (peek.ok() && (protocol < kOldestProtocolVersion || protocol > kProtocolVersion)) {
                result.error = NetError::ProtocolMismatch;
                result.reason = "protocol version " + std::to_string(protocol) + ", this server speaks " +
                                std::to_string(kOldestProtocolVersion) + " to " +
                                std::to_string(kProtocolVersion);
                return result;
            }
            DecodeAs<Hello>(reader, bytes, result);
            break;
        }
        case MsgType::JoinRandom:
            DecodeAs<JoinRandom>(reader, bytes, result);
            break;
        case MsgType::CreateRoom:
            DecodeAs<CreateRoom>(reader, bytes, result);
            break;
        case MsgType::LeaveRoom:
            DecodeAs<LeaveRoom>(reader, bytes, result);
            break;
        case MsgType::CloseRoom:
            DecodeAs<CloseRoom>(reader, bytes, result);
            break;
        case MsgType::SetRoomProperties:
            DecodeAs<SetRoomProperties>(reader, bytes, result);
            break;
        case MsgType::SetPlayerProperties:
            DecodeAs<SetPlayerProperties>(reader, bytes, result);
            break;
        case MsgType::Instantiate:
            DecodeAs<Instantiate>(reader, bytes, result);
            break;
        case MsgType::Destroy:
            DecodeAs<Destroy>(reader, bytes, result);
            break;
        case MsgType::Rpc:
            DecodeAs<Rpc>(reader, bytes, result);
            break;
        case MsgType::Stream:
            DecodeAs<Stream>(reader, bytes, result);
            break;
        default:
            break;
    }
    return result;
}

Decoded<ServerMessage> DecodeServerMessage(std::span<const std::uint8_t> bytes) {
    Decoded<ServerMessage> result;
    // The same steps as in DecodeClientMessage, with the server's limit and type range. A new
    // server message needs a case below, a Fields overload, a kTypeOf specialization, a name in
    // ToString and a type byte that IsServerType accepts.
    if (bytes.empty() || bytes.size() > kMaxServerMessageBytes) {
        result.error = NetError::Malformed;
        result.reason = bytes.empty() ? "empty message" : "message too long";
        return result;
    }
    const std::uint8_t type = bytes[0];
    if (!IsServerType(type)) {
        result.error = NetError::UnknownType;
        result.reason = "message type " + std::to_string(type) + " is not a server message";
        return result;
    }
    Reader reader(bytes.subspan(1));
    switch (static_cast<MsgType>(type)) {
        case MsgType::Welcome: {
            // As for Hello, a version outside the supported range is reported as a mismatch before
            // the layout is judged. Both ends of the range are accepted.
            std::uint16_t protocol = 0;
            Reader peek(bytes.subspan(1));
            peek.U16(protocol);
            if (peek.ok() && (protocol < kOldestProtocolVersion || protocol > kProtocolVersion)) {
                result.error = NetError::ProtocolMismatch;
                result.reason = "server speaks protocol version " + std::to_string(protocol);
                return result;
            }
            DecodeAs<Welcome>(reader, bytes, result);
            break;
        }
        case MsgType::Error:
            DecodeAs<Error>(reader, bytes, result);
            break;
        case MsgType::Joined:
            DecodeAs<Joined>(reader, bytes, result);
            break;
        case MsgType::Left:
            DecodeAs<Left>(reader, bytes, result);
            break;
        case MsgType::PlayerJoined:
            DecodeAs<PlayerJoined>(reader, bytes, result);
            break;
        case MsgType::PlayerLeft:
            DecodeAs<PlayerLeft>(reader, bytes, result);
            break;
        case MsgType::MasterChanged:
            DecodeAs<MasterChanged>(reader, bytes, result);
            break;
        case MsgType::RoomPropertiesChanged:
            DecodeAs<RoomPropertiesChanged>(reader, bytes, result);
            break;
        case MsgType::PlayerPropertiesChanged:
            DecodeAs<PlayerPropertiesChanged>(reader, bytes, result);
            break;
        case MsgType::RoomStateChanged:
            DecodeAs<RoomStateChanged>(reader, bytes, result);
            break;
        case MsgType::Created:
            DecodeAs<Created>(reader, bytes, result);
            break;
        case MsgType::Destroyed:
            DecodeAs<Destroyed>(reader, bytes, result);
            break;
        case MsgType::RpcEvent:
            DecodeAs<RpcEvent>(reader, bytes, result);
            break;
        case MsgType::StreamEvent:
            DecodeAs<StreamEvent>(reader, bytes, result);
            break;
        case MsgType::GoToServer:
            DecodeAs<GoToServer>(reader, bytes, result);
            break;
        default:
            break;
    }
    return result;
}

// --- property checks
namespace {
// Gives the number of bytes that Writer::Value writes for v: one for the tag, then the content.
// The two must change together, or the byte limits below would no longer match what is sent.
std::size_t ValueSize(const NetValue& v) {
    switch (v.type()) {
        case NetType::Null:
            return 1;
        case NetType::Bool:
        case NetType::Byte:
            return 2;
        case NetType::Int32:
        case NetType::Float32:
            return 5;
        case NetType::String:
            // One byte of tag and two of length, then the text's bytes, not its characters.
            return 3 + v.Get<std::string>()->size();
        case NetType::ByteArray:
            return 3 + v.Get<NetBytes>()->size();
        case NetType::Vec3:
            // The tag and three floats of four bytes: 1 + 12.
            return 13;
    }
    return 1;
}
}  // namespace

std::size_t EncodedSize(const NetProperties& table) {
    // Starts with the 16-bit key count, which an empty table has too. Each key adds two length
    // bytes, its text and its value: a table with just hp as an Int32 takes 2 + (2 + 2 + 5), which
    // is 11 bytes.
    std::size_t size = 2;
    for (const auto& [key, value] : table) size += 2 + key.size() + ValueSize(value);
    return size;
}

std::string CheckPlayerProperties(const NetProperties& table) {
    // The result is the first broken rule as a text, or an empty string when the table passes.
    if (table.size() > static_cast<std::size_t>(kMaxPlayerKeys))
        return "more than " + std::to_string(kMaxPlayerKeys) + " player properties";
    if (EncodedSize(table) > static_cast<std::size_t>(kMaxPlayerBytes))
        return "player properties over " + std::to_string(kMaxPlayerBytes) + " bytes";
    // The map is sorted, so keys that share a prefix lie next to each other, beginning at
    // lower_bound. With a prefix of t. and the keys a, t.0, t.1 and u, the loop would visit t.0
    // and t.1 and stop at u.
    for (auto it = table.lower_bound(kTuningSlicePrefix);
         it != table.end() && it->first.starts_with(kTuningSlicePrefix); ++it) {
        // Get gives null for another type, so a slice that holds a number or a null value is
        // refused like one that is too long. The slice limit counts characters, while the table
        // limit above counts bytes.
        const std::string* slice = it->second.Get<std::string>();
        if (!slice || Utf8Length(*slice) > kMaxTuningSliceChars)
            return "tuning slice " + QuoteForLog(it->first) + " is not a text of at most " +
                   std::to_string(kMaxTuningSliceChars) + " characters";
    }
    return {};
}

std::string CheckRoomProperties(const NetProperties& table) {
    // Rooms have the same two size checks with limits of their own, and no rule for particular
    // keys.
    if (table.size() > static_cast<std::size_t>(kMaxRoomKeys))
        return "more than " + std::to_string(kMaxRoomKeys) + " room properties";
    if (EncodedSize(table) > static_cast<std::size_t>(kMaxRoomBytes))
        return "room properties over " + std::to_string(kMaxRoomBytes) + " bytes";
    return {};
}

}  // namespace dt::net
