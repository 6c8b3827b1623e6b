// Turns content JSON into checked node specs: every type, field, value and template is
// validated here, and the first problem becomes the one message of the load.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/content/json_reader.h"
#include "platform/content/node_spec.h"

namespace platform {
class ContentSystem;
}

namespace platform::content {

class SpecCompiler {
public:
    // `library` supplies templates (null: a node naming a template fails); `fileLabel` starts
    // every message.
    SpecCompiler(ContentSystem* library, std::string fileLabel);

    // A scene: { "name": ..., "nodes": [ node, ... ] }. A set `expectedName` must match "name".
    bool CompileScene(const JsonValue& doc, std::string_view expectedName, std::vector<NodeSpec>& roots);
    // A template: one node; its name defaults to `defaultName`.
    bool CompileTemplate(const JsonValue& doc, const std::string& defaultName, NodeSpec& root);

    const std::string& error() const { return error_; }

private:
    using Loc = JsonLoc;
    bool CompileNode(const JsonValue& j, const Loc& loc, int level, NodeSpec& out);
    bool ApplyTemplate(const JsonValue& nameValue, const Loc& loc, int level, NodeSpec& out);
    bool CompileComponent(const JsonValue& j, const Loc& loc, NodeSpec& node, std::size_t fromTemplate);
    bool ReadValue(FieldKind kind, const FieldInfo* field, const JsonValue& j, const Loc& loc,
                   FieldValue& out, std::vector<RefSpec>& refs, int listIndex);
    bool ReadReference(FieldKind kind, const JsonValue& j, const Loc& loc, FieldValue& out,
                       std::vector<RefSpec>& refs, int listIndex);
    bool ReadActions(const JsonValue& j, const Loc& loc, ActionList& out);
    bool ReadActionArg(FieldKind kind, const JsonValue* arg, const Loc& itemLoc, const std::string& what,
                       ActionArg& out);
    bool ReadInt(const JsonValue& j, const Loc& loc, int64_t& out);
    bool ReadFloat(const JsonValue& j, const Loc& loc, const std::string& expected, double& out);
    bool ReadVector(const JsonValue& j, const Loc& loc, int n, FieldKind kind, float* out);
    bool ReadType(const JsonValue& j, const Loc& loc, const TypeInfo*& out);
    bool CountNodes(std::size_t n, const Loc& loc);
    bool Fail(const Loc& loc, const std::string& what);
    bool Expected(const Loc& loc, const std::string& expected, const JsonValue& found);

    ContentSystem* library_;
    std::string file_;
    std::string error_;
    std::size_t nodes_ = 0;
};

// The closest of `candidates` to `name`, when it is close enough to be a likely typo.
std::string ClosestName(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace platform::content
