// Content files: scenes and templates in JSON, built into node trees with strict validation.
//
// A scene file (scenes/<Name>.json): { "name": "<Name>", "nodes": [ node, ... ] }.
// A node: { "name", "tag", "layer", "active", "position", "rotation" (Euler degrees [x, y, z]),
//           "scale", "components": [ { "type": "<registered type>", "enabled": bool, <field>: value } ],
//           "children": [ node, ... ] }, or { "template": "<Name>", overrides... }.
// A template file (templates/<Name>.json, folders allowed: "Cars/Jeep") holds ONE node, written
// like any scene node; its name defaults to the file's name. A node naming a template starts as a
// copy of it: name, tag, layer, active, position, rotation and scale override; each component
// entry merges its fields into the template's first component of that type (or adds one);
// children are added after the template's.
// References: a node field takes a path, "/Root/A/B" from a scene root or "A/B", "../X" from the
// node owning the field; a component field takes "path#Type" (or a path: the first fitting
// component there). Absolute paths look in the file being built first, then in the loaded scenes.
// They resolve after the whole tree is built, so they may point forward. Assets are plain names.
// Action lists: [ { "target": path, "component": type, "call": operation, "arg": value } ];
// "SetActive" (no component) and "enabled" are built in. Types, operations and argument kinds
// are checked at load; targets resolve when the list runs.
//
// Any problem fails the whole load with one message naming the file, the JSON location and what
// was expected:  scenes/Racing.json: nodes[0].components[2].maxSpeed: expected a number, found "fast"
// A failed load builds nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/content_limits.h"
#include "platform/content/content_system.h"
#include "platform/core/engine.h"
#include "platform/core/node.h"

namespace platform {

struct BuildOptions {
    ContentSystem* library = nullptr;  // where templates come from; null: the current engine's
    std::string expectedName;          // when set, the scene's "name" must equal it
};

// Builds the detached roots of a scene from JSON text; `fileLabel` names it in messages.
// Appends to `roots` on success; on failure `roots` is untouched and `error` holds the message.
bool BuildScene(std::string_view text, const std::string& fileLabel,
                std::vector<std::unique_ptr<Node>>& roots, std::string& error,
                const BuildOptions& options = {});

// Makes `contentRoot` the engine's scene source: LoadScene("Racing") builds
// <contentRoot>/scenes/Racing.json. Returns the engine's content system.
ContentSystem& InstallContent(Engine& engine, std::string contentRoot);

// Builds templates/<templateName>.json under `parent` (the active scene's root when null); the
// tree enters with the usual lifecycle. Null, with a logged message, when it cannot be built.
Node* Instantiate(const std::string& templateName, Node* parent = nullptr);
// The same, placing the new root at a world position and rotation.
Node* Instantiate(const std::string& templateName, Vec3 position, Quat rotation, Node* parent = nullptr);

// Loads every scene and template under `contentRoot` without entering any; one message per
// broken file. True when all of them load.
bool ValidateAllContent(const std::string& contentRoot, std::vector<std::string>& errors);

// Reads a content file whole: a regular file of at most `maxBytes`, opened so that a pipe or a
// device in its place cannot hang or flood the reader. False with what was wrong in `why`.
bool ReadContentFile(const std::string& path, std::string& out, std::string& why,
                     std::size_t maxBytes = content::kMaxFileBytes);

// Scene names are plain: letters, digits, space, '_' and '-', so a name never leaves the folder.
bool IsPlainSceneName(std::string_view name);
// Template names are plain names, optionally in folders separated by '/'.
bool IsPlainTemplateName(std::string_view name);

}  // namespace platform
