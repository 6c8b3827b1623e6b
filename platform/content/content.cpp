/*
 * Turns JSON text into detached node trees and puts copies of templates into the running game.
 * Scene text passes three stages: JsonDocument parses it, SpecCompiler makes NodeSpecs from it,
 * and TreeBuilder makes nodes whose references are resolved last; the caller receives the roots
 * only after that. Instantiation starts from a spec held by the ContentSystem and joins the same
 * path at the builder. InstallContent must run before an engine can load scenes by name from the
 * content folder. Exceptions thrown while building become messages, like other failures.
 */
#include "platform/content/content.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "platform/content/content_limits.h"
#include "platform/content/json_reader.h"
#include "platform/content/node_compiler.h"
#include "platform/content/tree_builder.h"
#include "platform/core/log.h"

namespace platform {

// Only ASCII letters, digits, '_', '-' and space pass, so a name can hold neither '/' nor '.', and
// "../Racing" is refused before it becomes part of a path. Length is counted in bytes, 128 at
// most.
bool IsPlainSceneName(std::string_view name) {
    if (name.empty() || name.size() > content::kMaxNameLength) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-' || c == ' '))
            return false;
    return true;
}

// Checks the parts between slashes one by one with the scene rule: "Cars/Jeep" tests "Cars", then
// "Jeep". "/Jeep", "Cars/" and "A//B" leave an empty part and fail. The whole name may take 256
// bytes, however many folders it has.
bool IsPlainTemplateName(std::string_view name) {
    if (name.empty() || name.size() > 2 * content::kMaxNameLength) return false;
    while (true) {
        std::size_t slash = name.find('/');
        if (!IsPlainSceneName(name.substr(0, slash))) return false;
        if (slash == std::string_view::npos) return true;
        name.remove_prefix(slash + 1);
    }
}

bool BuildScene(std::string_view text, const std::string& fileLabel,
                std::vector<std::unique_ptr<Node>>& roots, std::string& error, const BuildOptions& options) {
    try {
        ContentSystem* library = options.library;
        // Stays null when there is no current engine or it has no content system; the text is then
        // compiled without a template source.
        if (!library && Engine::current()) library = Engine::current()->FindSystem<ContentSystem>();

        std::vector<content::NodeSpec> specs;
        {
            // The document and the compiler end with this block, so only the specs carry on to the
            // build.
            content::JsonDocument doc;
            if (!doc.Parse(text, fileLabel, error)) return false;
            content::SpecCompiler compiler(library, fileLabel);
            if (!compiler.CompileScene(doc.root(), options.expectedName, specs)) {
                error = compiler.error();
                return false;
            }
        }
        // Everything is built detached and only handed over once every reference resolved, so a
        // failure leaves nothing behind.
        content::TreeBuilder builder;
        std::vector<std::unique_ptr<Node>> built;
        // Bare pointers in the order of the specs, for the resolver. Moving the owning pointers
        // later does not move the nodes.
        std::vector<Node*> raw;
        built.reserve(specs.size());
        for (const content::NodeSpec& s : specs) {
            built.push_back(builder.Build(s));
            raw.push_back(built.back().get());
        }
        if (!builder.ResolveReferences(raw, error)) return false;
        for (auto& n : built) roots.push_back(std::move(n));
        return true;
    } catch (const std::exception& e) {
        error = fileLabel + ": cannot load (" + e.what() + ")";
        return false;
    }
}

ContentSystem& InstallContent(Engine& engine, std::string contentRoot) {
    ContentSystem& system = engine.System<ContentSystem>();
    system.SetRoot(std::move(contentRoot));
    ContentSystem* sys = &system;
    // The callback holds a bare pointer, so the system must live for as long as the engine may
    // call it.
    engine.SetSceneBuilder([sys](const std::string& name, std::vector<std::unique_ptr<Node>>& roots,
                                 std::string& error) { return sys->BuildSceneNamed(name, roots, error); });
    return system;
}

namespace {

// Position and rotation are in world space and come as a pair, both null or both set: only
// position is tested before both are read.
Node* InstantiateAt(const std::string& templateName, Node* parent, const Vec3* position,
                    const Quat* rotation) {
    const std::string what = "Instantiate(" + content::Quote(templateName) + ")";
    Engine* engine = Engine::current();
    ContentSystem* library = engine ? engine->FindSystem<ContentSystem>() : nullptr;
    if (!library) {
        LogError(what + ": no content installed");
        return nullptr;
    }
    if (parent && parent->destroyed()) {
        LogError(what + ": the parent node is destroyed");
        return nullptr;
    }
    std::unique_ptr<Node> tree;
    try {
        std::string error;
        std::shared_ptr<const content::NodeSpec> spec = library->Template(templateName, error, what);
        if (!spec) {
            LogError(error);
            return nullptr;
        }
        content::TreeBuilder builder(parent);
        tree = builder.Build(*spec);
        // Absolute paths name nodes of the loaded scenes; the new tree is not in one yet.
        if (!builder.ResolveReferences({}, error)) {
            LogError(error);
            return nullptr;
        }
    } catch (const std::exception& e) {
        LogError(what + ": cannot build (" + std::string(e.what()) + ")");
        return nullptr;
    }
    if (position) {
        // Placed before it enters, so OnCreate and OnEnable see the final pose.
        tree->SetLocalPosition(parent ? parent->InverseTransformPoint(*position) : *position);
        // A child's world rotation is its parent's times its own, so the inverse takes the
        // parent's share out: under a parent turned 90 degrees about Y, a wanted 90 degrees about
        // Y leaves no local rotation.
        tree->SetLocalRotation(parent ? glm::inverse(parent->rotation()) * *rotation : *rotation);
    }
    if (parent) return parent->AddChild(std::move(tree));
    Scene* scene = engine->activeScene();
    // A root needs a scene to own it, so an unnamed one is made when none is active.
    if (!scene) scene = engine->CreateScene("", LoadMode::Additive);
    return scene->AddRoot(std::move(tree));
}

}  // namespace

Node* Instantiate(const std::string& templateName, Node* parent) {
    return InstantiateAt(templateName, parent, nullptr, nullptr);
}

Node* Instantiate(const std::string& templateName, Vec3 position, Quat rotation, Node* parent) {
    return InstantiateAt(templateName, parent, &position, &rotation);
}

bool ValidateAllContent(const std::string& contentRoot, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    // The caller's list may already hold messages, so success means that none were added, not that
    // the list is empty.
    const std::size_t before = errors.size();
    std::error_code ec;
    if (!fs::is_directory(contentRoot, ec)) {
        errors.push_back(contentRoot + ": no content folder");
        return false;
    }
    // Separate from the running engine's library, so its cache starts empty. Both loops below
    // share it, and a template that compiled for a scene is not read again.
    ContentSystem library(contentRoot);

    // Searches subfolders too. A missing folder counts as empty; a walk that breaks off adds a
    // message and still returns the files found so far.
    auto jsonFiles = [&](const fs::path& dir) {
        std::vector<fs::path> files;
        std::error_code walkError;
        if (!fs::is_directory(dir, walkError)) return files;
        for (fs::recursive_directory_iterator it(dir, walkError), end; !walkError && it != end;
             it.increment(walkError)) {
            std::error_code typeError;
            if (it->is_regular_file(typeError) && it->path().extension() == ".json")
                files.push_back(it->path());
        }
        if (walkError) errors.push_back(dir.string() + ": cannot list (" + walkError.message() + ")");
        // Directory order is unspecified; sorting keeps the messages in the same order from run to
        // run.
        std::sort(files.begin(), files.end());
        return files;
    };

    const fs::path scenes = fs::path(library.root()) / "scenes";
    for (const fs::path& file : jsonFiles(scenes)) {
        // scenes/Racing.json gives "Racing"; scenes/Old/Racing.json gives "Old/Racing", which the
        // next check refuses because scene names have no folders.
        std::string name = file.lexically_relative(scenes).replace_extension().generic_string();
        if (!IsPlainSceneName(name)) {
            errors.push_back(file.string() + ": the file name is not a plain scene name");
            continue;
        }
        // Dropped at the end of each turn, so the nodes built here never enter a scene.
        std::vector<std::unique_ptr<Node>> roots;
        std::string error;
        if (!library.BuildSceneNamed(name, roots, error)) errors.push_back(error);
    }
    const fs::path templates = fs::path(library.root()) / "templates";
    for (const fs::path& file : jsonFiles(templates)) {
        std::string name = file.lexically_relative(templates).replace_extension().generic_string();
        if (!IsPlainTemplateName(name)) {
            errors.push_back(file.string() + ": the file name is not a plain template name");
            continue;
        }
        std::string error;
        if (!library.Template(name, error)) errors.push_back(error);
    }
    return errors.size() == before;
}

}  // namespace platform
