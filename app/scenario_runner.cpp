#include "app/scenario_runner.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/store/settings_store.h"

namespace velmor {

using namespace platform;

namespace {

constexpr double kFloatTolerance = 1e-4;

bool ParseInt(const std::string& s, int64_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ParseFloat(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

bool ParseBool(const std::string& s, bool& out) {
    if (s == "true") return out = true, true;
    if (s == "false") return out = false, true;
    return false;
}

// A script value for a field of this kind.
bool ParseValue(FieldKind kind, const std::string& text, FieldValue& out, std::string& error) {
    switch (kind) {
        case FieldKind::Bool: {
            bool b;
            if (!ParseBool(text, b)) return error = "expected true or false, found " + text, false;
            out = b;
            return true;
        }
        case FieldKind::Int: {
            int64_t i;
            if (!ParseInt(text, i)) return error = "expected a whole number, found " + text, false;
            out = i;
            return true;
        }
        case FieldKind::Float: {
            double d;
            if (!ParseFloat(text, d)) return error = "expected a number, found " + text, false;
            out = d;
            return true;
        }
        case FieldKind::String: out = text; return true;
        default: return error = std::string("values of kind ") + FieldKindName(kind) + " cannot be set from a script", false;
    }
}

std::string Show(const FieldValue& v) {
    if (auto* s = std::get_if<std::string>(&v.v)) return "\"" + *s + "\"";
    return v.ToString();
}

bool SameValue(FieldKind kind, const FieldValue& a, const FieldValue& b) {
    switch (kind) {
        case FieldKind::Float: return std::abs(a.AsFloat() - b.AsFloat()) <= kFloatTolerance;
        case FieldKind::Int: return a.AsInt() == b.AsInt();
        case FieldKind::Bool: return a.AsBool() == b.AsBool();
        case FieldKind::String: return a.AsString() == b.AsString();
        default: return false;
    }
}

}  // namespace

std::string ScenarioRunner::Result::Describe(const std::string& file) const {
    if (ok) return file + ": all expectations held";
    return file + ":" + std::to_string(line) + ": " + lineText + "\n  " + message;
}

bool ScenarioRunner::Tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        if (line[i] == '#') break;  // the rest is a comment
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '\\' && i < line.size()) {
                    word += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) return error = "unterminated string", false;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
        }
        out.push_back(std::move(word));
    }
    return true;
}

ScenarioRunner::Result ScenarioRunner::RunFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Result r;
        r.ok = false;
        r.message = "cannot read the script file";
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return RunText(ss.str());
}

ScenarioRunner::Result ScenarioRunner::RunText(const std::string& text) {
    Result result;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> words;
        std::string error;
        bool quit = false;
        bool ok = Tokenize(line, words, error);
        if (ok && words.empty()) continue;
        if (ok) ok = Execute(words, error, quit);
        if (!ok) {
            result.ok = false;
            result.line = number;
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            result.lineText = line;
            result.message = error;
            return result;
        }
        if (quit) {
            result.quit = true;
            break;
        }
    }
    return result;
}

Node* ScenarioRunner::NodeAt(const std::string& path, std::string& error) {
    Node* n = path.empty() || path[0] != '/' ? nullptr : engine_.FindByPath(path);
    if (!n) error = "no node at " + path + (path.empty() || path[0] != '/' ? " (paths start with /)" : "");
    return n;
}

