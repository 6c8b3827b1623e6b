/*
 * Keeps a text field's content as printable UTF-8 within its limit and reports changes to it. Text
 * set from code and text typed by the user pass through the same decoding and character filter.
 * SetText and Type finish in Changed, which updates the display and notifies listeners only if the
 * text differs; SetTextWithoutNotify and OnEnable update the display silently. Gaining and losing
 * focus goes through the UI system, and Escape depends on original_ holding the text from the
 * start of the edit.
 */
#include "platform/ui/input_field.h"

#include <algorithm>

#include "platform/ui/ui_system.h"

namespace platform {
namespace {

// Decodes one code point at `i`, moving `i` past it. False (and one byte skipped) for broken,
// overlong or surrogate sequences.
bool Decode(std::string_view s, size_t& i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = 0;
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    // The high bits of the first byte give the length, its low bits the start of the value. For
    // 0xC3 0xA9, 0x03 shifted left by six and joined with 0x29 makes U+00E9.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return false;
    }
    if (i + len > s.size()) {
        ++i;
        return false;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Only the first byte is skipped, so a good character right behind it still gets read:
            // 0xC3 followed by 'a' loses 0xC3 and keeps 'a'.
            ++i;
            return false;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. 0xC0 0x80 decodes to
    // 0, below 0x80, and is refused as overlong.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += len;
    return true;
}

void Encode(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Control and formatting characters, line breaks and non-characters are not text to keep. The
// invisible format marks go too: zero-width spaces and joiners, direction marks and overrides
// (which would make a name read differently from what is stored).
bool Printable(char32_t cp) {
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return false;
    if (cp == 0x00AD || cp == 0x061C || cp == 0x180E) return false;
    if ((cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E)) return false;
    if ((cp >= 0x2060 && cp <= 0x2064) || (cp >= 0x2066 && cp <= 0x206F)) return false;
    if (cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF) return false;
    // Masking out the lowest bit catches U+FFFE and U+FFFF together, and the same pair in higher
    // planes, such as U+1FFFE.
    if ((cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF)) return false;
    return true;
}

bool IsSpace(char32_t cp) {
    // U+3164 and U+2800 are not white space in Unicode but show as blank, so a name made of them
    // would look empty.
    return cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000 || cp == 0x3164 || cp == 0x2800;
}

void PopLastCharacter(std::string& s) {
    if (s.empty()) return;
    // Walks back over continuation bytes to the character's first byte, so a multi-byte character
    // is removed whole.
    size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    s.erase(i);
}

}  // namespace

std::string InputField::Sanitize(std::string_view utf8, int limit) {
    std::string out;
    size_t count = 0;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        if (!Decode(utf8, i, cp) || !Printable(cp)) continue;
        // Tested after the filter, so dropped characters do not use up the limit.
        if (limit > 0 && count >= static_cast<size_t>(limit)) break;
        Encode(cp, out);
        ++count;
    }
    return out;
}

size_t InputField::CharacterCount(std::string_view utf8) {
    size_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

std::string InputField::Trim(std::string_view utf8) {
    // Byte offsets of the first and one past the last character that is not a space; broken
    // bytes count as text here (Sanitize is what drops them).
    size_t begin = utf8.size(), end = 0;
    for (size_t i = 0; i < utf8.size();) {
        const size_t at = i;
        char32_t cp = 0;
        const bool ok = Decode(utf8, i, cp);
        if (ok && IsSpace(cp)) continue;
        begin = std::min(begin, at);
        end = i;
    }
    // With nothing but spaces, begin stays at the size and end at 0, which gives an empty string.
    return begin < end ? std::string(utf8.substr(begin, end - begin)) : std::string();
}

std::string InputField::CleanLine(std::string_view utf8, int limit) {
    // The inner Trim stops leading spaces from using up the limit, and the outer one removes a
    // space left at the cut: "  ab cd" with limit 3 becomes "ab cd", then "ab ", then "ab".
    return Trim(Sanitize(Trim(Sanitize(utf8, 0)), limit));
}

void InputField::SetText(std::string t) {
    const std::string before = text;
    text = Sanitize(t, characterLimit);
    Changed(before);
}

void InputField::SetTextWithoutNotify(std::string t) {
    text = Sanitize(t, characterLimit);
    SyncDisplay();
}

void InputField::SetInteractable(bool on) {
    interactable = on;
    if (!on && focused_) DeactivateInputField();
}

void InputField::ActivateInputField() {
    if (!interactable || !isActiveAndEnabled()) return;
    if (UiSystem* ui = UiSystem::Ensure()) ui->Focus(this);
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    if (UiSystem* ui = UiSystem::Current()) ui->Unfocus(this, true);
}

void InputField::OnEnable() {
    text = Sanitize(text, characterLimit);
    SyncDisplay();
}

void InputField::OnDisable() {
    if (!focused_) return;
    if (UiSystem* ui = UiSystem::Current()) ui->Unfocus(this, false);
    // Cleared here as well, so the field does not stay focused when there is no UI system to
    // unfocus it.
    focused_ = false;
}

void InputField::Type(const std::string& typed, bool escape) {
    const std::string before = text;
    bool submit = false;
    size_t count = CharacterCount(text);
    for (size_t i = 0; i < typed.size() && !submit;) {
        char32_t cp;
        if (!Decode(typed, i, cp)) continue;
        if (cp == '\b') {
            if (!text.empty()) {
                PopLastCharacter(text);
                --count;
            }
        } else if (cp == '\n' || cp == '\r') {
            // Ends the loop, so anything typed after Return in the same call is dropped.
            submit = true;
        } else if (Printable(cp) && (characterLimit <= 0 || count < static_cast<size_t>(characterLimit))) {
            Encode(cp, text);
            ++count;
        }
    }
    // Escape wins over everything typed in this call. Changed then compares with the text from
    // before the call, so listeners hear at most once from here, however many characters came in.
    if (escape) text = original_;
    Changed(before);
    // focused_ is read after Changed, because a listener run there may already have ended the
    // edit.
    if ((submit || escape) && focused_) DeactivateInputField();
}

void InputField::Changed(const std::string& before) {
    SyncDisplay();
    if (text == before) return;
    const std::string now = text;  // a listener may change it again
    detail::RunWithValue(onValueChanged, node(), now);
    valueChanged.Raise(now);
}

void InputField::SyncDisplay() {
    if (UiText* t = textComponent.get()) t->text = text;
    if (Node* p = placeholder.get()) {
        // SetActive is called only when the text switches between empty and filled, not on every
        // keystroke.
        if (p->activeSelf() != text.empty()) p->SetActive(text.empty());
    }
}

}  // namespace platform
