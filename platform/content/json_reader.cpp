/*
 * Parses JSON text into a compact read-only tree and words the messages about it. The nlohmann
 * parser sends events to DomBuilder, which gathers the contents of open containers on two stacks
 * and copies them into the document's memory blocks when a container closes. The value left after
 * the last close becomes the root. Any handler can stop the parse by returning false, having
 * recorded the JSON location, and Parse turns that into one error text. Values, keys and strings
 * point into the blocks, so they are valid only until the document is cleared, parsed again or
 * destroyed.
 */
#include "platform/content/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/content/content_limits.h"
#include "platform/core/float_chars.h"

namespace platform::content {
namespace {

using Sax = nlohmann::json;

// Keys that pass are shown bare in a location; others, such as an empty key or one with a space,
// are quoted in brackets, so a '.' inside a key does not look like a step.
bool IsPlainKey(std::string_view k) {
    if (k.empty() || k.size() > 64) return false;
    for (char c : k)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Keeps a parser message printable: control and non-ASCII bytes become \xHH, long text is cut.
std::string Printable(std::string_view s, std::size_t maxChars) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        // Tested before each byte, so an escape may overshoot: with 39 characters out and a limit
        // of 40, a line feed still adds "\x0A" and makes 43.
        if (out.size() >= maxChars) {
            out += "...";
            break;
        }
        if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A location deep in a file with long keys can run to many KB; messages keep its start and its
// end, cut where a step begins.
std::string ShortLocation(std::string loc) {
    constexpr std::size_t kHead = 256, kTail = 768;
    if (loc.size() <= kHead + kTail + 8) return loc;
    std::size_t head = loc.find_first_of(".[", kHead);
    std::size_t tail = loc.find_first_of(".[", loc.size() - kTail);
    // The head runs on to the next step only if one begins within 64 characters: a step at 300 is
    // used, while one at 400 means a plain cut at 256.
    if (head == std::string::npos || head > kHead + 64) head = kHead;
    if (tail == std::string::npos || tail <= head) tail = loc.size() - kTail;
    return loc.substr(0, head) + "..." + loc.substr(tail);
}

// Small values share a block, which saves one heap allocation for each; a request larger than this
// gets a block of its own.
constexpr std::size_t kBlockBytes = 64 * 1024;
// Objects with more keys than this are checked for duplicates by sorting, not by scanning.
constexpr std::size_t kLinearKeyCheck = 16;

}  // namespace

// ---------------------------------------------------------------- values

double JsonValue::asDouble() const {
    // Whole numbers beyond 2^53 may be rounded. Other kinds give 0.0, so a caller must check the
    // kind to tell that from a real zero.
    switch (kind_) {
        case Kind::Integer:
            return static_cast<double>(u_.i);
        case Kind::Unsigned:
            return static_cast<double>(u_.u);
        case Kind::Float:
            return u_.d;
        default:
            return 0.0;
    }
}

// Any other kind gives an empty span, so a loop over it does nothing; members() follows the same
// rule.
std::span<const JsonValue> JsonValue::elements() const {
    return isArray() ? std::span<const JsonValue>(u_.elements, size_) : std::span<const JsonValue>();
}

std::span<const JsonMember> JsonValue::members() const {
    return isObject() ? std::span<const JsonMember>(u_.members, size_) : std::span<const JsonMember>();
}

// Scans in file order. Parsing refuses duplicate keys, so the first match is the only one. Null
// also covers a value that is not an object.
const JsonValue* JsonValue::Find(std::string_view key) const {
    for (const JsonMember& m : members())
        if (m.key == key) return &m.value;
    return nullptr;
}

// ---------------------------------------------------------------- document

JsonDocument::JsonDocument() = default;
JsonDocument::~JsonDocument() = default;

void JsonDocument::Clear() {
    // Frees the memory behind every value handed out. No destructors run for what was stored
    // there, so the stored types must not need any.
    blocks_.clear();
    used_ = capacity_ = 0;
    root_ = JsonValue();
}

void* JsonDocument::Allocate(std::size_t bytes) {
    // Rounds up to a multiple of 8, so 13 becomes 16 and the next item starts aligned. Zero
    // becomes 8, which gives empty strings and containers a valid pointer too.
    bytes = (bytes + 7) & ~std::size_t{7};
    if (bytes == 0) bytes = 8;
    // What is left of the current block is given up, not revisited. Both counters start at 0, so
    // the first call comes through here. Earlier pointers stay valid, because growing the list
    // moves only the owners of the blocks.
    if (used_ + bytes > capacity_) {
        const std::size_t size = std::max(bytes, kBlockBytes);
        blocks_.push_back(std::make_unique<std::byte[]>(size));
        used_ = 0;
        capacity_ = size;
    }
    void* p = blocks_.back().get() + used_;
    used_ += bytes;
    return p;
}

// Builds the document from parser events, tracking where it is so limits can name the location.
class DomBuilder {
public:
    explicit DomBuilder(JsonDocument& doc) : doc_(doc) {}