bool ScenarioRunner::Execute(const std::vector<std::string>& w, std::string& error, bool& quit) {
    const std::string& cmd = w[0];
    auto need = [&](size_t n, const char* usage) {
        if (w.size() == n) return true;
        error = std::string("usage: ") + usage;
        return false;
    };

    if (cmd == "scene" || cmd == "scene+") {
        if (!need(2, "scene NAME")) return false;
        const bool additive = cmd == "scene+";
        auto load = engine_.LoadSceneAsync(w[1], additive ? LoadMode::Additive : LoadMode::Replace);
        for (int i = 0; i < kMaxLoadFrames; ++i) {
            engine_.Frame(kFrame);
            if (load->failed) return error = "scene " + w[1] + " could not be loaded (see the log)", false;
            if (load->isDone && (additive || engine_.activeSceneName() == w[1])) return true;
            if (load->isDone && !additive) break;
        }
        error = "scene " + w[1] + " did not become the active scene; active: \"" + engine_.activeSceneName() + "\"";
        return false;
    }
    if (cmd == "global") {
        if (!need(3, "global NAME VALUE")) return false;
        const GlobalInfo* g = Registry::Global().FindGlobal(w[1]);
        if (!g) return error = "no global value named " + w[1], false;
        FieldValue v;
        if (!ParseValue(g->kind, w[2], v, error)) return false;
        g->set(v);
        return true;
    }
    if (cmd == "store") {
        if (!need(4, "store int|float|string KEY VALUE")) return false;
        SettingsStore& s = SettingsStore::Current();
        if (w[1] == "int") {
            int64_t i;
            if (!ParseInt(w[3], i)) return error = "expected a whole number, found " + w[3], false;
            s.SetInt(w[2], static_cast<int>(i));
        } else if (w[1] == "float") {
            double d;
            if (!ParseFloat(w[3], d)) return error = "expected a number, found " + w[3], false;
            s.SetFloat(w[2], static_cast<float>(d));
        } else if (w[1] == "string") {
            s.SetString(w[2], w[3]);
        } else {
            return error = "store kind must be int, float or string, found " + w[1], false;
        }
        return true;
    }
    if (cmd == "wait") {
        double s;
        if (!need(2, "wait SECONDS")) return false;
        if (!ParseFloat(w[1], s) || s < 0) return error = "expected seconds, found " + w[1], false;
        engine_.RunFor(s, kFrame);
        return true;
    }
    if (cmd == "frames") {
        int64_t n;
        if (!need(2, "frames N")) return false;
        if (!ParseInt(w[1], n) || n < 0) return error = "expected a frame count, found " + w[1], false;
        engine_.Run(static_cast<int>(n), kFrame);
        return true;
    }
    if (cmd == "timescale") {
        double s;
        if (!need(2, "timescale VALUE")) return false;
        if (!ParseFloat(w[1], s) || s < 0) return error = "expected a time scale >= 0, found " + w[1], false;
        engine_.SetTimeScale(static_cast<float>(s));
        return true;
    }
    if (cmd == "tap" || cmd == "hold") {
        double seconds = 0;
        if (cmd == "tap" && !need(2, "tap PATH")) return false;
        if (cmd == "hold") {
            if (!need(3, "hold PATH SECONDS")) return false;
            if (!ParseFloat(w[2], seconds) || seconds < 0) return error = "expected seconds, found " + w[2], false;
        }
        Node* n = NodeAt(w[1], error);
        if (!n) return false;
        if (!hooks_.touchDown || !hooks_.touchUp) return error = "touch input is not available", false;
        if (!hooks_.touchDown(n, error)) return false;
        Ref<Node> held(n);
        engine_.Frame(kFrame);
        if (seconds > 0) engine_.RunFor(seconds, kFrame);
        // The element may be gone by now (a tap that changes the scene): the finger still lifts,
        // wherever it is.
        if (!hooks_.touchUp(held.get(), error)) return false;
        engine_.Frame(kFrame);
        return true;
    }
    if (cmd == "call") {
        if (w.size() != 4 && w.size() != 5) return error = "usage: call PATH TYPE OP [ARG]", false;
        Node* n = NodeAt(w[1], error);
        if (!n) return false;
        const TypeInfo* t = Registry::Global().Find(w[2]);
        if (!t) return error = "no component type named " + w[2], false;
        Component* c = FindComponentByTypeName(n, w[2]);
        if (!c) return error = "no " + w[2] + " on " + w[1], false;
        const OperationInfo* op = t->FindOperation(w[3]);
        if (!op) return error = w[2] + " has no operation " + w[3], false;
        FieldValue arg;
        if (op->argKind != FieldKind::None) {
            if (w.size() != 5) return error = w[3] + " takes an argument (" + FieldKindName(op->argKind) + ")", false;
            if (op->argKind == FieldKind::NodeRef) {
                Node* target = NodeAt(w[4], error);
                if (!target) return false;
                arg = Ref<Node>(target);
            } else if (!ParseValue(op->argKind, w[4], arg, error)) {
                return false;
            }
        } else if (w.size() == 5) {
            return error = w[3] + " takes no argument", false;
        }
        op->invoke(c, arg);
        return true;
    }
    if (cmd == "expect") return Expect(w, error);
    if (cmd == "screenshot") {
        if (!need(2, "screenshot FILE")) return false;
        if (!hooks_.screenshot) return error = "screenshot needs a window build with a display; this run is headless", false;
        return hooks_.screenshot(w[1], error);
    }
    if (cmd == "quit") {
        quit = true;
        return true;
    }
    error = "unknown command " + cmd;
    return false;
}

