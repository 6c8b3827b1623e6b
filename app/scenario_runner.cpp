/*
 * Plays a text script against the running engine line by line, then reports the first line that
 * failed or that the game quit on. RunFile passes the file's bytes to RunText, which cuts each
 * line into words with Tokenize and hands them to Execute; expect lines go on to Expect, and
 * component fields from there to ExpectField. Commands move time forward through Step, in frames
 * of kFrame, so a script waits in engine time, not wall-clock time. A command fails by returning
 * false with a message. A quit of the game is instead a flag in Application, which RunText looks
 * at after each line.
 */
#include "app/scenario_runner.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/ads/ad_network.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/input/input_feed.h"
#include "platform/store/settings_store.h"

namespace velmor {

using namespace platform;

namespace {

// An absolute allowance, needed because script numbers are parsed as doubles while the game holds
// floats: 0.1 stored as a float reads back as about 0.1000000015, which plain equality would
// refuse.
constexpr double kFloatTolerance = 1e-4;

// The whole text must be the number: "12a" stops at the a and fails, as do an empty word, a
// leading + or space, and a value beyond 64 bits.
bool ParseInt64(const std::string& s, int64_t& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Whole numbers of the script are 32-bit, like the game's int fields and stored ints.
bool ParseInt(const std::string& s, int64_t& out, std::string& error) {
    // Parsing in 64 bits first lets a value such as 3000000000 be refused here with a message;
    // callers cast the result to int and rely on this range.
    if (ParseInt64(s, out) && out >= INT_MIN && out <= INT_MAX) return true;
    error = "expected a whole number from " + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) +
            ", found " + s;
    return false;
}

// strtod reports where it stopped, so "1.5x" fails because the end of the text was not reached.
// The isfinite test turns away "inf", "nan" and overflow such as 1e999.
bool ParseDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

// Numbers end up in float fields and settings: finite and within float range.
bool ParseFloat(const std::string& s, double& out, std::string& error) {
    // 1e39 is a valid double but above FLT_MAX (about 3.4e38), and casting it to float would be
    // undefined, so it is refused before any caller casts.
    if (ParseDouble(s, out) && std::abs(out) <= FLT_MAX) return true;
    error = "expected a number within float range, found " + s;
    return false;
}

// Default stream output gives six significant digits without padding zeros: 0.5 shows as 0.5,
// where std::to_string would give 0.500000, and 1234.567 shows as 1234.57.
std::string Trimmed(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

// A number in [lo, hi]; `what` names it in the message.
bool ParseBounded(const std::string& s, double lo, double hi, const char* what, double& out,
                  std::string& error) {
    // Both ends are allowed. NaN cannot slip through the comparisons because ParseDouble has
    // already refused it.
    if (ParseDouble(s, out) && out >= lo && out <= hi) return true;
    error = std::string("expected ") + what + " from " + Trimmed(lo) + " to " + Trimmed(hi) + ", found " + s;
    return false;
}

// Zero is valid and negative times are not. The upper limit also bounds how long the time loops
// that use the result can run.
bool ParseSeconds(const std::string& s, double& out, std::string& error) {
    return ParseBounded(s, 0, ScenarioRunner::kMaxSeconds, "seconds", out, error);
}

// The result says whether the word was understood, and the value goes to `out`: "false" sets out
// to false but returns true. Other spellings, such as True or 1, are refused.
bool ParseBool(const std::string& s, bool& out) {
    if (s == "true") return out = true, true;
    if (s == "false") return out = false, true;
    return false;
}

// "x,y[,z[,w]]" with exactly `n` numbers.
bool ParseVector(const std::string& s, int n, double (&out)[4], std::string& error) {
    std::stringstream ss(s);
    std::string part;
    int i = 0;
    bool good = true;
    while (good && std::getline(ss, part, ',')) {
        // Tested before the write below, so a list with too many numbers ends the loop instead of
        // running past the end of `out`.
        if (i >= n) good = false;
        std::string ignored;
        // The message about the single part is dropped, since the one built below shows the
        // expected form of the whole list. An empty part, as in "1,,2", fails here.
        if (good && !ParseFloat(part, out[i++], ignored)) good = false;
    }
    // getline yields no empty part after a final comma, so "1,2," would count as two good numbers;
    // the look at the last character catches it.
    if (good && i == n && (s.empty() || s.back() != ',')) return true;
    static const char* forms[] = {"", "x", "x,y", "x,y,z", "r,g,b,a"};
    error = std::string("expected ") + forms[n] + " (numbers within float range), found " + s;
    return false;
}

// A script value for a field of this kind.
bool ParseValue(FieldKind kind, const std::string& text, FieldValue& out, std::string& error) {
    // `out` is assigned after a successful parse, so a refused word leaves it as it was. Vectors
    // and node references fall to the default; ExpectField and the call command read those
    // themselves.
    switch (kind) {
        case FieldKind::Bool: {
            bool b;
            if (!ParseBool(text, b)) return error = "expected true or false, found " + text, false;
            out = b;
            return true;
        }
        case FieldKind::Int: {
            int64_t i;
            if (!ParseInt(text, i, error)) return false;
            out = i;
            return true;
        }
        case FieldKind::Float: {
            double d;
            if (!ParseFloat(text, d, error)) return false;
            out = d;
            return true;
        }
        case FieldKind::String:
            out = text;
            return true;
        default:
            return error =
                       std::string("values of kind ") + FieldKindName(kind) + " cannot be set from a script",
                   false;
    }
}

// Quotes around strings make an empty text or trailing spaces visible in a failure message.
std::string Show(const FieldValue& v) {
    if (auto* s = std::get_if<std::string>(&v.v)) return "\"" + *s + "\"";
    return v.ToString();
}

// Both callers run ParseValue on the same kind first, which refuses the kinds that end in the
// default here. A kind added to ParseValue needs a case here too, or its comparisons would come
// out unequal.
bool SameValue(FieldKind kind, const FieldValue& a, const FieldValue& b) {
    switch (kind) {
        case FieldKind::Float:
            return std::abs(a.AsFloat() - b.AsFloat()) <= kFloatTolerance;
        case FieldKind::Int:
            return a.AsInt() == b.AsInt();
        case FieldKind::Bool:
            return a.AsBool() == b.AsBool();
        case FieldKind::String:
            return a.AsString() == b.AsString();
        default:
            return false;
    }
}

// Walks the history from its end, so the latest error wins. rfind with position 0 is a prefix
// test: a line that mentions "Error: " further in does not count. Empty when there is none.
std::string LastErrorLine() {
    const auto& history = LogHistory();
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (it->rfind("Error: ", 0) == 0) return *it;
    return {};
}

// The words of the next line that has any, from `from` on; empty at the end of the script.
std::vector<std::string> NextWords(const std::vector<std::string>& lines, size_t from) {
    std::vector<std::string> words;
    std::string error;
    // Blank and comment lines are passed over, so an expect quit may stand several lines below the
    // command that made the game quit.
    for (size_t i = from; i < lines.size(); ++i) {
        if (!ScenarioRunner::Tokenize(lines[i], words, error)) return {};  // a broken line is a line
        if (!words.empty()) return words;
    }
    return {};
}

}  // namespace

std::string ScenarioRunner::Printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Plain char may be signed, and then bytes of 0x80 and up would be negative, pass the <
        // 0x20 test and index outside the hex table. As unsigned they go through unchanged, which
        // keeps UTF-8 text readable.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            static const char* hex = "0123456789abcdef";
            out += "\\x";
            // The high half of the byte comes first, then the low half: an escape byte 0x1b gives
            // digits 1 and b, written \x1b. A newline becomes \x0a and so cannot break the
            // report's layout.
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// A failure takes two lines, the place with the script line and then the indented reason. Each
// text taken from outside goes through Printable, so the only line break is the one written here.
std::string ScenarioRunner::Result::Describe(const std::string& file) const {
    if (ok) return Printable(file) + ": all expectations held";
    return Printable(file) + ":" + std::to_string(line) + ": " + Printable(lineText) + "\n  " +
           Printable(message);
}

// Splits at spaces, tabs and carriage returns, which lets scripts with Windows line ends run. A
// quote opens a string at the start of a word and is an ordinary character inside one. A closing
// quote ends the word even without a space after it, so "a"b gives two words, and "" gives one
// empty word. On failure `out` may hold the words before the broken one.
bool ScenarioRunner::Tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        // Tested at the start of a word, so a # inside one, as in a#b, or inside quotes is kept.
        if (line[i] == '#') break;  // the rest is a comment
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // A backslash inside quotes takes the next character as it stands: \" is a quote,
                // and \n is the letter n, not a line break. A regular expression in quotes
                // therefore doubles its backslashes, "\\d+" for \d+.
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
    // Binary mode keeps the bytes the same on every platform; the carriage returns this may leave
    // are dropped by Tokenize.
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
    // The script is split in full before the first command runs, because a quit of the game is
    // judged by the lines that follow it.
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    // Records the failing line for Describe, counted from 1 as editors do, with the line end and
    // trailing spaces cut off.
    auto stop = [&](size_t index, std::string message) {
        result.ok = false;
        result.line = static_cast<int>(index + 1);
        std::string shown = lines[index];
        while (!shown.empty() && (shown.back() == '\r' || shown.back() == ' ')) shown.pop_back();
        result.lineText = shown;
        result.message = std::move(message);
    };
    for (size_t index = 0; index < lines.size(); ++index) {
        std::vector<std::string> words;
        std::string error;
        bool quit = false;
        bool ok = Tokenize(lines[index], words, error);
        // Skips blank and comment lines. Execute reads the first word without a check, so it must
        // not be given an empty list.
        if (ok && words.empty()) continue;
        if (ok) ok = Execute(words, error, quit);
        // Comes before the quit check: when a line both fails and makes the game quit, the line's
        // own message is reported.
        if (!ok) {
            stop(index, error);
            return result;
        }
        // The script's own quit ends the run here, and the lines after it are not even tokenized.
        if (quit) {
            result.quit = true;
            break;
        }
        // Commands that run frames return true when the game quits during them, so this check
        // after each line is the one place where such a quit ends the script.
        if (Application::quitRequested()) {
            // The next line may expect the quit (and lets the script go on); otherwise the run
            // ends here with the game's status.
            std::vector<std::string> next = NextWords(lines, index + 1);
            // Only the two words are looked at here; the status is compared when Expect runs that
            // line. Expect then resets the quit, otherwise this check would find it again straight
            // after and stop the script.
            if (next.size() >= 2 && next[0] == "expect" && next[1] == "quit") continue;
            std::string message = "the game quit with status " + std::to_string(Application::exitCode());
            if (std::string last = LastErrorLine(); !last.empty()) message += "; last error: " + last;
            stop(index, message);
            result.gameQuit = true;
            result.status = Application::exitCode();
            return result;
        }
    }
    return result;
}

// The frame runs before the flag is read, so a quit asked for during it is seen at once. False
// means that the game has quit, not that something failed.
bool ScenarioRunner::Step() {
    engine_.Frame(kFrame);
    return !Application::quitRequested();
}

// Stops at the frame in which the game quits, and runs nothing for zero.
bool ScenarioRunner::StepFrames(int64_t frames) {
    for (int64_t i = 0; i < frames; ++i)
        if (!Step()) return false;
    return true;
}

bool ScenarioRunner::StepFor(double seconds) {
    // Adding up frame times leaves rounding errors: a sum of 0.99999999999 where 1 was meant would
    // cost one frame more without the small allowance. For zero seconds the end lies just before
    // now, so no frame runs. Unscaled time lets a wait finish even when the script has set the
    // time scale to 0.
    const double end = engine_.unscaledTime() + seconds - 1e-9;
    while (engine_.unscaledTime() < end)
        if (!Step()) return false;
    return true;
}

// Finds a node by a path such as /Menu/Row[2]/Label, where [2] picks the third sibling named Row,
// as indexes start at 0. Returns null with a message when there is none.
Node* ScenarioRunner::FindPath(const Engine& engine, const std::string& path, std::string& error) {
    // Also makes sure that at least one character follows the slash, so the split below gives at
    // least one step and steps[0] is valid.
    if (path.size() < 2 || path[0] != '/') {
        error = "no node at " + path + " (paths start with /)";
        return nullptr;
    }
    struct StepName {
        std::string name;
        int index = -1;  // -1: the first of that name (the plain form)
    };
    std::vector<StepName> steps;
    bool indexed = false;
    std::stringstream ss(path.substr(1));
    std::string part;
    while (std::getline(ss, part, '/')) {
        StepName s{part, -1};
        // For Row[2] the bracket is at 3 and the length is 6, so the number is the 6 - 3 - 2 = 1
        // character from position 4. A part that is all bracket, like [2], or has no number
        // inside, like Row[x], is kept whole as a plain name.
        const size_t open = part.rfind('[');
        if (open != std::string::npos && open > 0 && part.back() == ']') {
            int64_t i = 0;
            if (ParseInt64(part.substr(open + 1, part.size() - open - 2), i) && i >= 0 && i <= INT_MAX) {
                s = StepName{part.substr(0, open), static_cast<int>(i)};
                indexed = true;
            }
        }
        steps.push_back(std::move(s));
    }
    Node* found = nullptr;
    // A path without an index is left to the engine's own lookup, so it resolves just as it does
    // for the game.
    if (!indexed) {
        found = engine.FindByPath(path);
    } else {
        // The k-th of the same name among each step's siblings; the first step among the roots
        // of every loaded scene in load order. Without an index on it, each root of that name is
        // tried in turn, as plain paths do.
        std::vector<Node*> roots;
        for (Scene* scene : engine.loadedScenes())
            for (const auto& r : scene->roots())
                if (!r->destroyed() && r->name() == steps[0].name) roots.push_back(r.get());
        // An index on the first step narrows the candidates to one root, or to none when it is too
        // high; the loop below then has nothing to try and the path is reported as not found.
        if (steps[0].index >= 0)
            roots = steps[0].index < static_cast<int>(roots.size())
                        ? std::vector<Node*>{roots[steps[0].index]}
                        : std::vector<Node*>{};
        for (Node* root : roots) {
            found = root;
            for (size_t i = 1; found && i < steps.size(); ++i) {
                // A step without an index holds -1 and becomes 0, the first child of that name.
                const int want = std::max(steps[i].index, 0);
                int seen = 0;
                Node* next = nullptr;
                // The count has to stay last in the condition, so that it moves for live children
                // of the right name alone. Among children Row, Gap, Row, Row, the step Row[2] is
                // the fourth child.
                for (const auto& c : found->children())
                    if (!c->destroyed() && c->name() == steps[i].name && seen++ == want) {
                        next = c.get();
                        break;
                    }
                found = next;
            }
            // The first root under which the whole path exists wins. Below the root each step
            // settles on one child, with no second try through a sibling.
            if (found) break;
        }
    }
    if (!found) error = "no node at " + path;
    return found;
}

// Commands look their node up afresh, so a path means whatever the loaded scenes hold when its
// line runs.
Node* ScenarioRunner::NodeAt(const std::string& path, std::string& error) {
    return FindPath(engine_, path, error);
}

// Runs one command, whose words must not be empty. False means that `error` says why. True also
// covers a command cut short because the game quit, which RunText finds out for itself; `quit` is
// set by the script's own quit command alone.
bool ScenarioRunner::Execute(const std::vector<std::string>& w, std::string& error, bool& quit) {
    const std::string& cmd = w[0];
    // The count includes the command itself: wait SECONDS is 2.
    auto need = [&](size_t n, const char* usage) {
        if (w.size() == n) return true;
        error = std::string("usage: ") + usage;
        return false;
    };

    // scene replaces what is loaded and must end up as the active scene, while scene+ is satisfied
    // once its load is done. Either gives up after kMaxLoadFrames frames.
    if (cmd == "scene" || cmd == "scene+") {
        if (!need(2, cmd == "scene" ? "scene NAME" : "scene+ NAME")) return false;
        const bool additive = cmd == "scene+";
        auto load = engine_.LoadSceneAsync(w[1], additive ? LoadMode::Additive : LoadMode::Replace);
        for (int i = 0; i < kMaxLoadFrames; ++i) {
            if (!Step()) return true;  // the quit is reported by the caller
            if (load->failed) return error = "scene " + w[1] + " could not be loaded (see the log)", false;
            if (load->isDone && (additive || engine_.activeSceneName() == w[1])) return true;
            // The load has finished but a different scene is active, so further frames are not
            // spent waiting and the message below names the active one.
            if (load->isDone && !additive) break;
        }
        error = "scene " + w[1] + " did not become the active scene; active: \"" + engine_.activeSceneName() +
                "\"";
        return false;
    }
    if (cmd == "global") {
        if (!need(3, "global NAME VALUE")) return false;
        // The registered kind of the value decides how the word is read, so a whole number for a
        // Bool global is refused.
        const GlobalInfo* g = Registry::Global().FindGlobal(w[1]);
        if (!g) return error = "no global value named " + w[1], false;
        FieldValue v;
        if (!ParseValue(g->kind, w[2], v, error)) return false;
        g->set(v);
        return true;
    }
    if (cmd == "store") {
        if (!need(4, "store int|float|string KEY VALUE")) return false;
        // Each number is parsed and range-checked before it is written, so a bad word leaves the
        // store untouched and the casts below stay in range.
        SettingsStore& s = SettingsStore::Current();
        if (w[1] == "int") {
            int64_t i;
            if (!ParseInt(w[3], i, error)) return false;
            s.SetInt(w[2], static_cast<int>(i));
        } else if (w[1] == "float") {
            double d;
            if (!ParseFloat(w[3], d, error)) return false;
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
        if (!need(2, "wait SECONDS") || !ParseSeconds(w[1], s, error)) return false;
        // The result can be ignored: a wait cut short by a quit is no failure of the command, and
        // RunText reads the quit flag next.
        StepFor(s);
        return true;
    }
    if (cmd == "frames") {
        int64_t n;
        if (!need(2, "frames N")) return false;
        // Zero is allowed and runs no frame.
        if (!ParseInt64(w[1], n) || n < 0 || n > kMaxFrames)
            return error =
                       "expected a frame count from 0 to " + std::to_string(kMaxFrames) + ", found " + w[1],
                   false;
        StepFrames(n);
        return true;
    }
    if (cmd == "timescale") {
        // Zero is a valid scale. Waits and holds still end under it because they measure unscaled
        // time.
        double s;
        if (!need(2, "timescale VALUE") || !ParseBounded(w[1], 0, kMaxTimeScale, "a time scale", s, error))
            return false;
        engine_.SetTimeScale(static_cast<float>(s));
        return true;
    }
    // All three put a finger down on the node, run a frame, do their middle part, lift, and run
    // one more frame, so that the press and the lift fall into different frames. Numbers, path and
    // hooks are checked before the finger goes down, so a badly written line starts no touch.
    if (cmd == "tap" || cmd == "hold" || cmd == "drag") {
        double seconds = 0, dx = 0, dy = 0;
        if (cmd == "tap" && !need(2, "tap PATH")) return false;
        if (cmd == "hold" && (!need(3, "hold PATH SECONDS") || !ParseSeconds(w[2], seconds, error)))
            return false;
        if (cmd == "drag") {
            if (!need(5, "drag PATH DX DY SECONDS")) return false;
            if (!ParseFloat(w[2], dx, error) || !ParseFloat(w[3], dy, error) ||
                !ParseSeconds(w[4], seconds, error))
                return false;
        }
        Node* n = NodeAt(w[1], error);
        if (!n) return false;
        if (!hooks_.touchDown || !hooks_.touchUp) return error = "touch input is not available", false;
        if (cmd == "drag" && !hooks_.touchMove) return error = "touch input is not available", false;
        if (!hooks_.touchDown(n, error)) return false;
        // The frames below may destroy the node. The Ref can be asked for it again at the lift,
        // where the raw pointer might dangle.
        Ref<Node> held(n);
        bool running = Step();
        if (cmd == "drag") {
            // Reference pixels of the 1280 x 800 layout to this screen's pixels.
            const Vec2 scale(static_cast<float>(Application::screenWidth()) / kReferenceWidth,
                             static_cast<float>(Application::screenHeight()) / kReferenceHeight);
            // On a 2560 x 1600 screen both scales are 2, so a drag of 100,50 moves the finger by
            // 200,100 pixels.
            const Vec2 offset(static_cast<float>(dx) * scale.x, static_cast<float>(dy) * scale.y);
            const double start = engine_.unscaledTime();
            const double end = start + seconds - 1e-9;
            // With zero seconds the end lies before the start, so the loop is skipped and the
            // division by `seconds` inside it cannot be by zero.
            while (running && engine_.unscaledTime() < end) {
                // The move is made before its frame runs, so one frame is added to aim at where
                // the finger should be when that frame ends. In a drag of four frames the moves
                // reach 1/4, 2/4, 3/4 and 4/4 of the way; the cap holds a last, partial frame at
                // the target.
                const float t = static_cast<float>((engine_.unscaledTime() - start + kFrame) / seconds);
                if (!hooks_.touchMove(offset * std::min(t, 1.0f), error)) return false;
                running = Step();
            }
            // Puts the finger exactly on the target whatever the rounding above gave, and makes
            // the whole move at once for a drag of zero seconds. The frame after it lets the game
            // see the finger there before it lifts.
            if (!hooks_.touchMove(offset, error)) return false;
            if (running) running = Step();
            if (!hooks_.touchUp(nullptr, error)) return false;  // lifts where the finger is now
        } else {
            // A tap has zero seconds and stays down for the one frame already run; a hold adds its
            // time to that frame.
            if (running && seconds > 0) running = StepFor(seconds);
            // The element may be gone by now (a tap that changes the scene): the finger still
            // lifts, wherever it is.
            if (!hooks_.touchUp(held.get(), error)) return false;
        }
        // Gives the game a frame in which to react to the lift before the next script line looks
        // at the result.
        if (running) Step();
        return true;
    }
    // The key is down for one frame plus SECONDS, so even 0 seconds is seen as a press.
    if (cmd == "key") {
        double seconds = 0;
        if (!need(3, "key NAME SECONDS")) return false;
        const Key key = ParseKey(w[1]);
        if (key == Key::None)
            return error = "unknown key " + w[1] + " (names as A, Up, Space, Return, F1)", false;
        if (!ParseSeconds(w[2], seconds, error)) return false;
        InputFeed::KeyDown(key);
        bool running = Step();
        if (running && seconds > 0) running = StepFor(seconds);
        // Released even if the game quit meanwhile: the script may go on after an expect quit, and
        // the key must not still be down then.
        InputFeed::KeyUp(key);
        if (running) Step();
        return true;
    }
    // Taps the field to give it the focus, types the text, then presses Return, with at least one
    // frame after each step.
    if (cmd == "type") {
        if (!need(3, "type PATH \"TEXT\"")) return false;
        Node* n = NodeAt(w[1], error);
        if (!n) return false;
        if (!hooks_.touchDown || !hooks_.touchUp || !hooks_.hasTextFocus)
            return error = "touch input is not available", false;
        Ref<Node> field(n);
        if (!hooks_.touchDown(n, error)) return false;
        bool running = Step();
        if (!hooks_.touchUp(field.get(), error)) return false;
        if (running) running = Step();
        // After a quit there is no point in checking the focus; true leaves the quit for RunText
        // to judge.
        if (!running) return true;
        // The tap's two frames may have removed the node, so the Ref is tested before the hook is
        // given it.
        if (!field.get() || !hooks_.hasTextFocus(field.get()))
            return error = "no text input field took the focus at " + w[1], false;
        // Typed, then Return ends the edit.
        InputFeed::Text(w[2]);
        // The text gets a frame of its own before Return is pressed. If the game quits in it, no
        // key is down yet and nothing has to be released.
        if (!Step()) return true;
        InputFeed::KeyDown(Key::Return);
        running = Step();
        InputFeed::KeyUp(Key::Return);  // let go even when the game quit meanwhile
        if (running) Step();
        return true;
    }
    if (cmd == "ads") {
        if (!need(3, "ads fill RATE | ads latency SECONDS")) return false;
        AdNetwork& ads = AdNetwork::Instance();
        // Works on a local copy of the current settings and sends the whole set back, so the
        // values this line does not name are kept.
        AdSettings s = ads.settings();
        double v;
        if (w[1] == "fill") {
            if (!ParseBounded(w[2], 0, 1, "a fill rate", v, error)) return false;
            s.fillRate = v;
        } else if (w[1] == "latency") {
            if (!ParseSeconds(w[2], v, error)) return false;
            // One number sets both delays, the one for loading and the one for initialising.
            s.loadLatency = v;
            s.initialiseLatency = v;
        } else {
            return error = "usage: ads fill RATE | ads latency SECONDS", false;
        }
        ads.SetSettings(s);
        return true;
    }
    if (cmd == "call") {
        // Whether ARG is needed depends on the operation, which is not known until it is looked
        // up; here both lengths pass.
        if (w.size() != 4 && w.size() != 5) return error = "usage: call PATH TYPE OP [ARG]", false;
        Node* n = NodeAt(w[1], error);
        if (!n) return false;
        // Looking the type up before the component tells a misspelt type name apart from a node
        // that lacks the component.
        const TypeInfo* t = Registry::Global().Find(w[2]);
        if (!t) return error = "no component type named " + w[2], false;
        Component* c = FindComponentByTypeName(n, w[2]);
        if (!c) return error = "no " + w[2] + " on " + w[1], false;
        const OperationInfo* op = t->FindOperation(w[3]);
        if (!op) return error = w[2] + " has no operation " + w[3], false;
        FieldValue arg;
        if (op->argKind != FieldKind::None) {
            if (w.size() != 5)
                return error = w[3] + " takes an argument (" + FieldKindName(op->argKind) + ")", false;
            // A node argument is written as a path and resolved here, since ParseValue has no way
            // to look one up.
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
        // Runs the operation at once, without a frame. What it sets off in later frames shows
        // after a wait or frames line. For an operation without an argument, `arg` is still a
        // default value.
        op->invoke(c, arg);
        return true;
    }
    if (cmd == "expect") return Expect(w, error);
    if (cmd == "screenshot") {
        if (!need(2, "screenshot FILE")) return false;
        if (!hooks_.screenshot)
            return error = "screenshot needs a window build with a display; this run is headless", false;
        return hooks_.screenshot(w[1], error);
    }
    if (cmd == "quit") {
        if (!need(1, "quit")) return false;
        // Just raises the flag; RunText ends the script when it sees it.
        quit = true;
        return true;
    }
    error = "unknown command " + cmd;
    return false;
}

// Checks one thing about the state the game is in now. No expectation runs a frame, so anything
// that needs time has to be waited for on an earlier line. Each branch checks the number of words
// before it reads beyond w[1], and expect quit is the one that also changes state.
bool ScenarioRunner::Expect(const std::vector<std::string>& w, std::string& error) {
    if (w.size() < 2)
        return error =
                   "usage: expect "
                   "text|active|store|nostore|global|scene|log|quit|tagged|link|field|timescale|"
                   "volume|playing ...",
               false;
    const std::string& what = w[1];
    if (what == "text") {
        // The ~ means a pattern when another word follows it. With four words, expect text PATH ~
        // compares the label with a literal ~.
        const bool pattern = w.size() == 5 && w[3] == "~";
        if (w.size() != 4 && !pattern)
            return error = "usage: expect text PATH \"TEXT\" | expect text PATH ~ \"REGEX\"", false;
        std::optional<std::regex> re;
        // The pattern is compiled before the node is looked up, so a mistake in it is reported
        // even when the path is wrong as well. The std::regex constructor throws on bad syntax.
        if (pattern) {
            try {
                re.emplace(w[4], std::regex::ECMAScript);
            } catch (const std::regex_error& e) {
                return error = "bad regular expression \"" + w[4] + "\": " + e.what(), false;
            }
        }
        Node* n = NodeAt(w[2], error);
        if (!n) return false;
        // A missing hook and a node without a label both come out as no text, and both fail;
        // neither counts as an empty label.
        std::optional<std::string> shown = hooks_.readText ? hooks_.readText(n) : std::nullopt;
        if (!shown) return error = "no text label on " + w[2], false;
        if (pattern) {
            bool matched = false;
            try {
                // Searches for the pattern anywhere in the text: 2 matches "Lap 2 of 3". A pattern
                // meant for the whole text needs ^ and $. Matching can throw too, when an
                // expression proves too complex for the library.
                matched = std::regex_search(*shown, *re);
            } catch (const std::regex_error& e) {
                return error = "the regular expression \"" + w[4] + "\" could not be matched: " + e.what(),
                       false;
            }
            if (!matched)
                return error = "expected text matching \"" + w[4] + "\", found \"" + *shown + "\"", false;
            return true;
        }
        if (*shown != w[3]) return error = "expected text \"" + w[3] + "\", found \"" + *shown + "\"", false;
        return true;
    }
    if (what == "active") {
        bool want;
        if (w.size() != 4 || !ParseBool(w[3], want))
            return error = "usage: expect active PATH true|false", false;
        Node* n = NodeAt(w[2], error);
        if (!n) return false;
        if (n->activeInHierarchy() != want)
            return error = std::string("expected active ") + (want ? "true" : "false") + ", found " +
                           (n->activeInHierarchy() ? "true" : "false"),
                   false;
        return true;
    }
    // The six-word form with an operator is taken first. With float or string as the kind, six
    // words fall through to the branch below, which answers with the usage.
    if (what == "store" && w.size() == 6 && w[2] == "int") {
        // expect store int KEY OP VALUE: a stored counter compared (a wallet within a range).
        const std::string &key = w[3], &op = w[4];
        int64_t want = 0;
        if (!ParseInt(w[5], want, error)) return false;
        SettingsStore& s = SettingsStore::Current();
        // A key that was never written fails under each operator, != included, rather than
        // standing for some number.
        if (!s.HasKey(key))
            return error = "expected store " + key + " " + op + " " + w[5] + ", found it was never written", false;
        const int64_t have = s.GetInt(key);
        bool ok;
        if (op == "=") ok = have == want;
        else if (op == "!=") ok = have != want;
        else if (op == "<") ok = have < want;
        else if (op == "<=") ok = have <= want;
        else if (op == ">") ok = have > want;
        else if (op == ">=") ok = have >= want;
        else return error = "expected one of = != < <= > >=, found " + op, false;
        if (!ok)
            return error = "expected store " + key + " " + op + " " + w[5] + ", found " + std::to_string(have), false;
        return true;
    }
    if (what == "store") {
        if (w.size() != 5) return error = "usage: expect store int|float|string KEY [OP] VALUE", false;
        SettingsStore& s = SettingsStore::Current();
        const std::string& key = w[3];
        if (w[2] != "int" && w[2] != "float" && w[2] != "string")
            return error = "store kind must be int, float or string, found " + w[2], false;
        int64_t wantInt = 0;
        double wantFloat = 0;
        // The wanted number is parsed before the key is looked up, so a malformed line is reported
        // as such even when the key is missing.
        if (w[2] == "int" && !ParseInt(w[4], wantInt, error)) return false;
        if (w[2] == "float" && !ParseFloat(w[4], wantFloat, error)) return false;
        if (!s.HasKey(key))
            return error = "expected store " + key + " = " + w[4] + ", found it was never written", false;
        if (w[2] == "int") {
            if (s.GetInt(key) != wantInt)
                return error = "expected store " + key + " = " + w[4] + ", found " +
                               std::to_string(s.GetInt(key)),
                       false;
        } else if (w[2] == "float") {
            // The stored float is widened to double here, so the same allowance applies as for
            // fields and globals.
            if (std::abs(s.GetFloat(key) - wantFloat) > kFloatTolerance)
                return error = "expected store " + key + " = " + w[4] + ", found " + Trimmed(s.GetFloat(key)),
                       false;
        } else if (s.GetString(key) != w[4]) {
            return error =
                       "expected store " + key + " = \"" + w[4] + "\", found \"" + s.GetString(key) + "\"",
                   false;
        }
        return true;
    }
    if (what == "nostore") {
        if (w.size() != 3) return error = "usage: expect nostore KEY", false;
        if (SettingsStore::Current().HasKey(w[2]))
            return error = "expected " + w[2] + " never written, found it stored", false;
        return true;
    }
    if (what == "global") {
        if (w.size() != 4) return error = "usage: expect global NAME VALUE", false;
        const GlobalInfo* g = Registry::Global().FindGlobal(w[2]);
        if (!g) return error = "no global value named " + w[2], false;
        FieldValue want;
        // Reads the word by the global's own kind, and so also refuses the kinds that SameValue
        // cannot compare.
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
        // Looks through all the history the log holds, not just the lines since the last command,
        // so an earlier match also satisfies it. Upper and lower case differ.
        for (const std::string& l : LogHistory())
            if (l.find(w[2]) != std::string::npos) return true;
        return error = "expected a log line containing \"" + w[2] + "\", found none", false;
    }
    if (what == "quit") {
        int64_t status;
        if (w.size() != 3) return error = "usage: expect quit STATUS", false;
        if (!ParseInt(w[2], status, error)) return false;
        // Fails if the game is still running; the flag must have been raised by an earlier line.
        if (!Application::quitRequested())
            return error = "expected the game to quit with status " + w[2] + ", found it running", false;
        if (Application::exitCode() != status)
            return error =
                       "expected quit status " + w[2] + ", found " + std::to_string(Application::exitCode()),
                   false;
        // Clears the quit so that RunText goes on with the next line. After a wrong status it
        // stays set, but the script has stopped by then.
        Application::ResetQuit();
        return true;
    }
    if (what == "tagged") {
        int64_t want;
        if (w.size() != 4) return error = "usage: expect tagged TAG N", false;
        if (!ParseInt64(w[3], want) || want < 0 || want > INT_MAX)
            return error = "expected a count from 0 to " + std::to_string(INT_MAX) + ", found " + w[3], false;
        const size_t have = engine_.FindAllWithTag(w[2]).size();
        // The size is made signed for the comparison; `want` is already known to lie between 0 and
        // INT_MAX.
        if (static_cast<int64_t>(have) != want)
            return error = "expected " + w[3] + " active nodes tagged " + w[2] + ", found " +
                           std::to_string(have),
                   false;
        return true;
    }
    if (what == "link") {
        if (w.size() != 3) return error = "usage: expect link \"PREFIX\"", false;
        const auto& opened = Application::openedUrls();
        // A prefix is enough, so a link whose ending changes from run to run can still be checked,
        // and one match among the opened links will do.
        for (const std::string& url : opened)
            if (url.rfind(w[2], 0) == 0) return true;
        error = "expected a link opened starting with \"" + w[2] + "\", found ";
        if (opened.empty()) return error += "none opened", false;
        // On failure the message lists each link that was opened, to show what came instead.
        error += "only";
        for (const std::string& url : opened) error += " \"" + url + "\"";
        return false;
    }
    if (what == "advert") {
        if (w.size() != 3 || (w[2] != "none" && w[2] != "interstitial" && w[2] != "rewarded"))
            return error = "usage: expect advert none|interstitial|rewarded", false;
        const auto show = AdNetwork::Instance().CurrentShow();
        // No current show reads as "none", so the same comparison checks that no advert is up.
        const std::string have = show ? AdFormatName(show->format) : "none";
        if (have != w[2]) return error = "expected advert " + w[2] + " on screen, found " + have, false;
        return true;
    }
    if (what == "timescale") {
        double want;
        if (w.size() != 3) return error = "usage: expect timescale VALUE", false;
        // Not held to the range of the timescale command: a value outside it is compared like any
        // other number and simply does not match.
        if (!ParseFloat(w[2], want, error)) return false;
        if (std::abs(engine_.timeScale() - want) > kFloatTolerance)
            return error = "expected time scale " + w[2] + ", found " + Trimmed(engine_.timeScale()), false;
        return true;
    }
    if (what == "volume") {
        double want;
        if (w.size() != 3) return error = "usage: expect volume VALUE", false;
        if (!ParseFloat(w[2], want, error)) return false;
        if (std::abs(AudioListener::volume() - want) > kFloatTolerance)
            return error = "expected listener volume " + w[2] + ", found " + Trimmed(AudioListener::volume()),
                   false;
        return true;
    }
    if (what == "playing") {
        bool want;
        if (w.size() != 4 || !ParseBool(w[3], want))
            return error = "usage: expect playing PATH true|false", false;
        Node* n = NodeAt(w[2], error);
        if (!n) return false;
        const AudioSource* source = n->GetComponent<AudioSource>();
        // A node without an AudioSource fails for false as well; it does not count as silent.
        if (!source) return error = "no AudioSource on " + w[2], false;
        if (source->IsPlaying() != want)
            return error = std::string("expected playing ") + (want ? "true" : "false") + ", found " +
                           (source->IsPlaying() ? "true" : "false"),
                   false;
        return true;
    }
    if (what == "field") return ExpectField(w, error);
    error = "unknown expectation " + what;
    return false;
}

// Compares one field of a component with a script value. The field's registered kind decides both
// how the word is read and which operators are allowed.
bool ScenarioRunner::ExpectField(const std::vector<std::string>& w, std::string& error) {
    if (w.size() != 7)
        return error = "usage: expect field PATH TYPE FIELD = | != | < | <= | > | >= VALUE", false;
    const std::string &path = w[2], &type = w[3], &name = w[4], &op = w[5], &text = w[6];
    // The position in this list is used as an index further down: the held arrays for Int and
    // Float follow the same order, and the first two entries are the ones that need no ordering. A
    // change here has to be made there too.
    static const char* ops[] = {"=", "!=", "<", "<=", ">", ">="};
    int opIndex = -1;
    for (int i = 0; i < 6; ++i)
        if (op == ops[i]) opIndex = i;
    if (opIndex < 0) return error = "expected one of = != < <= > >=, found " + op, false;
    const bool ordering = opIndex >= 2;

    Node* n = NodeAt(path, error);
    if (!n) return false;
    const TypeInfo* t = Registry::Global().Find(type);
    if (!t) return error = "no component type named " + type, false;
    Component* c = FindComponentByTypeName(n, type);
    if (!c) return error = "no " + type + " on " + path, false;

    FieldKind kind;
    FieldValue have;
    // A registered field named "enabled" takes precedence; otherwise that name reads the
    // component's own switch, which needs no registration.
    if (const FieldInfo* f = t->FindField(name)) {
        kind = f->kind == FieldKind::Quat ? FieldKind::Vec3 : f->kind;  // rotations read as Euler angles
        have = f->get(c);
    } else if (name == "enabled") {
        kind = FieldKind::Bool;
        have = c->enabled();
    } else {
        return error = type + " has no field " + name, false;
    }
    const std::string subject = type + "." + name;
    // Returns false so that a case can fill in the message and fail in one statement.
    auto fail = [&](const std::string& shown) {
        error = "expected " + subject + " " + op + " " + text + ", found " + shown;
        return false;
    };

    switch (kind) {
        case FieldKind::Bool:
        case FieldKind::String: {
            if (ordering)
                return error = subject + " is a " + FieldKindName(kind) + ": only = and != compare it", false;
            FieldValue want;
            if (!ParseValue(kind, text, want, error)) return false;
            const bool same = SameValue(kind, have, want);
            // Just = and != get this far. With = the line fails when the values differ, with !=
            // when they are the same: same = true against opIndex 1 gives true != false, a
            // failure.
            if (same != (opIndex == 0)) return fail(Show(have));
            return true;
        }
        case FieldKind::Int: {
            int64_t want;
            if (!ParseInt(text, want, error)) return false;
            const int64_t v = have.AsInt();
            // All six answers are worked out and the operator picks one. For v = 5 and want = 5
            // they are true, false, false, true, false, true.
            const bool held[] = {v == want, v != want, v<want, v <= want, v> want, v >= want};
            if (!held[opIndex]) return fail(std::to_string(v));
            return true;
        }
        case FieldKind::Float: {
            double want;
            if (!ParseFloat(text, want, error)) return false;
            const double v = have.AsFloat(), tol = kFloatTolerance;
            // The allowance widens =, <= and >=, while < and > stay exact. With v = 1.00005 and
            // want = 1, the operators =, <=, >= and > all hold, and != and < do not.
            const bool held[] = {std::abs(v - want) <= tol, std::abs(v - want) > tol,
                                 v<want, v <= want + tol, v> want, v >= want - tol};
            if (!held[opIndex]) return fail(Trimmed(v));
            return true;
        }
        case FieldKind::Vec2:
        case FieldKind::Vec3:
        case FieldKind::Vec4: {
            if (ordering)
                return error = subject + " is a " + FieldKindName(kind) + ": only = and != compare it", false;
            const int count = kind == FieldKind::Vec2 ? 2 : kind == FieldKind::Vec3 ? 3 : 4;
            double want[4] = {0, 0, 0, 0};
            if (!ParseVector(text, count, want, error)) return false;
            double v[4] = {0, 0, 0, 0};
            // A FieldValue holds one type at a time, so no more than one of these three copies
            // takes effect, and components it lacks stay 0.
            if (auto* p = std::get_if<Vec2>(&have.v)) v[0] = p->x, v[1] = p->y;
            if (auto* p = std::get_if<Vec3>(&have.v)) v[0] = p->x, v[1] = p->y, v[2] = p->z;
            if (auto* p = std::get_if<Vec4>(&have.v)) v[0] = p->x, v[1] = p->y, v[2] = p->z, v[3] = p->w;
            bool same = true;
            // Each component has its own allowance. One that is further off makes the vectors
            // differ, which is enough for != to hold: 1,2,3 against 1,2,3.5.
            for (int i = 0; i < count; ++i) same = same && std::abs(v[i] - want[i]) <= kFloatTolerance;
            if (same != (opIndex == 0)) {
                std::string shown;
                for (int i = 0; i < count; ++i) shown += (i ? "," : "") + Trimmed(v[i]);
                return fail(shown);
            }
            return true;
        }
        case FieldKind::NodeRef: {
            if (ordering) return error = subject + " is a node reference: only = and != compare it", false;
            Node* want = nullptr;
            // The word null stands for no node. Anything else must be the path of an existing
            // node, even with !=, so a mistyped path cannot pass as "different".
            if (text != "null" && !(want = NodeAt(text, error))) return false;
            auto* ref = std::get_if<Ref<Node>>(&have.v);
            Node* is = ref ? ref->get() : nullptr;
            // Compares the nodes themselves, not their names, so two nodes with the same name are
            // different. The message can therefore show a name equal to the last part of the
            // wanted path.
            if ((is == want) != (opIndex == 0)) return fail(is ? "'" + is->name() + "'" : "null");
            return true;
        }
        default:
            return error = std::string("fields of kind ") + FieldKindName(kind) + " cannot be compared",
                   false;
    }
}

}  // namespace velmor
