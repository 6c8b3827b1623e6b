#include "platform/content/content_system.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>

#include "platform/content/content.h"
#include "platform/content/content_limits.h"
#include "platform/content/json_reader.h"
#include "platform/content/node_compiler.h"

namespace platform {
namespace {

bool ReadContentFile(const std::string& path, std::string& out, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        why = "no such file";
        return false;
    }
    const auto size = fs::file_size(path, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    if (size > content::kMaxFileBytes) {
        why = "larger than " + std::to_string(content::kMaxFileBytes >> 20) + " MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot open it";
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    in.read(out.data(), static_cast<std::streamsize>(size));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

std::string LeafName(const std::string& templateName) {
    std::size_t slash = templateName.rfind('/');
    return slash == std::string::npos ? templateName : templateName.substr(slash + 1);
}

}  // namespace

void ContentSystem::SetRoot(std::string contentRoot) {
    while (contentRoot.size() > 1 && contentRoot.back() == '/') contentRoot.pop_back();
    root_ = std::move(contentRoot);
    cache_.clear();
}

bool ContentSystem::BuildSceneNamed(const std::string& name, std::vector<std::unique_ptr<Node>>& roots,
                                    std::string& error) {
    if (!IsPlainSceneName(name)) {
        error = "scene name " + content::Quote(name) +
                " is not a plain name (letters, digits, space, '_' or '-')";
        return false;
    }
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
    options.library = this;
    options.expectedName = name;
    return BuildScene(text, file, roots, error, options);
}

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
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    if (root_.empty()) {
        error = at("no content folder to find template " + content::Quote(name) + " in");
        return nullptr;
    }
    auto cycle = std::find(compiling_.begin(), compiling_.end(), name);
    if (cycle != compiling_.end()) {
        std::string chain;
        for (auto it = cycle; it != compiling_.end(); ++it) chain += *it + " -> ";
        error = at("template cycle: " + chain + name);
        return nullptr;
    }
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
    cache_[name] = spec;
    return spec;
}

}  // namespace platform