    // In each handler, true lets the parser go on and false ends the parse.
    bool null() { return Put(JsonValue()); }
    bool boolean(bool v) {
        JsonValue j;
        j.kind_ = JsonValue::Kind::Bool;
        j.u_.b = v;
        return Put(j);
    }
    bool number_integer(Sax::number_integer_t v) {
        JsonValue j;
        j.kind_ = JsonValue::Kind::Integer;
        j.u_.i = v;
        return Put(j);
    }
    bool number_unsigned(Sax::number_unsigned_t v) {
        JsonValue j;
        // Whole numbers that fit are always signed, so readers have one case to check.
        if (v <= static_cast<uint64_t>(INT64_MAX)) {
            j.kind_ = JsonValue::Kind::Integer;
            j.u_.i = static_cast<int64_t>(v);
        } else {
            // 9223372036854775808 is the smallest number that lands here; one less is still stored
            // as signed.
            j.kind_ = JsonValue::Kind::Unsigned;
            j.u_.u = v;
        }
        return Put(j);
    }
    bool number_float(Sax::number_float_t v, const Sax::string_t& text) {
        // Keeps infinities and NaN out of the tree, so readers of a Float need not test for them.
        if (!std::isfinite(v)) return Fail("number " + Printable(text, 40) + " is out of range");
        JsonValue j;
        j.kind_ = JsonValue::Kind::Float;
        j.u_.d = v;
        return Put(j);
    }
    bool string(Sax::string_t& v) {
        // This limit also keeps the cast of the length to 32 bits below exact.
        if (v.size() > kMaxStringBytes)
            return Fail("string longer than " + std::to_string(kMaxStringBytes) + " bytes");
        JsonValue j;
        j.kind_ = JsonValue::Kind::String;
        j.size_ = static_cast<uint32_t>(v.size());
        // The text belongs to the parser, so it is copied into the document. The length is kept
        // beside it: there is no terminator, and a zero byte inside the string survives.
        j.u_.s = Copy(v);
        return Put(j);
    }
    bool binary(Sax::binary_t&) { return Fail("binary values are not JSON"); }
    bool start_object(std::size_t) { return Open(false); }
    bool key(Sax::string_t& k) {
        Frame& f = frames_.back();
        if (k.size() > kMaxStringBytes) {
            // Without this the location would end in the previous key, which is not the one at
            // fault.
            f.hasKey = false;
            return Fail("key longer than " + std::to_string(kMaxStringBytes) + " bytes");
        }
        // Set before the checks below, so their messages name this key. The copy must live in the
        // document because the finished member keeps this view.
        f.key = std::string_view(Copy(k), k.size());
        f.hasKey = true;
        // Nested objects have already taken their members off the stack, so what lies above the
        // start belongs to this object.
        const std::size_t count = members_.size() - f.start;
        if (count >= kMaxObjectKeys)
            return Fail("object with more than " + std::to_string(kMaxObjectKeys) + " keys");
        // Covers the first 16 keys as they arrive, when at most 15 others are there to compare. A
        // 17th key makes end_object check the whole object instead, so no size slips between the
        // two.
        if (count < kLinearKeyCheck) {
            for (std::size_t i = f.start; i < members_.size(); ++i)
                if (members_[i].key == f.key) return Fail("duplicate key");
        }
        return true;
    }
    bool end_object() {
        Frame& f = frames_.back();
        const std::size_t count = members_.size() - f.start;
        if (count > kLinearKeyCheck) {
            keys_.clear();
            for (std::size_t i = f.start; i < members_.size(); ++i) keys_.push_back(members_[i].key);
            std::sort(keys_.begin(), keys_.end());
            auto dup = std::adjacent_find(keys_.begin(), keys_.end());
            if (dup != keys_.end()) {
                // Makes the location end in the repeated key instead of the last one read.
                f.key = *dup;
                f.hasKey = true;
                return Fail("duplicate key");
            }
        }
        JsonValue j;
        j.kind_ = JsonValue::Kind::Object;
        j.size_ = static_cast<uint32_t>(count);
        auto* mem = static_cast<JsonMember*>(doc_.Allocate(count * sizeof(JsonMember)));
        // The block is raw memory, so the members are constructed in place, not assigned.
        std::uninitialized_copy(members_.begin() + static_cast<std::ptrdiff_t>(f.start), members_.end(), mem);
        j.u_.members = mem;
        // Takes this object's members off the stack and leaves those of the outer objects. The
        // frame must go before Put, so that the finished object lands in its parent; the reference
        // to the frame is dead after that.
        members_.resize(f.start);
        frames_.pop_back();
        return Put(j);
    }
    bool start_array(std::size_t) { return Open(true); }
    bool end_array() {
        Frame& f = frames_.back();
        // For [1,[2,3]] the stack holds 1, 2, 3 when the inner array ends. Its start is 1, so two
        // elements are copied out, the stack shrinks to 1, and the array is pushed as the second
        // element of the outer one.
        const std::size_t count = values_.size() - f.start;
        JsonValue j;
        j.kind_ = JsonValue::Kind::Array;
        j.size_ = static_cast<uint32_t>(count);
        auto* elems = static_cast<JsonValue*>(doc_.Allocate(count * sizeof(JsonValue)));
        std::uninitialized_copy(values_.begin() + static_cast<std::ptrdiff_t>(f.start), values_.end(), elems);
        j.u_.elements = elems;
        values_.resize(f.start);
        frames_.pop_back();
        return Put(j);
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        syntaxError_ = true;
        position_ = position;
        // Keeps the tail of "[json.exception.parse_error.101] parse error at line 1, column 2: syntax
        // error ..." or "[json.exception.out_of_range.406] number overflow parsing '1e999'".
        std::string_view what = ex.what();
        // Cuts the bracketed id, then all up to the column number. The first sample above becomes
        // "syntax error ..."; the second has no column and keeps "number overflow parsing
        // '1e999'".
        if (std::size_t id = what.find("] "); id != std::string_view::npos) what.remove_prefix(id + 2);
        if (std::size_t col = what.find("column "); col != std::string_view::npos) {
            std::size_t colon = what.find(": ", col);
            if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
        }
        message_ = Printable(what, 200);
        return false;
    }

