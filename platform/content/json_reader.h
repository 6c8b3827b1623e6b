// Reading content JSON: nlohmann's strict parser feeding a compact read-only document (one
// arena per file, so building and freeing it is cheap), with depth and size limits and a
// message that says where a file went wrong. Plus the helpers every content message uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::content {

struct JsonMember;

// One value of a parsed document; it lives as long as its JsonDocument. Objects keep their keys
// in file order, so the first problem reported is the first in the file.
class JsonValue {
public:
    enum class Kind : uint8_t { Null, Bool, Integer, Unsigned, Float, String, Array, Object };

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isBool() const { return kind_ == Kind::Bool; }
    bool isNumber() const {
        return kind_ == Kind::Integer || kind_ == Kind::Unsigned || kind_ == Kind::Float;
    }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }

    bool asBool() const { return kind_ == Kind::Bool && u_.b; }
    double asDouble() const;
    int64_t asInteger() const { return kind_ == Kind::Integer ? u_.i : 0; }     // Kind::Integer
    uint64_t asUnsigned() const { return kind_ == Kind::Unsigned ? u_.u : 0; }  // Kind::Unsigned
    std::string_view asString() const {
        return kind_ == Kind::String ? std::string_view(u_.s, size_) : std::string_view();
    }

    // Elements of an array, members of an object (empty for anything else).
    std::size_t size() const { return isArray() || isObject() ? size_ : 0; }
    std::span<const JsonValue> elements() const;
    std::span<const JsonMember> members() const;
    const JsonValue& operator[](std::size_t i) const { return elements()[i]; }
    const JsonValue* Find(std::string_view key) const;

private:
    friend class JsonDocument;
    friend class DomBuilder;
    Kind kind_ = Kind::Null;
    uint32_t size_ = 0;
    union {
        bool b;
        int64_t i;
        uint64_t u;
        double d;
        const char* s;
        const JsonValue* elements;
        const JsonMember* members;
    } u_{};
};

struct JsonMember {
    std::string_view key;
    JsonValue value;
};

class JsonDocument {
public:
    JsonDocument();
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // Parses one document, replacing what was held. On failure `error` is the whole message,
    // starting with `fileLabel`: "<file>:<line>:<column>: malformed JSON: ..." for syntax errors,
    // "<file>: <location>: ..." for limits (nesting, long strings, huge arrays, duplicate keys).
    bool Parse(std::string_view text, const std::string& fileLabel, std::string& error);
    const JsonValue& root() const { return root_; }

private:
    friend class DomBuilder;
    void* Allocate(std::size_t bytes);
    void Clear();
    std::vector<std::unique_ptr<std::byte[]>> blocks_;
    std::size_t used_ = 0, capacity_ = 0;
    JsonValue root_;
};

// A JSON location, built only when a message needs it: "nodes[2].components[1].speed".
struct JsonLoc {
    const JsonLoc* parent = nullptr;
    std::string_view key;   // for a member
    std::size_t index = 0;  // for an element
    enum class Step : uint8_t { Root, Key, Index } step = Step::Root;

    JsonLoc Key(std::string_view k) const { return JsonLoc{this, k, 0, Step::Key}; }
    JsonLoc Index(std::size_t i) const { return JsonLoc{this, {}, i, Step::Index}; }
    std::string str() const;
};

std::string LocKey(const std::string& loc, std::string_view key);
std::string LocIndex(const std::string& loc, std::size_t index);

// A value as messages show it after "found": "fast" (quoted), 12, true, null, an array, an object.
std::string Describe(const JsonValue& j);
// A JSON-quoted, escaped and shortened copy of text for messages (always one line, ASCII).
std::string Quote(std::string_view text, std::size_t maxChars = 48);

}  // namespace platform::content
