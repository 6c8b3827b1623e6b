// The content source of an engine: the content folder, scenes built by name and the cache of
// compiled templates. InstallContent puts one into an engine; tools can use one on its own.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/content/node_spec.h"
#include "platform/core/engine.h"

namespace platform {

class ContentSystem : public EngineSystem {
public:
    ContentSystem() = default;
    explicit ContentSystem(std::string contentRoot) : root_(std::move(contentRoot)) {}

    // The folder holding scenes/ and templates/. Changing it empties the template cache.
    void SetRoot(std::string contentRoot);
    const std::string& root() const { return root_; }

    // Builds the detached roots of scenes/<name>.json; false with one message when it cannot.
    bool BuildSceneNamed(const std::string& name, std::vector<std::unique_ptr<Node>>& roots,
                         std::string& error);

    // The compiled tree of templates/<name>.json, parsed once and cached. `usage` says who asks
    // ("<file>: <location>", or empty) and goes into the message. Null with one message on failure.
    std::shared_ptr<const content::NodeSpec> Template(const std::string& name, std::string& error,
                                                      const std::string& usage = {});

    std::size_t cachedTemplateCount() const { return cache_.size(); }
    void ClearCache() { cache_.clear(); }
    void OnTrimCaches() override { ClearCache(); }

    std::string SceneFile(const std::string& name) const { return root_ + "/scenes/" + name + ".json"; }
    std::string TemplateFile(const std::string& name) const { return root_ + "/templates/" + name + ".json"; }

private:
    std::shared_ptr<const content::NodeSpec> LoadTemplate(const std::string& name, std::string& error,
                                                          const std::string& usage);
    std::string root_;
    std::unordered_map<std::string, std::shared_ptr<const content::NodeSpec>> cache_;
    std::vector<std::string> compiling_;  // templates being compiled, outermost first (finds cycles)
};

}  // namespace platform