    bool syntaxError() const { return syntaxError_; }
    std::size_t position() const { return position_; }
    const std::string& message() const { return message_; }
    const std::string& location() const { return location_; }

private:
    // One open container. Its finished children lie on the matching stack from its start upwards.
    struct Frame {
        bool isArray;
        std::size_t start;     // first element (values_) or member (members_) of this container
        std::string_view key;  // objects: the key whose value comes next
        bool hasKey = false;
        std::size_t parentCount = 0;  // values_.size() when opened: its index in a parent array
    };

    // The location of the value being read: the next element of the innermost array, the
    // current key of the innermost object, and the open child of every outer container.
    std::string Path() const {
        // In {"nodes":[{},{"x": the inner object was opened with one value on the stack and the
        // array starts at 0, giving "nodes[1].x". The current stack size would not do for an outer
        // array, as inner arrays push onto the same stack.
        std::string loc;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            if (f.isArray) {
                // Outer arrays hold their open child as a pending entry counted by the next frame.
                const std::size_t n =
                    (i + 1 < frames_.size() ? frames_[i + 1].parentCount : values_.size()) - f.start;
                loc = LocIndex(loc, n);
            } else if (f.hasKey) {
                loc = LocKey(loc, f.key);
            }
        }
        return loc;
    }
    bool Fail(std::string what) {
        // Made into text at once, while the frames still describe the spot; the keys they view are
        // freed before the message is put together.
        location_ = ShortLocation(Path());
        message_ = std::move(what);
        return false;
    }
    const char* Copy(const std::string& s) {
        auto* p = static_cast<char*>(doc_.Allocate(s.size()));
        if (!s.empty()) std::memcpy(p, s.data(), s.size());
        return p;
    }
    bool Put(const JsonValue& v) {
        // With no container open, this is the whole document.
        if (frames_.empty()) {
            doc_.root_ = v;
            return true;
        }
        Frame& f = frames_.back();
        if (f.isArray) {
            if (values_.size() - f.start >= kMaxArrayItems)
                return Fail("array longer than " + std::to_string(kMaxArrayItems) + " elements");
            values_.push_back(v);
        } else {
            // The parser reports a key before each value, so the frame's key belongs to this one.
            // The number of keys was already limited there.
            members_.push_back(JsonMember{f.key, v});
        }
        return true;
    }
    bool Open(bool isArray) {
        if (static_cast<int>(frames_.size()) >= kMaxJsonDepth)
            return Fail("nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        // Put would refuse this container too, but only after reading all of it; here it stops
        // before its contents are read.
        if (!frames_.empty() && frames_.back().isArray &&
            values_.size() - frames_.back().start >= kMaxArrayItems)
            return Fail("array longer than " + std::to_string(kMaxArrayItems) + " elements");
        // The start is taken from the stack this container will fill. The last entry is always the
        // size of the value stack, and it is used only when the parent is an array.
        frames_.push_back(
            Frame{isArray, isArray ? values_.size() : members_.size(), {}, false, values_.size()});
        return true;
    }

    JsonDocument& doc_;
    std::vector<Frame> frames_;
    std::vector<JsonValue> values_;    // elements of the open arrays, innermost last
    std::vector<JsonMember> members_;  // members of the open objects, innermost last
    // Scratch list for the duplicate check, kept as a member so that large objects reuse its
    // memory.
    std::vector<std::string_view> keys_;
    bool syntaxError_ = false;
    std::size_t position_ = 0;
    std::string message_;
    std::string location_;
};

bool JsonDocument::Parse(std::string_view text, const std::string& fileLabel, std::string& error) {
    // Comes first, so values from an earlier parse are gone even when the new text is refused.
    Clear();
    if (text.size() > kMaxFileBytes) {
        error = fileLabel + ": file larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
        return false;
    }
    DomBuilder dom(*this);
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The last two arguments make text after the root value an error and do not allow comments.
    if (Sax::sax_parse(begin, end, &dom, nlohmann::json::input_format_t::json, true, false)) return true;
    // Removes the half-built tree. The builder's message and location are strings of its own, so
    // they can still be used below.
    Clear();
    if (dom.syntaxError()) {
        // The parser counts the offending character as read.
        std::size_t at = dom.position() > 0 ? dom.position() - 1 : 0;
        if (at > text.size()) at = text.size();
        std::size_t line = 1, lineStart = 0;
        for (std::size_t i = 0; i < at; ++i)
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        error = fileLabel + ":" + std::to_string(line) + ":" + std::to_string(at - lineStart + 1) +
                ": malformed JSON: " + dom.message();
    } else {
        // An empty location means that the root itself is at fault, so only the file is named.
        error = fileLabel + ": " + (dom.location().empty() ? std::string() : dom.location() + ": ") +
                dom.message();
    }
    return false;
}

// ---------------------------------------------------------------- messages

std::string JsonLoc::str() const {
    // Built root first in one string; references keep one of these each, so it stays cheap.
    std::vector<const JsonLoc*> chain;
    // Follows the parent links from the innermost step outwards, so the enclosing locations must
    // still be alive. Root adds no text.
    for (const JsonLoc* l = this; l; l = l->parent)
        if (l->step != Step::Root) chain.push_back(l);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const JsonLoc* l = *it;
        if (l->step == Step::Index) {
            // Room for the 20 digits of the largest 64-bit index. to_chars writes no terminator,
            // hence the append by length.
            char buf[24];
            auto r = std::to_chars(buf, buf + sizeof buf, l->index);
            out += '[';
            out.append(buf, r.ptr);
            out += ']';
        } else if (IsPlainKey(l->key)) {
            if (!out.empty()) out += '.';
            out += l->key;
        } else {
            out += '[';
            out += Quote(l->key, 32);
            out += ']';
        }
    }
    return ShortLocation(std::move(out));
}

// With "nodes[0]", the key "name" gives nodes[0].name and "max speed" gives nodes[0]["max speed"].
// A plain key cannot begin with '[', so the first character shows which form was made.
std::string LocKey(const std::string& loc, std::string_view key) {
    std::string k = IsPlainKey(key) ? std::string(key) : "[" + Quote(key, 32) + "]";
    if (loc.empty()) return k;
    return k[0] == '[' ? loc + k : loc + "." + k;
}

std::string LocIndex(const std::string& loc, std::size_t index) {
    return loc + "[" + std::to_string(index) + "]";
}

// The limit counts input bytes, so an escape counts as one and the result can be up to four times
// as long. Bytes outside ASCII are escaped singly: a two-byte UTF-8 letter shows as two \x codes.
std::string Quote(std::string_view text, std::size_t maxChars) {
    static const char* hex = "0123456789abcdef";
    std::string out = "\"";
    std::size_t shown = 0;
    for (unsigned char c : text) {
        if (shown >= maxChars) {
            out += "...";
            break;
        }
        ++shown;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c >= 0x7F) {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Words the "found ..." part of a message. Arrays and objects are summed up, not printed, which
// keeps the message short whatever their size.
std::string Describe(const JsonValue& j) {
    switch (j.kind()) {
        case JsonValue::Kind::Null:
            return "null";
        case JsonValue::Kind::Bool:
            return j.asBool() ? "true" : "false";
        case JsonValue::Kind::String:
            return Quote(j.asString());
        case JsonValue::Kind::Integer:
            return std::to_string(j.asInteger());
        case JsonValue::Kind::Unsigned:
            return std::to_string(j.asUnsigned());
        case JsonValue::Kind::Float: {
            char buf[32];
            auto r = FloatToChars(buf, buf + sizeof buf, j.asDouble());
            return std::string(buf, r.ptr);
        }
        case JsonValue::Kind::Array:
            return j.size() == 0 ? "an empty array"
                                 : "an array of " + std::to_string(j.size()) +
                                       (j.size() == 1 ? " element" : " elements");
        case JsonValue::Kind::Object:
            return "an object";
    }
    return "a value";
}

}  // namespace platform::content