bool ScenarioRunner::Expect(const std::vector<std::string>& w, std::string& error) {
    if (w.size() < 2) return error = "usage: expect text|active|store|nostore|global|scene|log ...", false;
    const std::string& what = w[1];
    if (what == "text") {
        if (w.size() != 4) return error = "usage: expect text PATH \"TEXT\"", false;
        Node* n = NodeAt(w[2], error);
        if (!n) return false;
        std::optional<std::string> shown = hooks_.readText ? hooks_.readText(n) : std::nullopt;
        if (!shown) return error = "no text label on " + w[2], false;
        if (*shown != w[3]) return error = "expected text \"" + w[3] + "\", found \"" + *shown + "\"", false;
        return true;
    }
    if (what == "active") {
        bool want;
        if (w.size() != 4 || !ParseBool(w[3], want)) return error = "usage: expect active PATH true|false", false;
        Node* n = NodeAt(w[2], error);
        if (!n) return false;
        if (n->activeInHierarchy() != want)
            return error = std::string("expected active ") + (want ? "true" : "false") + ", found " +
                           (n->activeInHierarchy() ? "true" : "false"),
                   false;
        return true;
    }
    if (what == "store") {
        if (w.size() != 5) return error = "usage: expect store int|float|string KEY VALUE", false;
        SettingsStore& s = SettingsStore::Current();
        const std::string& key = w[3];
        if (!s.HasKey(key)) return error = "expected store " + key + " = " + w[4] + ", found it was never written", false;
        if (w[2] == "int") {
            int64_t want;
            if (!ParseInt(w[4], want)) return error = "expected a whole number, found " + w[4], false;
            if (s.GetInt(key) != want)
                return error = "expected store " + key + " = " + w[4] + ", found " + std::to_string(s.GetInt(key)), false;
        } else if (w[2] == "float") {
            double want;
            if (!ParseFloat(w[4], want)) return error = "expected a number, found " + w[4], false;
            if (std::abs(s.GetFloat(key) - want) > kFloatTolerance)
                return error = "expected store " + key + " = " + w[4] + ", found " + std::to_string(s.GetFloat(key)), false;
        } else if (w[2] == "string") {
            if (s.GetString(key) != w[4])
                return error = "expected store " + key + " = \"" + w[4] + "\", found \"" + s.GetString(key) + "\"", false;
        } else {
            return error = "store kind must be int, float or string, found " + w[2], false;
        }
        return true;
    }
    if (what == "nostore") {
        if (w.size() != 3) return error = "usage: expect nostore KEY", false;
        if (SettingsStore::Current().HasKey(w[2])) return error = "expected " + w[2] + " never written, found it stored", false;
        return true;
    }
    if (what == "global") {
        if (w.size() != 4) return error = "usage: expect global NAME VALUE", false;
        const GlobalInfo* g = Registry::Global().FindGlobal(w[2]);
        if (!g) return error = "no global value named " + w[2], false;
        FieldValue want;
        if (!ParseValue(g->kind, w[3], want, error)) return false;
        FieldValue have = g->get();
        if (!SameValue(g->kind, have, want))
            return error = "expected global " + w[2] + " = " + w[3] + ", found " + Show(have), false;
        return true;
    }
    if (what == "scene") {
        if (w.size() != 3) return error = "usage: expect scene NAME", false;
        if (engine_.activeSceneName() != w[2])
            return error = "expected scene " + w[2] + ", found \"" + engine_.activeSceneName() + "\"", false;
        return true;
    }
    if (what == "log") {
        if (w.size() != 3) return error = "usage: expect log \"SUBSTRING\"", false;
        for (const std::string& l : LogHistory())
            if (l.find(w[2]) != std::string::npos) return true;
        return error = "expected a log line containing \"" + w[2] + "\", found none", false;
    }
    error = "unknown expectation " + what;
    return false;
}

}  // namespace velmor
