/*
 * Reads scene and template files from a content folder and hands out compiled templates. A scene
 * name is checked, made into a path, read whole and passed to BuildScene with this system as the
 * template source. A template gets the same check and read, then is parsed, compiled and cached.
 * The compiler holds a pointer to this system and can come back for a nested template, so the list
 * of names being compiled is what stops a cycle or an overlong chain. That list and the cache have
 * no lock, so calls must not overlap between threads.
 */
#include "platform/content/content_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/content/content.h"
#include "platform/content/content_limits.h"
#include "platform/content/json_reader.h"
#include "platform/content/node_compiler.h"

namespace platform {
namespace {

// "Cars/Jeep" gives "Jeep", and a name without folders comes back whole. The result is the default
// name of the template's node.
std::string LeafName(const std::string& templateName) {
    std::size_t slash = templateName.rfind('/');
    return slash == std::string::npos ? templateName : templateName.substr(slash + 1);
}

}  // namespace

bool ReadContentFile(const std::string& path, std::string& out, std::string& why, std::size_t maxBytes) {
    // Opened without blocking and checked on the open file, so a pipe or device put in a file's
    // place can neither hang the game nor feed it without end.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // ENOTDIR means that a folder in the path is really a file, so to the reader the file is
        // just as absent.
        why = errno == ENOENT || errno == ENOTDIR ? "no such file" : std::strerror(errno);
        return false;
    }
    // Closes the descriptor on every return below, early failures included.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
        return false;
    }
    auto tooLarge = [&] {
        // The shift drops any remainder: a limit of 8388608 bytes reads "8 MB" and one of 65536
        // reads "64 KB".
        why = maxBytes >= (1u << 20) ? "larger than " + std::to_string(maxBytes >> 20) + " MB"
                                     : "larger than " + std::to_string(maxBytes >> 10) + " KB";
        return false;
    };
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return tooLarge();
    out.assign(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    // One byte past the size shows a file that grew while it was read.
    char extra = 0;
    // read may return less than was asked, so the loop goes on until it returns 0. Once the buffer
    // is full it asks for a single byte: none means the end, while one that arrives is appended
    // and the limit is checked again.
    while (true) {
        char* at = got < out.size() ? out.data() + got : &extra;
        const std::size_t want = got < out.size() ? out.size() - got : 1;
        const ssize_t n = read(fd, at, want);
        // A signal came before any data was read, so the same read is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        if (got >= out.size()) {
            if (out.size() >= maxBytes) return tooLarge();
            out.push_back(extra);
            ++got;
            continue;
        }
        got += static_cast<std::size_t>(n);
    }
    // A file that shrank while being read leaves zero bytes at the end of the buffer; this cuts
    // them off.
    out.resize(got);
    return true;
}

// Trailing slashes go, so "data/content//" becomes "data/content", but a lone "/" is kept.
void ContentSystem::SetRoot(std::string contentRoot) {
    while (contentRoot.size() > 1 && contentRoot.back() == '/') contentRoot.pop_back();
    root_ = std::move(contentRoot);
    // The cache is keyed by name alone, so an entry from the old folder would otherwise answer for
    // the same name in the new one.
    cache_.clear();
}

bool ContentSystem::BuildSceneNamed(const std::string& name, std::vector<std::unique_ptr<Node>>& roots,
                                    std::string& error) {
    if (!IsPlainSceneName(name)) {
        error = "scene name " + content::Quote(name) +
                " is not a plain name (letters, digits, space, '_' or '-')";
        return false;
    }
    // With an empty root the path would become "/scenes/...", at the top of the file system.
    if (root_.empty()) {
        error = "no content folder to load scene " + content::Quote(name) + " from";
        return false;
    }
    const std::string file = SceneFile(name);
    std::string text, why;
    if (!ReadContentFile(file, text, why)) {
        error = file + ": cannot read the scene (" + why + ")";
        return false;
    }
    BuildOptions options;
    // Templates then come from the same folder as the scene, even when this system is not the
    // current engine's.
    options.library = this;
    options.expectedName = name;
    return BuildScene(text, file, roots, error, options);
}

// Turns exceptions into a message and null. The shared pointer keeps a spec alive for its holder
// after the cache is cleared.
std::shared_ptr<const content::NodeSpec> ContentSystem::Template(const std::string& name, std::string& error,
                                                                 const std::string& usage) {
    try {
        return LoadTemplate(name, error, usage);
    } catch (const std::exception& e) {
        error = (usage.empty() ? std::string() : usage + ": ") + "cannot load template " +
                content::Quote(name) + " (" + e.what() + ")";
        return nullptr;
    }
}

std::shared_ptr<const content::NodeSpec> ContentSystem::LoadTemplate(const std::string& name,
                                                                     std::string& error,
                                                                     const std::string& usage) {
    auto at = [&](const std::string& what) { return usage.empty() ? what : usage + ": " + what; };
    if (!IsPlainTemplateName(name)) {
        error = at("template name " + content::Quote(name) +
                   " is not a plain name (letters, digits, space, '_' or '-', folders split by '/')");
        return nullptr;
    }
    // A template enters the cache only once it is complete, so one still being compiled is not
    // found here and reaches the cycle check.
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    if (root_.empty()) {
        error = at("no content folder to find template " + content::Quote(name) + " in");
        return nullptr;
    }
    auto cycle = std::find(compiling_.begin(), compiling_.end(), name);
    if (cycle != compiling_.end()) {
        std::string chain;
        // The chain starts at the repeated name: with X, A and B open, a request for A reports "A
        // -> B -> A" and leaves X out.
        for (auto it = cycle; it != compiling_.end(); ++it) chain += *it + " -> ";
        error = at("template cycle: " + chain + name);
        return nullptr;
    }
    // With 32 templates open, a request for one more that is not cached is refused.
    if (compiling_.size() >= content::kMaxTemplateNesting) {
        error = at("templates built from templates more than " +
                   std::to_string(content::kMaxTemplateNesting) + " deep");
        return nullptr;
    }
    const std::string file = TemplateFile(name);
    std::string text, why;
    if (!ReadContentFile(file, text, why)) {
        error = at("no template " + content::Quote(name) + " (cannot read " + file + ": " + why + ")");
        return nullptr;
    }
    // Parse and compile errors name the template's own file, so the user of the template is added
    // at the end instead of in front.
    const std::string usedBy = usage.empty() ? std::string() : " (used by " + usage + ")";

    // Popped however the compile ends, so a failed template does not look like a cycle later.
    compiling_.push_back(name);
    struct Pop {
        std::vector<std::string>& list;
        ~Pop() { list.pop_back(); }
    } pop{compiling_};

    content::JsonDocument doc;
    if (!doc.Parse(text, file, error)) {
        error += usedBy;
        return nullptr;
    }
    content::SpecCompiler compiler(this, file);
    auto spec = std::make_shared<content::NodeSpec>();
    if (!compiler.CompileTemplate(doc.root(), LeafName(name), *spec)) {
        error = compiler.error() + usedBy;
        return nullptr;
    }
    // Failures are not cached, so the next request reads the file again and sees any change made
    // to it.
    cache_[name] = spec;
    return spec;
}

}  // namespace platform
